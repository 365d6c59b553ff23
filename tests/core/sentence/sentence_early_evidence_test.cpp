// Early evidence over decoded and hand-made lattices, and the two segmentation tests of the
// automatic commit.

#include "core/sentence/sentence_early_evidence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/sentence/sentence_edges.h"

namespace tolvane::core {
namespace {

using sentence_evidence_detail::BuildPrefixes;
using sentence_evidence_detail::CandidateView;

// The same score whatever words meet, so the transition model favours no reading for its text.
double FlatTransition(std::u16string_view, std::u16string_view, std::u16string_view) {
  return -1.0;
}

// "a" is a word and the beginning of "ab"; "ab" is a word and the beginning of "abc".
const std::vector<SentenceLexiconRow> kRows = {{u"a", {u"甲"}},
                                               {u"ab", {u"乙"}},
                                               {u"abc", {u"丙"}},
                                               {u"cd", {u"丁", u"戊"}},
                                               {u"ef", {u"己"}}};
// Reverse-lookup codes, typed behind a backquote: "`ji" is a word and begins "`jia".
const std::vector<SentenceLexiconRow> kPinyinRows = {{u"ji", {u"几"}}, {u"jia", {u"家"}}};

SentenceLexicon MakeLexicon() {
  SentenceLexicon lexicon = SentenceLexicon::Build(kRows, {}, {}, nullptr);
  // The rows hold these codes without the backquote that precedes them in the raw input.
  lexicon.AddPinyin(kPinyinRows, nullptr);
  return lexicon;
}

// Decoding and evidence share one lexicon, one transition score and one set of settings, so the
// evidence judges a lattice by the rules it was built under.
struct Fixture {
  SentenceLexicon lexicon = MakeLexicon();
  SentenceLatticeSettings settings;

  SentenceLatticeResult Decode(std::u16string_view raw) const {
    return DecodeSentenceLattice(lexicon, raw, FlatTransition, settings, {}, {}, nullptr, nullptr,
                                 nullptr, {}, nullptr, {});
  }
  // The lattice is not const: building the evidence may trim the buckets of its history.
  SentenceEarlyEvidence Evidence(SentenceLatticeResult& lattice,
                                 std::u16string_view context = {}) const {
    return BuildSentenceEarlyEvidence(lexicon, lattice, FlatTransition, settings, {}, context,
                                      nullptr);
  }
};

// Links the word ends from first to last and returns the last, so a reader walks backwards through
// `previous`. Chain({1, 4}, {1, 2}) gives a node with codeEnd 4 and textEnd 2 whose previous node
// has 1 and 1. The second list must be at least as long as the first, since its iterator advances
// without a check; an empty first list gives null.
std::shared_ptr<const SentenceBoundary> Chain(std::initializer_list<std::uint64_t> ends,
                                              std::initializer_list<std::uint64_t> textEnds) {
  std::shared_ptr<const SentenceBoundary> boundary;
  auto t = textEnds.begin();
  for (const std::uint64_t end : ends) {
    auto next = std::make_shared<SentenceBoundary>();
    next->previous = boundary;
    next->codeEnd = end;
    next->textEnd = *t++;
    boundary = next;
  }
  return boundary;
}

TEST(SentenceEarlyEvidenceTest, OneReadingIsStableAtEveryWordEnd) {
  const Fixture fixture;
  SentenceLatticeResult lattice = fixture.Decode(u"cdef");
  ASSERT_EQ(lattice.finals.size(), 1U);  // 丁己: "cd" is too short for its second candidate
  const SentenceEarlyEvidence evidence = fixture.Evidence(lattice);
  // One prefix for the end of "cd" at 2 and one for the end of "ef" at 4.
  ASSERT_EQ(evidence.prefixes.size(), 2U);
  for (const auto& prefix : evidence.prefixes) {
    EXPECT_DOUBLE_EQ(prefix.evidenceShare, 1.0);
    EXPECT_DOUBLE_EQ(prefix.modelShare, 1.0);
    EXPECT_DOUBLE_EQ(prefix.boundaryShare, 1.0);
    EXPECT_TRUE(prefix.stable);
  }
  EXPECT_EQ(evidence.prefixes[0].codeEnd, 4U);  // the last word end comes first
  EXPECT_EQ(evidence.stableText, lattice.finals[0].text);
  EXPECT_EQ(evidence.stableEnds.at(lattice.finals[0].text.String()), 4U);
  EXPECT_FALSE(evidence.ambiguous);
  EXPECT_FALSE(evidence.pending);
}

TEST(SentenceEarlyEvidenceTest, EmptyAndTruncatedLatticesGiveNoPrefixes) {
  const Fixture fixture;
  SentenceLatticeResult empty;
  const SentenceEarlyEvidence none = fixture.Evidence(empty);
  EXPECT_TRUE(none.prefixes.empty());
  EXPECT_FALSE(none.truncated || none.pending || none.ambiguous);

  SentenceLatticeResult cut = fixture.Decode(u"cdef");
  // Left alone, this code gives two prefixes, so the flag by itself is what empties the evidence.
  cut.truncated = true;
  const SentenceEarlyEvidence truncated = fixture.Evidence(cut);
  EXPECT_TRUE(truncated.truncated);
  EXPECT_TRUE(truncated.prefixes.empty());
  EXPECT_FALSE(truncated.pending);
  EXPECT_TRUE(truncated.stableText.empty());

  // A context that no reading begins with.
  SentenceLatticeResult lattice = fixture.Decode(u"cdef");
  const SentenceEarlyEvidence other = fixture.Evidence(lattice, u"子");
  EXPECT_TRUE(other.prefixes.empty());
  EXPECT_FALSE(other.pending);
}

TEST(SentenceEarlyEvidenceTest, UnfinishedTailCodesArePending) {
  struct Case {
    std::u16string_view raw;
    bool pending;
    // The narrower flag: no row here sets it without `pending`, while the backquote row is pending
    // without it.
    bool pendingOnly;
  };
  const Case cases[] = {
      {u"cda", true, true},     // "a" is a code, but also begins "ab": wait for it
      {u"cdab", false, false},  // "ab" is a code itself: not pending on its own account
      {u"cdef", false, false},
      {u"cd`ji", true, false},  // "`ji" is a word and begins "`jia"
  };
  const Fixture fixture;
  for (const Case& c : cases) {
    // The codes are ASCII, so narrowing each unit to char loses nothing in the trace.
    SCOPED_TRACE(std::string(c.raw.begin(), c.raw.end()));
    SentenceLatticeResult lattice = fixture.Decode(c.raw);
    const SentenceEarlyEvidence evidence = fixture.Evidence(lattice);
    EXPECT_EQ(evidence.pending, c.pending);
    EXPECT_EQ(evidence.pendingOnly, c.pendingOnly);
  }
}

TEST(SentenceEarlyEvidenceTest, PendingBackquoteCodeUnsettlesLaterWordEnds) {
  const Fixture fixture;
  SentenceLatticeResult lattice = fixture.Decode(u"cd`ji");
  const SentenceEarlyEvidence evidence = fixture.Evidence(lattice);
  ASSERT_FALSE(evidence.prefixes.empty());
  // The end of "cd" at 2 lies before the open backquote code and holds. An end at 5 may still
  // move, because one more "a" would turn "`ji" into "`jia"; the stable text therefore stops after
  // the first word.
  for (const auto& prefix : evidence.prefixes)
    EXPECT_EQ(prefix.stable, prefix.codeEnd <= 2) << prefix.codeEnd;
  EXPECT_EQ(evidence.stableText, u"丁");
  EXPECT_EQ(evidence.stableEnds.at(u"丁"), 2U);
}

TEST(SentenceEarlyEvidenceTest, TrimsOnlyUnsharedCopiesOfTailBuckets) {
  const Fixture fixture;
  SentenceLatticeResult lattice;
  lattice.raw = u"cda";
  // One bucket for each code position from 0 to 3, so three code units need four.
  lattice.history.resize(4);
  SentenceBeamState state;
  state.text = u"丁";
  state.boundary = Chain({2}, {1});
  // The state sits where "cd" ends. The lattice has no finished readings, so the unfinished tail
  // "a" has to be found from this bucket.
  lattice.history[2].Add(state);
  const SentenceLatticeResult shared = lattice;  // another result holding the same buckets
  const SentenceEarlyEvidence evidence = fixture.Evidence(lattice);
  EXPECT_TRUE(evidence.pending);
  // limitedSinceAdd shows which copy was trimmed. The other result must keep its bucket as it was,
  // so the lattice has to get a bucket of its own before trimming; the differing Read results
  // below confirm that it did.
  EXPECT_FALSE(shared.history[2].Read()->limitedSinceAdd);
  EXPECT_TRUE(lattice.history[2].Read()->limitedSinceAdd);
  EXPECT_NE(shared.history[2].Read(), lattice.history[2].Read());
}

TEST(SentenceEarlyEvidenceTest, AmbiguityAndStabilityThresholds) {
  struct Case {
    double second;  // probability of the second finished reading beside 1 − second
    bool ambiguous;
  };
  // The rows lie on both sides of a share of 0.01: a second reading at 0.005 leaves the text
  // settled, one at 0.011 makes it ambiguous. The value 0.01 itself is not tried.
  const Case cases[] = {{0.005, false}, {0.011, true}, {0.5, true}, {0.0, false}};
  const Fixture fixture;
  for (const Case& c : cases) {
    SentenceLatticeResult lattice;
    lattice.raw = u"abcd";
    lattice.history.resize(5);
    SentenceBeamState first;
    first.text = u"甲乙";
    // The scores are logarithms of probabilities that add up to 1, so the shares come out as the
    // table's numbers: with 0.011 for the second reading, the first holds 0.989.
    first.modelScore = std::log(1 - c.second);
    first.boundary = Chain({1, 4}, {1, 2});
    lattice.finals.push_back(first);
    // The logarithm of 0 is minus infinity, so the zero row leaves the second reading out instead
    // of giving it that score.
    if (c.second > 0) {
      SentenceBeamState second = first;
      second.text = u"丙丁";
      second.modelScore = std::log(c.second);
      // Breaks at 3 where the first reading breaks at 1; the two agree only on the end at 4.
      second.boundary = Chain({3, 4}, {1, 2});
      lattice.finals.push_back(second);
    }
    const SentenceEarlyEvidence evidence = fixture.Evidence(lattice);
    EXPECT_EQ(evidence.ambiguous, c.ambiguous) << c.second;
    // The word end at 1 is shared by the first reading only.
    for (const auto& prefix : evidence.prefixes) {
      // Both readings end at 4, which makes that end stable however the probability is divided.
      // The ends at 1 and 3 belong to one reading each, and even 0.005 on the other side is enough
      // to unsettle them.
      EXPECT_EQ(prefix.stable, prefix.codeEnd == 4 || c.second == 0.0) << prefix.codeEnd;
    }
    // A stable word end does not imply stable text: at 0.5 the end at 4 is stable although the
    // readings disagree on what is written there, so the stable text is empty.
    EXPECT_EQ(evidence.stableText, c.second <= 0.01 ? u"甲乙" : u"");
  }
}

TEST(SentenceEarlyEvidenceTest, SameReadingTwiceCountsOnceWithTheBetterPath) {
  const auto weak = Chain({2, 4}, {1, 2});
  const auto strong = Chain({1, 4}, {1, 2});
  const std::u16string text = u"甲乙";
  // The views hold the addresses of `weak` and `strong`, so both must outlive them.
  const std::vector<CandidateView> views = {{text, &weak, std::log(0.25), std::log(0.25)},
                                            {text, &strong, std::log(0.25), std::log(0.75)}};
  std::vector<SentencePrefixEvidence> unmerged = BuildPrefixes(views);
  // The ends are 1 from one path, 2 from the other and 4 from both.
  ASSERT_EQ(unmerged.size(), 3U);  // BuildPrefixes alone does not merge
  // The evidence merges them before building prefixes: one reading, boundaries of `strong`.
  SentenceLatticeResult lattice;
  lattice.raw = u"abcd";
  lattice.history.resize(5);
  SentenceBeamState a;
  a.text = text;
  a.modelScore = std::log(0.25);
  a.evidenceScore = std::log(0.25);
  a.boundary = weak;
  SentenceBeamState b = a;
  // The model scores are equal, so only the evidence score can choose between the paths: 0.75
  // beats 0.25, and the break at 1 survives while the one at 2 disappears.
  b.evidenceScore = std::log(0.75);
  b.boundary = strong;
  lattice.finals = {a, b};
  const Fixture fixture;
  const SentenceEarlyEvidence evidence = fixture.Evidence(lattice);
  ASSERT_EQ(evidence.prefixes.size(), 2U);
  // Prefixes run from the last word end to the first, so index 1 is the inner break.
  EXPECT_EQ(evidence.prefixes[1].codeEnd, 1U);
  // The merged reading is the only one left and takes the whole share; had the copies stayed
  // apart, each would hold half of the model's weight.
  EXPECT_DOUBLE_EQ(evidence.prefixes[1].modelShare, 1.0);
}

TEST(CompetingSentenceBoundaryEndTest, ReachesTheFurthestEqualTokenCount) {
  struct Case {
    std::u16string_view raw;
    // `tokens` is the number of words allowed from `start`, and `expected` is the furthest code
    // position they can reach.
    std::uint64_t start, end, tokens, expected;
  };
  const Case cases[] = {
      {u"abccd", 0, 1, 1, 3},  // 丙 covers "abc" with one token, 甲 only "a"
      {u"abccd", 0, 2, 0, 2},  // no tokens: end unchanged
      {u"abccd", 2, 2, 1, 2},  // end ≤ start
      {u"abccd", 0, 9, 1, 9},  // end past the code
      {u"abcd", 0, 2, 2, 4},   // 乙丁 reaches the end with two tokens
      {u"cd`ji", 0, 2, 3, 5},  // a pending backquote code reached with one token
  };
  const Fixture fixture;
  for (const Case& c : cases) {
    // From 0 in "abccd", one token can end at 1, 2 or 3 through "a", "ab" or "abc", so 3 is
    // returned. In "abcd", two tokens reach 4 as "ab" and "cd". An end of 9 comes back unchanged
    // although the code has only five units.
    EXPECT_EQ(CompetingSentenceBoundaryEnd(fixture.lexicon, c.raw, c.start, c.end, c.tokens, true,
                                           3, false),
              c.expected)
        << std::string(c.raw.begin(), c.raw.end()) << " " << c.tokens;
  }
}

TEST(HasCompleteSentenceCandidateTest, CoversTheWholeCodeWithTheText) {
  const Fixture fixture;
  const SentenceLockedPrefix lockedAb{u"ab", u"乙", nullptr};
  // Locks the whole of "abcd" and leaves no code to fit behind it, so the exclusion alone
  // separates the last two rows.
  const SentenceLockedPrefix lockedAll{u"abcd", u"乙丁", nullptr};
  const SentenceLockedPrefix lockedCd{u"cd", u"丁", nullptr};
  struct Case {
    std::u16string_view raw;
    // What the cover must begin with, not necessarily all of it: 乙 is accepted for "abcd", whose
    // cover is 乙丁. Empty text therefore accepts whatever covers the code.
    std::u16string_view text;
    // Names one complete cover to leave out; nullopt leaves out nothing, which differs from giving
    // an empty text.
    std::optional<std::u16string_view> excluded;
    // Admits only the first candidate of a code. With 丁 excluded under "cd", 戊 would still do, but
    // it is second, so nothing remains.
    bool firstRank;
    const SentenceLockedPrefix* locked;
    bool expected;
  };
  const Case cases[] = {
      {u"123", u"", std::nullopt, false, nullptr, false},
      {u"abcd", u"", std::nullopt, false, nullptr, true},
      {u"cd", u"戊", std::nullopt, false, nullptr, true},
      {u"cd", u"戊", std::nullopt, true, nullptr, false},  // 戊 is second under "cd"
      {u"cd", u"", u"丁", false, nullptr, true},           // 戊 remains
      {u"cd", u"", u"丁", true, nullptr, false},
      {u"abef", u"", u"乙己", false, nullptr, false},  // the only cover is excluded
      {u"abcd", u"乙", std::nullopt, false, &lockedAb, true},
      {u"abcd", u"丙", std::nullopt, false, &lockedAb, false},
      {u"abcd", u"", std::nullopt, false, &lockedCd, false},  // prefix code does not begin it
      {u"abcd", u"乙丁", std::nullopt, false, &lockedAll, true},
      {u"abcd", u"乙丁", u"乙丁", false, &lockedAll, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasCompleteSentenceCandidate(fixture.lexicon, c.raw, true, c.text, c.excluded,
                                           c.firstRank, c.locked, 3, false),
              c.expected)
        << std::string(c.raw.begin(), c.raw.end()) << " / " << c.text.size();
  }
}

}  // namespace
}  // namespace tolvane::core
