// The whole-sentence decode: empty results for codes it cannot read, the locked prefix, the
// candidate list's shape, cancellation, and the reuse of the previous lattice, which must give
// exactly what a fresh decode gives.

#include "core/sentence/sentence_lattice_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "core/learning/sentence_learning_snapshot.h"
#include "core/sentence/sentence_edges.h"
#include "sentence_model_fixture.h"

namespace tolvane::core {
namespace {

using testing::HashTransition;
using testing::Random;

SentenceLexicon MakeLexicon(const std::vector<SentenceLexiconRow>& rows) {
  return SentenceLexicon::Build(rows, {}, {}, nullptr);
}

const std::vector<SentenceLexiconRow> kRows = {
    {u"ab", {u"甲", u"乙"}}, {u"cd", {u"丙", u"丁"}}, {u"abcd", {u"甲丙", u"戊"}},
    {u"ef", {u"己"}},        {u"a", {u"庚"}},         {u"`jia", {u"甲", u"家"}}};

struct Decoder {
  SentenceLexicon lexicon = MakeLexicon(kRows);
  SentenceLatticeSettings settings;
  SentenceTransition transition = HashTransition;
  SentenceLearningQuery* learning = nullptr;

  SentenceLatticeResult Decode(std::u16string_view raw,
                               const SentenceLatticeResult* previous = nullptr,
                               const SentenceLockedPrefix* locked = nullptr,
                               const std::stop_token& stop = {}) const {
    return DecodeSentenceLattice(lexicon, raw, transition, settings, {}, {}, previous, nullptr,
                                 learning, {}, locked, stop);
  }
};

std::vector<std::u16string> Texts(const std::vector<SentenceBeamState>& states) {
  std::vector<std::u16string> texts;
  for (const auto& state : states)
    texts.push_back(state.text.String());
  return texts;
}

// Texts and scores of a state list, compared exactly: reuse must not change a single bit.
void ExpectSameStates(const std::vector<SentenceBeamState>& a,
                      const std::vector<SentenceBeamState>& b) {
  ASSERT_EQ(Texts(a), Texts(b));
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].score, b[i].score) << i;
    EXPECT_EQ(a[i].modelScore, b[i].modelScore) << i;
    EXPECT_EQ(a[i].kind, b[i].kind) << i;
  }
}

TEST(SentenceLatticeDecodeTest, CodesWithoutWordsGiveEmptyResultsForTheirOwnCode) {
  const Decoder decoder;
  // A result always names the code it answers, so a caller that checks the code before showing
  // a result can take the empty one of a code without letters.
  for (const std::u16string_view raw : {u"123;", u"`", u"  ", u"`1"}) {
    const SentenceLatticeResult result = decoder.Decode(raw);
    EXPECT_EQ(result.raw, NormalizeSentenceRaw(raw));
    EXPECT_TRUE(result.candidates.empty());
    EXPECT_TRUE(result.history.empty());
    EXPECT_EQ(result.expansions, 0U);
  }
}

TEST(SentenceLatticeDecodeTest, WhiteSpaceAndCaseDoNotChangeTheDecode) {
  const Decoder decoder;
  const SentenceLatticeResult plain = decoder.Decode(u"abcdef");
  const SentenceLatticeResult spaced = decoder.Decode(u" AB cD\tef ");
  EXPECT_EQ(spaced.raw, u"abcdef");
  ExpectSameStates(plain.candidates, spaced.candidates);
  EXPECT_FALSE(plain.candidates.empty());
}

TEST(SentenceLatticeDecodeTest, DirectCandidatesAndFiveComposedSentencesStay) {
  Decoder decoder;
  // Ten single characters under every two-letter code: every split gives many sentences.
  std::vector<SentenceLexiconRow> rows = {{u"abab", {u"全一", u"全二"}}};
  const std::u16string pool = u"子丑寅卯辰巳午未申酉";
  rows.push_back({u"ab", {}});
  for (const char16_t c : pool)
    rows.back().texts.push_back(std::u16string(1, c));
  decoder.lexicon = MakeLexicon(rows);
  decoder.settings.autoSelectMinimum = 2;  // every candidate of a two-letter code takes part
  const SentenceLatticeResult result = decoder.Decode(u"abab");
  ASSERT_EQ(result.finals.size(), pool.size() * pool.size() + 2);
  std::vector<std::u16string> direct;
  std::vector<std::u16string> composed;
  for (const auto& state : result.candidates)
    (state.IsDirect() ? direct : composed).push_back(state.text.String());
  EXPECT_EQ(direct, (std::vector<std::u16string>{u"全一", u"全二"}));
  // The five composed ones are the five best of all finished sentences, in the list's order.
  std::vector<SentenceBeamState> best;
  for (const auto& state : result.finals) {
    if (!state.IsDirect())
      best.push_back(state);
  }
  std::sort(best.begin(), best.end(), SentenceBeforeByScore);
  best.resize(kSentenceComposedCandidates);
  EXPECT_EQ(composed, Texts(best));
}

TEST(SentenceLatticeDecodeTest, DirectReadingReachedBySearchAppearsOnceMerged) {
  const Decoder decoder;
  const SentenceLatticeResult result = decoder.Decode(u"abcd");
  std::size_t found = 0;
  for (const auto& state : result.candidates) {
    if (state.text == u"甲丙") {
      ++found;
      EXPECT_EQ(state.kind, SentenceBeamState::kDirect | SentenceBeamState::kComposed);
      EXPECT_EQ(state.directRank, 1);
    }
  }
  EXPECT_EQ(found, 1U);
}

TEST(SentenceLatticeDecodeTest, LockedPrefixStartsEverySentenceOrEmptiesTheResult) {
  const Decoder decoder;
  const SentenceLatticeResult first = decoder.Decode(u"ab");
  ASSERT_FALSE(first.candidates.empty());
  const SentenceBeamState& chosen = first.candidates.front();
  const SentenceLockedPrefix locked{u"AB", chosen.text.String(), chosen.boundary};

  const SentenceLatticeResult result = decoder.Decode(u"abcdef", nullptr, &locked);
  ASSERT_FALSE(result.candidates.empty());
  for (const auto& state : result.candidates) {
    EXPECT_TRUE(state.text.starts_with(chosen.text))
        << std::string(state.text.begin(), state.text.end());
    EXPECT_EQ(state.boundary->previous->previous->codeEnd, 2U);
  }
  const SentenceLockedPrefix other{u"cd", u"丙", nullptr};
  EXPECT_TRUE(decoder.Decode(u"abcdef", nullptr, &other).candidates.empty());
}

TEST(SentenceLatticeDecodeTest, RejectsMissingTransitionAndStops) {
  Decoder decoder;
  std::stop_source stopped;
  stopped.request_stop();
  try {
    decoder.Decode(u"abcd", nullptr, nullptr, stopped.get_token());
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Sentence decode canceled");
  }
  decoder.transition = nullptr;
  try {
    decoder.Decode(u"abcd");
    FAIL();
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Sentence transition scorer is required");
  }
}

TEST(SentenceLatticeDecodeTest, StopInsideTheSearchLeavesThePreviousResultAsItWas) {
  Decoder decoder;
  const SentenceLatticeResult previous = decoder.Decode(u"abcdab");
  std::vector<std::vector<std::u16string>> before;
  for (const auto& bucket : previous.history)
    before.push_back(bucket.Empty() ? std::vector<std::u16string>{} : Texts(bucket.Read()->states));

  std::stop_source source;
  int calls = 0;
  decoder.transition = [&](auto a, auto b, auto c) {
    if (++calls == 5)
      source.request_stop();
    return HashTransition(a, b, c);
  };
  EXPECT_THROW(decoder.Decode(u"abcdabcdef", &previous, nullptr, source.get_token()),
               std::runtime_error);
  for (std::size_t i = 0; i < previous.history.size(); ++i) {
    const auto& bucket = previous.history[i];
    EXPECT_EQ(bucket.Empty() ? std::vector<std::u16string>{} : Texts(bucket.Read()->states),
              before[i]);
  }
}

const std::u16string kPathPolicy(1, u'p');

// Corrections of fragments of real paths of `result`: the words between two word ends of a
// finished sentence, learned for their code; with `lateMark`, only fragments whose code begins
// with it, so that the first learned step of a search can come late.
std::shared_ptr<const SentenceLearningSnapshot> PathCorrections(const SentenceLatticeResult& result,
                                                                Random& random, char16_t lateMark) {
  std::vector<SentenceLearningEvent> events;
  for (std::size_t n = 2 + random.Below(6); n > 0 && !result.finals.empty(); --n) {
    const SentenceBeamState& state = result.finals[random.Below(result.finals.size())];
    // Latest first; null is the sentence start.
    std::vector<const SentenceBoundary*> ends;
    for (const SentenceBoundary* b = state.boundary.get(); b != nullptr; b = b->previous.get())
      ends.push_back(b);
    ends.push_back(nullptr);
    const std::size_t a = random.Below(ends.size());
    const std::size_t b = random.Below(ends.size());
    const SentenceBoundary* from = ends[std::max(a, b)];  // the earlier word end
    const SentenceBoundary* to = ends[std::min(a, b)];
    if (to == nullptr || from == to)
      continue;
    const std::uint64_t codeStart = from == nullptr ? 0 : from->codeEnd;
    const std::uint64_t textStart = from == nullptr ? 0 : from->textEnd;
    if (lateMark != 0 && result.raw[codeStart] != lateMark)
      continue;
    SentenceLearningEvent event;
    event.id = "path-" + std::to_string(events.size());
    event.policy = kPathPolicy;
    event.code = result.raw.substr(codeStart, to->codeEnd - codeStart);
    event.fragment = state.text.substr(textStart, to->textEnd - textStart);
    event.increment = 1 + static_cast<int>(random.Below(3));
    events.push_back(std::move(event));
  }
  return SentenceLearningSnapshot::build(events, 0);
}

// One case of the reuse test: a random lexicon of two- and three-letter codes over `letters`,
// and a raw code over the first three letters, which with `lateMark` then goes on from it.
struct ReuseCase {
  Decoder decoder;
  std::u16string raw;
};

ReuseCase MakeReuseCase(Random& random, std::u16string_view letters, char16_t lateMark) {
  const std::u16string pool = u"甲乙丙丁戊己庚辛子丑寅卯辰巳午未";
  std::vector<SentenceLexiconRow> rows;
  for (const char16_t a : letters) {
    for (const char16_t b : letters) {
      SentenceLexiconRow row{std::u16string{a, b}, {}};
      for (std::size_t n = 1 + random.Below(3); n > 0; --n)
        row.texts.push_back(std::u16string(1 + random.Below(2), pool[random.Below(16)]));
      rows.push_back(row);
      if (random.Below(2) == 0)
        rows.push_back({std::u16string{a, b, letters[random.Below(3)]}, {row.texts.front()}});
    }
  }
  ReuseCase c;
  c.decoder.lexicon = MakeLexicon(rows);
  c.decoder.settings.beamWidth = 3 + random.Below(20);
  for (std::size_t n = 5 + random.Below(8); n > 0; --n)
    c.raw += letters[random.Below(3)];
  if (lateMark != 0) {
    c.raw += lateMark;
    for (std::size_t n = 2 + random.Below(6); n > 0; --n)
      c.raw += letters[random.Below(letters.size())];
  }
  return c;
}

// Expects `reused` to agree with a fresh decode of `code`, counting in `learnedResults` the
// fresh results a learned step took part in; the fresh decode's expansions.
std::uint64_t ExpectFresh(const Decoder& decoder, const std::u16string& code,
                          const SentenceLatticeResult& reused, int round,
                          std::size_t& learnedResults) {
  const SentenceLatticeResult fresh = decoder.Decode(code);
  SCOPED_TRACE(::testing::Message() << std::string(code.begin(), code.end()) << " round " << round);
  ExpectSameStates(reused.candidates, fresh.candidates);
  ExpectSameStates(reused.finals, fresh.finals);
  EXPECT_EQ(reused.truncated, fresh.truncated);
  EXPECT_EQ(reused.learned, fresh.learned);
  learnedResults += decoder.learning != nullptr && fresh.learned ? 1 : 0;
  return fresh.expansions;
}

// Typing and deleting letters with the previous result hands the same lists and flags as fresh
// decodes, over many random lexicons and codes, with and without learned corrections. Learning
// decides the learned flag, so the corrections are also chosen to score late: then the letters
// typed or deleted decide whether a learned step takes part. Typing takes fewer steps and
// deleting none at all, with and without learning.
TEST(SentenceLatticeDecodeTest, ReusedLatticeAgreesWithFreshDecode) {
  Random random(20261229);
  std::size_t learnedKeys = 0;
  std::size_t learnedReuses = 0;
  std::size_t learnedResults = 0;
  for (int round = 0; round < 300; ++round) {
    const bool learns = round >= 60;
    const char16_t lateMark = round >= 120 ? u'd' : 0;
    ReuseCase c = MakeReuseCase(random, lateMark != 0 ? u"abcd" : u"abc", lateMark);
    Decoder& decoder = c.decoder;
    const std::u16string& raw = c.raw;
    decoder.settings.autoSelect = round % 2 == 0;
    SentenceLearningQuery learning{nullptr, kPathPolicy, false};
    if (learns) {
      learning.snapshot = PathCorrections(decoder.Decode(raw), random, lateMark);
      decoder.learning = &learning;
    }
    SentenceLatticeResult last = decoder.Decode(raw.substr(0, 1));
    for (std::size_t length = 2; length <= raw.size(); ++length) {
      const std::u16string code = raw.substr(0, length);
      const SentenceLatticeResult grown = decoder.Decode(code, &last);
      const std::uint64_t fresh = ExpectFresh(decoder, code, grown, round, learnedResults);
      if (length > 4 && !learns) {
        EXPECT_LT(grown.expansions, fresh);
      }
      learnedKeys += learns && length > 4 ? 1 : 0;
      learnedReuses += learns && length > 4 && grown.expansions < fresh ? 1 : 0;
      last = grown;
    }
    // Several letters deleted at once, then one at a time.
    for (std::size_t length = raw.size() - 2; length > 3; --length) {
      const std::u16string code = raw.substr(0, length);
      ExpectFresh(decoder, code, decoder.Decode(code, &last), round, learnedResults);
    }
    for (std::size_t length = raw.size() - 1; length > 3; --length) {
      const std::u16string code = raw.substr(0, length);
      const SentenceLatticeResult shrunk = decoder.Decode(code, &last);
      ExpectFresh(decoder, code, shrunk, round, learnedResults);
      if (!learns) {
        EXPECT_EQ(shrunk.expansions, 0U);
      }
      learnedKeys += learns ? 1 : 0;
      learnedReuses += learns && shrunk.expansions == 0 ? 1 : 0;
      last = shrunk;
    }
  }
  // The cases reach learned scores, and the reuse serves most of them.
  EXPECT_GT(learnedResults, learnedKeys / 8);
  EXPECT_EQ(learnedReuses, learnedKeys);
}

TEST(SentenceLatticeDecodeTest, CodesOutsideLettersAreDecodedFresh) {
  const Decoder decoder;
  const SentenceLatticeResult previous = decoder.Decode(u"abcdab");
  for (const std::u16string_view raw : {u"abcdab1", u"abcdab`jia", u"abc"}) {
    const SentenceLatticeResult again = decoder.Decode(raw, &previous);
    const SentenceLatticeResult fresh = decoder.Decode(raw);
    EXPECT_EQ(again.expansions, fresh.expansions) << std::string(raw.begin(), raw.end());
    ExpectSameStates(again.candidates, fresh.candidates);
  }
  // The same code again is the previous result itself.
  EXPECT_EQ(Texts(decoder.Decode(u"abcdab", &previous).candidates), Texts(previous.candidates));
}

}  // namespace
}  // namespace tolvane::core
