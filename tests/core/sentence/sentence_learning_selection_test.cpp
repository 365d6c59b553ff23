/*
 * Checks how choosing a lower-ranked sentence turns into learning events. One free function
 * compares the first and the chosen sentence at the boundaries they share and yields events for
 * fragments that differ; another then sets each event's increment from the two scores.
 * SentenceLearningSelection carries events further: Capture stages them, Release moves those
 * inside a finished prefix to ready, and Take hands them out for the matching text. Capture stages
 * nothing until Configure has set a policy.
 */
#include "core/learning/sentence_learning_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/sentence/sentence_learning_view.h"
#include "sentence_composition_fixture.h"

namespace tolvane::core {
namespace {

using testing::SentenceOf;

constexpr std::u16string_view kPolicy = u"整句|test";

std::vector<SentenceLearningEvent> Corrections(std::u16string_view raw,
                                               const SentenceBeamState& first,
                                               const SentenceBeamState& chosen,
                                               std::int32_t locked = 0) {
  return sentenceLearningSelectionEvents(raw, first.text, chosen.text, LearningBoundaries(first),
                                         LearningBoundaries(chosen), locked, kPolicy, nullptr,
                                         nullptr);
}

// Consecutive code points from 一, so no character repeats and count is the number of characters as
// well as of UTF-16 units.
std::u16string Han(int count) {
  std::u16string text;
  for (int i = 0; i < count; ++i)
    text.push_back(static_cast<char16_t>(u'一' + i));
  return text;
}

TEST(SentenceLearningSelection, StagesOneEventPerCorrectedFragment) {
  // The code typed as BB must come back folded to bb, while the offsets still refer to the raw
  // input.
  const auto first = SentenceOf({{u"aa", u"我"}, {u"BB", u"们"}, {u"cc", u"好"}});
  const auto chosen = SentenceOf({{u"aa", u"我"}, {u"BB", u"门"}, {u"cc", u"好"}});
  const auto events = Corrections(u"aaBBcc", first, chosen);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, u"bb");
  EXPECT_EQ(events[0].fragment, u"门");
  EXPECT_EQ(events[0].context, u"我");
  EXPECT_EQ(events[0].policy, kPolicy);
  EXPECT_EQ(
      std::tie(events[0].codeBegin, events[0].codeEnd, events[0].textBegin, events[0].textEnd),
      std::make_tuple(2, 4, 1, 2));

  EXPECT_TRUE(Corrections(u"aaBBcc", first, chosen, 4).empty()) << "inside the locked part";
  EXPECT_TRUE(sentenceLearningSelectionEvents(u"aaBBcc", first.text, chosen.text,
                                              LearningBoundaries(first), LearningBoundaries(chosen),
                                              0, u"fusion-v1|x", nullptr, nullptr)
                  .empty())
      << "an old policy";
}

TEST(SentenceLearningSelection, SentencesSharingOnlyTheirEndAreLearnedWholeUpToSixteen) {
  struct Case {
    int characters;
    std::size_t events;
  };
  for (const auto& c : {Case{3, 1}, Case{16, 1}, Case{17, 0}}) {
    const std::u16string raw(2 * c.characters, u'a');
    std::u16string other = Han(c.characters);
    // With a single segment the sentences share no inner boundary, so one changed character makes
    // the whole sentence the fragment; at 17 characters it is dropped, not shortened.
    other[0] = u'乙';
    const auto events =
        Corrections(raw, SentenceOf({{raw, Han(c.characters)}}), SentenceOf({{raw, other}}));
    EXPECT_EQ(events.size(), c.events) << c.characters;
  }

  // The boundary after ab is shared, yet the event spans both characters instead of 丙 alone.
  const auto two = Corrections(u"abcd", SentenceOf({{u"ab", u"甲"}, {u"cd", u"乙"}}),
                               SentenceOf({{u"ab", u"甲"}, {u"cd", u"丙"}}));
  ASSERT_EQ(two.size(), 1u) << "a two-character sentence is one event";
  EXPECT_EQ(two[0].fragment, u"甲丙");
  EXPECT_EQ(two[0].code, u"abcd");
}

TEST(SentenceLearningSelection, EventsMoveFromStagedToReadyToTaken) {
  const std::vector<SentenceBeamState> list = {
      SentenceOf({{u"aa", u"我"}, {u"bb", u"们"}, {u"cc", u"好"}, {u"dd", u"的"}}),
      SentenceOf({{u"aa", u"你"}, {u"bb", u"们"}, {u"cc", u"号"}, {u"dd", u"的"}}),
  };
  SentenceLearningSelection selection;
  selection.Capture(u"aabbccdd", LearningCandidates(list), 1, 0, nullptr, false);
  EXPECT_TRUE(selection.staged.empty()) << "learning is off without a policy";

  selection.Configure(nullptr, std::u16string(kPolicy));
  selection.Capture(u"aabbccdd", LearningCandidates(list), 0, 0, nullptr, false);
  EXPECT_TRUE(selection.staged.empty()) << "the first candidate was accepted";
  selection.Capture(u"aabbccdd", LearningCandidates(list), 1, 0, nullptr, false);
  ASSERT_EQ(selection.staged.size(), 2u);

  // 你 ends at code 2 and moves to ready; 号 ends at code 6, beyond 5, so it stays staged even
  // though the text contains it.
  selection.Release(u"你们号", 5, u"你们号");
  EXPECT_EQ(selection.ready.size(), 1u) << "the second correction ends beyond the prefix";
  EXPECT_EQ(selection.staged.size(), 1u);
  // A mismatch returns nothing and still empties ready, so the event for 你 is gone and cannot turn
  // up in the later Take.
  EXPECT_TRUE(selection.Take(u"你们").empty()) << "another text";
  EXPECT_TRUE(selection.ready.empty());

  selection.Release(u"你们号的", 8, u"你们号的");
  const auto taken = selection.Take(u"你们号的");
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].fragment, u"号");
  EXPECT_TRUE(selection.staged.empty());
}

TEST(SentenceLearningSelection, IncrementFollowsTheScoreGap) {
  const auto first = SentenceOf({{u"aa", u"我"}, {u"bb", u"们"}, {u"cc", u"好"}});
  const auto chosen = SentenceOf({{u"aa", u"我"}, {u"bb", u"门"}, {u"cc", u"好"}});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double firstScore;
    double chosenScore;
    std::int32_t increment;
  };
  for (const auto& c : {Case{0, 5, 1}, Case{0, -1000, 3}, Case{0, nan, 1}}) {
    // Levels are planned in place, so each case needs fresh events. A higher chosen score gives 1,
    // a gap of 1000 against it gives 3, and NaN falls back to 1.
    auto events = Corrections(u"aabbcc", first, chosen);
    sentenceLearningPlanLevels(events, nullptr, u"aabbcc", first.text, chosen.text,
                               LearningBoundaries(first), LearningBoundaries(chosen), c.firstScore,
                               c.chosenScore, false);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].increment, c.increment) << c.chosenScore;
  }
}

}  // namespace
}  // namespace tolvane::core
