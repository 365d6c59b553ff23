/*
 * Feeds hand-made decode results to two trackers that propose committing the start of a
 * composition early. SentenceCommitTracker must see the same prefix settled in successive results
 * for a growing code, so its tests call Observe once per typed unit. SentenceEmptyCodeTracker is
 * asked through Append when a letter follows a decoded code, and may hold a pending record until
 * later letters decide. Both keep state between calls, so the cases of a table each start with a
 * new tracker.
 */
#include "core/sentence/input/sentence_commit_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/sentence/input/sentence_empty_code_tracker.h"
#include "sentence_composition_fixture.h"

namespace tolvane::core {
namespace {

using testing::SentenceOf;

// A result for `raw` read as 甲乙 for its first `prefixEnd` units and 丙 for the rest, with the
// beginning settled at `share`.
struct Observation {
  SentenceLatticeResult result;
  SentenceEarlyEvidence evidence;
};

// The prefix must not reach past the end of `raw`, or substr throws. When it covers the whole code
// no second word is added, as for prefixEnd 7 on abcdefg. Both shares get the same value, so
// neither can hold a proposal back alone.
Observation Settled(std::u16string raw, std::uint64_t prefixEnd, double share) {
  Observation o;
  std::vector<testing::SentenceWord> words{{raw.substr(0, prefixEnd), u"甲乙"}};
  if (raw.size() > prefixEnd)
    words.push_back({raw.substr(prefixEnd), u"丙"});
  o.result.raw = raw;
  o.result.candidates = {SentenceOf(words)};
  SentencePrefixEvidence prefix;
  prefix.text = u"甲乙";
  prefix.codeEnd = prefixEnd;
  prefix.evidenceShare = prefix.modelShare = share;
  prefix.stable = true;
  o.evidence.prefixes = {prefix};
  return o;
}

SentenceCommitContext ContextFor(std::u16string_view raw, std::uint64_t minimumTail,
                                 bool navigated) {
  SentenceCommitContext c;
  // The permissions are all on, so a refusal by Observe comes from the evidence, the code lengths
  // or the navigated flag.
  c.allowed = c.enabled = c.allowTruncated = true;
  c.navigated = navigated;
  c.raw = raw;
  c.minimumTail = minimumTail;
  return c;
}

TEST(SentenceCommitTracker, ProposesAPrefixSettledOverThreeResultsWithEnoughCodeAfterIt) {
  struct Case {
    const char* name;
    std::uint64_t prefixEnd;
    std::uint64_t minimumTail;
    bool navigated;
    bool proposes;
  };
  // The tail is counted on the third result, which has 9 units: a prefix of 6 leaves 3 and passes,
  // a prefix of 7 leaves 2 and fails. With a minimum of 5, a prefix of 4 leaves just 5 and passes,
  // while one of 5 leaves 4. The navigated case leaves 5 units as well, so the flag alone stops
  // it.
  const Case cases[] = {
      {"three units follow", 6, 0, false, true}, {"two units follow", 7, 0, false, false},
      {"minimum tail met", 4, 5, false, true},   {"minimum tail missed", 5, 5, false, false},
      {"navigated", 4, 0, true, false},
  };
  // Each code is one unit longer than the one before, as in typing, so every result supports the
  // prefix on new code.
  const std::u16string raws[] = {u"abcdefg", u"abcdefgh", u"abcdefghi"};
  for (const auto& c : cases) {
    SentenceCommitTracker tracker;
    std::optional<SentenceCommitProposal> proposal;
    for (int i = 0; i < 3; ++i) {
      const auto o = Settled(raws[i], c.prefixEnd, 0.995);
      const auto ctx = ContextFor(raws[i], c.minimumTail, c.navigated);
      proposal = tracker.Observe(o.result, o.evidence, ctx);
      if (i < 2) {
        ASSERT_FALSE(proposal) << c.name << " proposed early at " << i;
      }
      if (i == 0) {
        ASSERT_FALSE(tracker.Observe(o.result, o.evidence, ctx)) << "the same result twice";
      }
    }
    EXPECT_EQ(proposal.has_value(), c.proposes) << c.name;
    if (proposal) {
      EXPECT_EQ(proposal->text, u"甲乙");
      EXPECT_EQ(proposal->codeLength, c.prefixEnd);
      EXPECT_TRUE(tracker.entries.empty()) << "a proposal resets the tracker";
    }
  }
}

// A share of 1.0 needs two results where 0.995 in the test above needs three.
TEST(SentenceCommitTracker, NearCertaintyProposesOnTheSecondResultButNeverOnFourUnits) {
  SentenceCommitTracker tracker;
  const auto first = Settled(u"abcdef", 2, 1.0);
  const auto second = Settled(u"abcdefg", 2, 1.0);
  EXPECT_FALSE(tracker.Observe(first.result, first.evidence, ContextFor(u"abcdef", 0, false)));
  EXPECT_TRUE(tracker.Observe(second.result, second.evidence, ContextFor(u"abcdefg", 0, false)));

  // A prefix of 1 leaves 3 units, a tail that sufficed above, so here the length of the whole code
  // is what prevents a proposal. The tracker must stay empty after each call: a four-unit result
  // is not even recorded as a first observation.
  const auto shortCode = Settled(u"abcd", 1, 1.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(
        tracker.Observe(shortCode.result, shortCode.evidence, ContextFor(u"abcd", 0, false)));
    EXPECT_TRUE(tracker.entries.empty() && tracker.observedRaw.empty());
  }
}

TEST(SentenceEmptyCodeTracker, CommitsTheCodeBeforeALetterOnlyWhenItsReadingDominates) {
  struct Case {
    double gap;
    bool proposes;
  };
  for (const auto& c : {Case{12, true}, Case{11, false}}) {
    SentenceLatticeResult result;
    result.raw = u"abcd";
    // The rival reading of the same code scores `gap` lower than the best one. A lead of 12 is
    // enough to commit and a lead of 11 is not.
    result.candidates = {SentenceOf({{u"ab", u"甲"}, {u"cd", u"乙"}}, 2, 1, 0),
                         SentenceOf({{u"abcd", u"丙"}}, 2, 1, -c.gap)};
    SentenceEarlyEvidence evidence;
    evidence.prefixes.resize(1);
    SentenceCommitContext context = ContextFor(u"abcd", 0, false);
    SentenceEmptyCodeTracker tracker;
    // The context still holds the code before the letter, while the new code abcdx is passed
    // apart. No code is a prefix here, so x cannot continue anything, and the proposal covers the
    // 4 units before it.
    const auto proposal = tracker.Append(
        result, evidence, context, u"abcdx", 0, [](auto, auto, auto, bool) { return false; },
        [](auto) { return false; });
    EXPECT_EQ(proposal.has_value(), c.proposes) << c.gap;
    if (proposal) {
      EXPECT_EQ(proposal->text, u"甲乙");
      EXPECT_EQ(proposal->codeLength, 4u);
    }
  }
}

TEST(SentenceEmptyCodeTracker, WaitsForTheMinimumTail) {
  SentenceLatticeResult result;
  result.raw = u"abcd";
  result.candidates = {SentenceOf({{u"abcd", u"甲"}})};
  const auto noHook = [](auto, auto, auto, bool) { return false; };
  const auto noPrefix = [](auto) { return false; };
  SentenceEmptyCodeTracker tracker;
  // The minimum tail of 2 is given to Append itself. After x only 1 unit follows abcd, so the
  // record waits; after y there are 2, and 甲 is proposed. The second call still passes the result
  // for abcd, although the context has moved on to abcdx.
  EXPECT_FALSE(
      tracker.Append(result, {}, ContextFor(u"abcd", 0, false), u"abcdx", 2, noHook, noPrefix));
  ASSERT_TRUE(tracker.pending.has_value()) << "the record survives the first letter";
  const auto proposal =
      tracker.Append(result, {}, ContextFor(u"abcdx", 0, false), u"abcdxy", 2, noHook, noPrefix);
  ASSERT_TRUE(proposal);
  EXPECT_EQ(proposal->text, u"甲");
  EXPECT_FALSE(tracker.pending.has_value());
}

// A record kept while the letters after a code may still continue it commits the shorter word
// only when they lead nowhere; when they complete a longer code, that word was meant.
TEST(SentenceEmptyCodeTracker, DropsTheRecordWhenTheLettersCompleteALongerCode) {
  struct Case {
    const char16_t* raw;
    bool proposes;
  };
  const auto noHook = [](auto, auto, auto, bool) { return false; };
  // With these two tables hhh is only a prefix, so the record for hh is kept at the third letter.
  // The fourth decides: hhhh is a code and drops the record, while hhhx is neither code nor prefix
  // and commits 止 for the first 2 units.
  const auto isPrefix = [](std::u16string_view code) { return code == u"hhh"; };
  const auto isCode = [](std::u16string_view code) { return code == u"hh" || code == u"hhhh"; };
  for (const auto& c : {Case{u"hhhh", false}, Case{u"hhhx", true}}) {
    SentenceLatticeResult result;
    result.raw = u"hh";
    result.candidates = {SentenceOf({{u"hh", u"止"}})};
    SentenceEmptyCodeTracker tracker;
    EXPECT_FALSE(tracker.Append(result, {}, ContextFor(u"hh", 0, false), u"hhh", 0, noHook,
                                isPrefix, isCode));
    ASSERT_TRUE(tracker.pending.has_value()) << "kept while the code may continue";
    const std::u16string raw = c.raw;
    const auto proposal =
        tracker.Append(result, {}, ContextFor(u"hhh", 0, false), raw, 0, noHook, isPrefix, isCode);
    EXPECT_EQ(proposal.has_value(), c.proposes)
        << (c.proposes ? "letters lead nowhere" : "a longer code");
    if (proposal) {
      EXPECT_EQ(proposal->text, u"止");
      EXPECT_EQ(proposal->codeLength, 2u);
    }
    EXPECT_FALSE(tracker.pending.has_value());
  }
}

}  // namespace
}  // namespace tolvane::core
