// The decode's beam, which scores expansions first and builds full states only for those a trim
// keeps, leaves exactly the buckets of the plain search: every expansion advanced in full, added
// to its bucket and trimmed there. Compared state by state on typed sentences of the bundled
// table and model, with and without learned corrections, narrow and wide beams, and on a small
// lexicon where many segmentations spell the same text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/learning/sentence_learning_snapshot.h"
#include "core/sentence/runtime_sentence_decoder.h"
#include "core/sentence/sentence_beam_bucket.h"
#include "core/sentence/sentence_beam_step.h"
#include "core/sentence/sentence_edges.h"
#include "core/sentence/sentence_fivegram_model.h"
#include "core/sentence/sentence_lattice_decode.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "sentence_model_fixture.h"

namespace tolvane::core {
namespace {

using testing::Random;

// Corrections stamps this policy on its events and both learning queries carry it, so the two
// searches look up the same learned corrections.
constexpr char16_t kPolicy[] = u"reference";

// Everything both searches take as input, so that one value drives the decode and the plain search
// alike. The lexicon is held by reference and the history by pointer, so their owners must outlive
// the Search.
struct Search {
  const SentenceLexicon& lexicon;
  SentenceTransition transition;
  SentenceSupplementStep supplement;
  const SentenceHistoryTransition* history = nullptr;
  SentenceLatticeSettings settings;
};

// The plain search: the start state, the learning side effects of the direct candidates, then
// every position trimmed and expanded in full.
std::vector<SentenceBeamBucket> ReferenceBuckets(const Search& search, std::u16string_view input,
                                                 SentenceLearningQuery* learning) {
  const SentenceLatticeSettings& s = search.settings;
  const std::u16string raw = NormalizeSentenceRaw(input);
  const std::stop_token none;
  // Builds the complete successor state at once. When learning is not null, the step may also mark
  // it as used, which byScore below reads.
  const auto advance = [&](const SentenceBeamState& state, const SentenceEdge& edge) {
    return AdvanceSentenceBeam(state, edge, search.transition, s.rankCostWeight, s.tokenBonus,
                               s.wholeWordBonus, search.supplement, search.history,
                               s.optimalCodeWeight, s.longWordIsolationFactor, learning, raw);
  };
  const auto edgesAt = [&](std::u16string_view text, std::uint64_t position) {
    return SentenceEdges(search.lexicon, text, position, s.autoSelect, -1, s.autoSelectMinimum,
                         s.singleCodeSpace, none);
  };
  // One bucket for each code position, with the finished sentences in the last: "abcd" gives
  // buckets 0 to 4. The vector is never resized afterwards, so references into it stay valid while
  // later buckets fill.
  std::vector<SentenceBeamBucket> buckets(raw.size() + 1);
  // The flag steers the trims and is compared at the end, so it must not carry over from an
  // earlier search.
  if (learning != nullptr)
    learning->used = false;
  buckets[0].Add(MakeSentenceStartState(search.history));
  buckets[0].Limit(s.beamWidth, false, true);
  // The advanced states are thrown away here; only the effect on the learning query remains. This
  // has to come before the first byScore call and after the start state is in bucket 0, because
  // front() needs it.
  for (const SentenceEdge& edge : edgesAt(raw, 0)) {
    if (edge.whole)
      advance(buckets[0].states.front(), edge);
  }
  // Asked anew at each trim and not stored, since a learned step in the middle of the search can
  // turn the answer from false to true for the buckets trimmed after it.
  const auto byScore = [&] { return s.autoSelect || (learning != nullptr && learning->used); };
  for (std::size_t position = 0; position < raw.size(); ++position) {
    // A bucket is trimmed before its states are expanded, so states that are cut here have no
    // successors.
    const SentenceBeamBucket& bucket = buckets[position].Limit(s.beamWidth, byScore(), true);
    const std::vector<SentenceEdge> edges = edgesAt(raw, position);
    // Edges of equal code length that stand next to each other form a group, and all states go
    // through one group before the next begins. With states s1 and s2, edges e1 and e2 of length 2
    // and e3 of length 4, the order is s1e1, s1e2, s2e1, s2e2, s1e3, s2e3. This fixes the order in
    // which states enter a bucket.
    for (std::size_t group = 0; group < edges.size();) {
      std::size_t groupEnd = group;
      while (groupEnd < edges.size() && edges[groupEnd].codeLength == edges[group].codeLength)
        ++groupEnd;
      for (const SentenceBeamState& state : bucket.states) {
        for (std::size_t e = group; e < groupEnd; ++e) {
          SentenceBeamBucket& target = buckets[edges[e].end];
          // The flag only ever turns on and passes along edges, so a cut at an early position also
          // marks the later buckets reached from it.
          target.truncated = target.truncated || bucket.truncated;
          target.Add(advance(state, edges[e]));
        }
      }
      group = groupEnd;
    }
  }
  // The loop stops before the last position, so the finished sentences are trimmed here.
  buckets[raw.size()].Limit(s.beamWidth, byScore(), true);
  return buckets;
}

// Walks both chains from the latest word end back to the sentence start. The nodes belong to
// different searches, so their fields are compared and not their addresses.
void ExpectSameBoundaries(const SentenceBoundary* a, const SentenceBoundary* b) {
  for (; a != nullptr && b != nullptr; a = a->previous.get(), b = b->previous.get()) {
    EXPECT_EQ(a->textEnd, b->textEnd);
    EXPECT_EQ(a->codeEnd, b->codeEnd);
    EXPECT_EQ(a->learnedScore, b->learnedScore);
    EXPECT_EQ(a->lengthBonus, b->lengthBonus);
    EXPECT_EQ(a->isolationRelief, b->isolationRelief);
    EXPECT_EQ(a->codeLength, b->codeLength);
  }
  // The loop ends at the shorter chain; this fails when one sentence has more word ends than the
  // other.
  EXPECT_EQ(a == nullptr, b == nullptr);
}

// Scores are compared without a tolerance: adding the same terms in another order can already
// round differently and fail.
void ExpectSameState(const SentenceBeamState& a, const SentenceBeamState& b) {
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.modelScore, b.modelScore);
  EXPECT_EQ(a.supplementScore, b.supplementScore);
  EXPECT_EQ(a.olderToken, b.olderToken);
  EXPECT_EQ(a.lastToken, b.lastToken);
  EXPECT_EQ(a.supplementState, b.supplementState);
  EXPECT_EQ(a.maxRank, b.maxRank);
  EXPECT_EQ(a.lmHistory, b.lmHistory);
  EXPECT_EQ(a.learnedScore, b.learnedScore);
  EXPECT_EQ(a.prefixLearnedScore, b.prefixLearnedScore);
  EXPECT_EQ(a.confidenceBonus, b.confidenceBonus);
  EXPECT_EQ(a.lengthBonus, b.lengthBonus);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.directRank, b.directRank);
  ExpectSameBoundaries(a.boundary.get(), b.boundary.get());
}

// Decodes `raw` fresh and compares every bucket with the plain search; returns the number of
// buckets that were cut, so that callers can check their cases reach the trim.
std::size_t ExpectDecodeMatchesReference(
    const Search& search, std::u16string_view raw,
    const std::shared_ptr<const SentenceLearningSnapshot>& snapshot) {
  // Each search gets its own query, since both write the used flag; only the snapshot is shared. A
  // null snapshot is the case without corrections, and the query itself is still passed.
  SentenceLearningQuery ours{snapshot, kPolicy, false};
  SentenceLearningQuery theirs{snapshot, kPolicy, false};
  const SentenceLatticeResult result =
      DecodeSentenceLattice(search.lexicon, raw, search.transition, search.settings, {},
                            search.supplement, nullptr, search.history, &ours, {}, nullptr, {});
  const std::vector<SentenceBeamBucket> expected = ReferenceBuckets(search, raw, &theirs);
  EXPECT_EQ(ours.used, theirs.used);
  std::size_t cut = 0;
  // Returns early because the loop below indexes both lists by the same position. ADD_FAILURE is
  // used since the fatal ASSERT macros cannot be used in a function that returns a value.
  if (result.history.size() != expected.size()) {
    ADD_FAILURE() << "history size for " << std::string(raw.begin(), raw.end());
    return cut;
  }
  for (std::size_t p = 0; p < expected.size(); ++p) {
    SCOPED_TRACE(std::string(raw.begin(), raw.end()) + " at " + std::to_string(p));
    const SentenceHistoryBucket::Data* bucket = result.history[p].Read();
    // A bucket without data counts as zero states, so it matches an empty bucket of the plain
    // search.
    const std::size_t size = bucket == nullptr ? 0 : bucket->states.size();
    if (size != expected[p].states.size()) {
      ADD_FAILURE() << "bucket sizes " << size << " and " << expected[p].states.size();
      return cut;
    }
    if (bucket == nullptr)
      continue;
    EXPECT_EQ(bucket->truncated, expected[p].truncated);
    // Inherited flags count too, so one early trim can add several positions to the sum.
    cut += expected[p].truncated ? 1 : 0;
    for (std::size_t i = 0; i < size; ++i)
      ExpectSameState(bucket->states[i], expected[p].states[i]);
  }
  return cut;
}

std::shared_ptr<const SentenceLearningSnapshot> Corrections(
    const std::vector<std::pair<std::u16string, std::u16string>>& codeAndText) {
  std::vector<SentenceLearningEvent> events;
  // The same time goes into every event and into the build, so the corrections have no age and the
  // result does not depend on the clock.
  const std::int64_t now = 1'800'000'000;
  for (const auto& [code, text] : codeAndText) {
    SentenceLearningEvent event;
    event.id = "reference-" + std::to_string(events.size());
    event.time = now;
    event.policy = kPolicy;
    event.code = code;
    event.fragment = text;
    event.increment = 3;
    events.push_back(std::move(event));
  }
  return SentenceLearningSnapshot::build(events, now);
}

class BundledSentenceLattice : public ::testing::Test {
 protected:
  // Runs once for the suite, so the table and the model are loaded a single time and shared
  // through the static members.
  static void SetUpTestSuite() {
    const std::filesystem::path resources(TOLVANE_BUNDLE_RESOURCES);
    const auto model = resources / "Models" / "sentence-fivegram-mobile.bin";
    auto schema = std::make_shared<const SchemaLexicon>(
        LoadSchemaLexicon(resources / "Tables" / std::filesystem::path(u"五笔86整句")));
    prepared_ = RuntimeSentenceDecoder::Prepare(schema, nullptr, RuntimeSentenceSettings{}, model);
    query_ =
        std::make_unique<SentenceFivegramModel::Query>(SentenceFivegramModel(model).CreateQuery());
    // Needs query_ to exist already. The step reads the static query_ at each call, so history_
    // can be used only until the teardown resets it.
    history_.begin = query_->BeginHistory();
    history_.step = [](SentenceLmHistory& h, std::u16string_view token) {
      return query_->Step(h, token);
    };
  }
  static void TearDownTestSuite() {
    query_.reset();
    prepared_.reset();
  }

  // The result points into prepared_ and history_, so it must not outlive the suite. The
  // transition is a constant zero; the language model comes in through the history.
  Search MakeSearch(std::uint64_t width, bool autoSelect) const {
    Search search{prepared_->lexicon,
                  [](auto, auto, auto) { return 0.0; },
                  [](std::int32_t state, std::u16string_view token) {
                    return prepared_->supplements.Advance(state, token);
                  },
                  &history_,
                  {}};
    search.settings.beamWidth = width;
    search.settings.autoSelect = autoSelect;
    search.settings.optimalCodeWeight = 0.25;
    search.settings.longWordIsolationFactor = 0.5;
    return search;
  }

  // Sentences of characters typed with their optimal codes: {keys, text}.
  static std::vector<std::pair<std::u16string, std::u16string>> Typed(std::size_t count) {
    std::vector<std::pair<std::u16string, std::u16string>> singles;
    for (const auto& [code, candidates] : prepared_->lexicon.TableEntries()) {
      for (const auto& candidate : candidates) {
        if (candidate.optimalCode && code.find(u'`') == std::u16string::npos)
          singles.emplace_back(NormalizeSentenceRaw(code), candidate.text);
      }
    }
    // Sorted so that the draws below depend on the seed and the table's content, not on the order
    // in which the table hands out its entries.
    std::sort(singles.begin(), singles.end());
    Random random(41);
    std::vector<std::pair<std::u16string, std::u16string>> typed;
    for (std::size_t i = 0; i < count; ++i) {
      std::pair<std::u16string, std::u16string> sentence;
      // One to nine entries for each sentence; keys and text grow together, so they always
      // describe the same words.
      for (std::size_t n = 1 + random.Below(9); n > 0; --n) {
        const auto& [code, text] = singles[random.Below(singles.size())];
        sentence.first += code;
        sentence.second += text;
      }
      typed.push_back(std::move(sentence));
    }
    return typed;
  }

  static std::shared_ptr<const PreparedSentenceLexicon> prepared_;
  static std::unique_ptr<SentenceFivegramModel::Query> query_;
  static SentenceHistoryTransition history_;
};

std::shared_ptr<const PreparedSentenceLexicon> BundledSentenceLattice::prepared_;
std::unique_ptr<SentenceFivegramModel::Query> BundledSentenceLattice::query_;
SentenceHistoryTransition BundledSentenceLattice::history_;

TEST_F(BundledSentenceLattice, TypedSentencesLeaveThePlainSearchBuckets) {
  const auto typed = Typed(240);
  // Corrections for some of the sentences and for pieces of others.
  std::vector<std::pair<std::u16string, std::u16string>> learned(typed.begin(), typed.begin() + 30);
  // The first four keys are learned for the first character alone, so these corrections can cover
  // just the start of an input. A shorter code is taken whole.
  for (std::size_t i = 30; i < 60; ++i) {
    learned.emplace_back(typed[i].first.substr(0, 4), typed[i].second.substr(0, 1));
  }
  const auto snapshot = Corrections(learned);
  // The inputs are the first ones of the typed list, so no case may ask for more than the 240 made
  // above.
  struct Case {
    std::uint64_t width;
    bool autoSelect;
    bool learning;
    std::size_t inputs;
  } cases[] = {{24, true, false, 240},
               {24, true, true, 240},
               {16, false, true, 120},
               {2000, true, true, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width) + (c.learning ? " learned" : ""));
    const Search search = MakeSearch(c.width, c.autoSelect);
    std::size_t cut = 0;
    for (std::size_t i = 0; i < c.inputs; ++i) {
      cut += ExpectDecodeMatchesReference(search, typed[i].first, c.learning ? snapshot : nullptr);
      // Stops at the first input that differs, before the following ones bury its messages.
      if (HasFailure())
        return;
    }
    // Asks for more than one truncated bucket per input on average, for example over 240 in the
    // first case. The width of 2000 is left out, as a beam that wide need not cut anything.
    if (c.width < 100) {
      EXPECT_GT(cut, c.inputs) << "the cases never reach the trim";
    }
  }
}

// Every text of "甲乙丙" has several segmentations and direct readings compete with composed
// ones, so merges, learned extras and direct placement among learned states all take part.
TEST(SentenceLatticeReference, MergedSegmentationsLeaveThePlainSearchBuckets) {
  // For example, "aabb" gives 甲乙 both directly and as 甲 from "aa" with 乙 from "bb", so two paths
  // meet in one text.
  const std::vector<SentenceLexiconRow> rows = {
      {u"aa", {u"甲", u"乙", u"丙"}}, {u"bb", {u"乙", u"甲"}},
      {u"cc", {u"丙", u"乙甲"}},      {u"aabb", {u"甲乙", u"乙甲"}},
      {u"bbcc", {u"乙丙", u"丙乙"}},  {u"aab", {u"甲乙"}},
      {u"bcc", {u"丙", u"乙丙"}},     {u"a", {u"甲"}},
      {u"abc", {u"甲乙丙"}},          {u"ccaa", {u"丙甲", u"甲乙丙"}},
  };
  const SentenceLexicon lexicon = SentenceLexicon::Build(rows, {}, {}, nullptr);
  // Each correction names the second text of its row, so learning works against the table's own
  // order.
  const auto snapshot = Corrections({{u"aabb", u"乙甲"}, {u"bbcc", u"丙乙"}, {u"cc", u"乙甲"}});
  Random random(7);
  for (bool learning : {false, true}) {
    for (bool autoSelect : {false, true}) {
      for (std::uint64_t width : {1, 3, 8}) {
        // No history and no supplement here, so the model scores come from HashTransition.
        Search search{lexicon, testing::HashTransition, {}, nullptr, {}};
        search.settings.beamWidth = width;
        search.settings.autoSelect = autoSelect;
        for (int i = 0; i < 40; ++i) {
          // Joins one to four pieces, each "aa", "aabb" or "aabbcc"; six letters asked of "aabb"
          // give just the four it has. The codes are thus 2 to 24 letters long, and as the
          // generator runs on through all loops, each setting draws its own.
          std::u16string raw;
          for (std::size_t n = 1 + random.Below(4); n > 0; --n)
            raw += std::u16string(random.Below(2) == 0 ? u"aabbcc" : u"aabb")
                       .substr(0, 2 + 2 * random.Below(3));
          ExpectDecodeMatchesReference(search, raw, learning ? snapshot : nullptr);
          if (::testing::Test::HasFailure())
            return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tolvane::core
