/*
 * Checks how an ordered list of learning events turns into scores, once through a one-off build
 * and once through the accumulator, which goes from one list to the next. The tables nest by code,
 * policy and fragment, and a lookup that misses gives 0. An event adds its increment to its
 * fragment's level in one context and quarters competing fragments of the same code and context,
 * so the order of events matters; ranks then turn levels into scores. The accumulator tests
 * compare both ways entry by entry, so a change in scoring has to reach both.
 */
#include "core/learning/sentence_learning_snapshot.h"

#include <gtest/gtest.h>

#include <random>

#include "core/learning/sentence_learning_accumulator.h"
#include "learning_fixture.h"

namespace tolvane::core {
namespace {

using testing::kPolicy;
using testing::LearningEvent;
using Events = std::vector<SentenceLearningEvent>;

std::shared_ptr<const SentenceLearningSnapshot> Build(const Events& events) {
  return SentenceLearningSnapshot::build(events, 0);
}

// The copies share one id and still count separately: the snapshot does not remove duplicates.
Events Repeat(int times, const SentenceLearningEvent& event) {
  return Events(times, event);
}

// Score tables compared by content, for checking incremental updates against fresh builds.
bool SameScores(const SentenceLearningSnapshot::Scores& a,
                const SentenceLearningSnapshot::Scores& b) {
  // The levels are doubles compared exactly, so an incremental update has to reach the very same
  // values as a fresh build, not merely close ones.
  return a.contextLevelRank == b.contextLevelRank && a.levelRank == b.levelRank &&
         a.countRank == b.countRank && a.contextLevel == b.contextLevel &&
         a.contextCountRank == b.contextCountRank;
}

// The outer maps hold pointers, so comparing them directly would tell whether tables are shared,
// not whether they are equal. The walk pairs entries by position and relies on both maps iterating
// in the same order.
bool SameTables(const SentenceLearningSnapshot::TextMap<
                    std::shared_ptr<const SentenceLearningSnapshot::ScoreTable>>& a,
                const SentenceLearningSnapshot::TextMap<
                    std::shared_ptr<const SentenceLearningSnapshot::ScoreTable>>& b) {
  // Sizes are compared before each walk because the loops test the end of the first map alone; a
  // shorter second map would be read past its end.
  if (a.size() != b.size())
    return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || i->second->size() != j->second->size())
      return false;
    for (auto p = i->second->begin(), q = j->second->begin(); p != i->second->end(); ++p, ++q) {
      if (p->first != q->first || p->second.size() != q->second.size())
        return false;
      for (auto f = p->second.begin(), g = q->second.begin(); f != p->second.end(); ++f, ++g) {
        if (f->first != g->first || !SameScores(f->second, g->second))
          return false;
      }
    }
  }
  return true;
}

TEST(LearningRanks, MapLevelsToRanks) {
  struct Case {
    double value, context, total;
  };
  // The values shown fit 7 + 2n in a context, where n is the whole part of the level, at most 10:
  // level 3 gives 13, and 10 or 12 gives 27. The total rank is 3 less, and below level 1 both are
  // 0. The value just under 1 counts as 1, so a small rounding error does not cost a rank.
  const Case cases[] = {{0, 0, 0},    {0.25, 0, 0}, {0.9999999999999, 9, 6},
                        {1, 9, 6},    {1.75, 9, 6}, {3, 13, 10},
                        {10, 27, 24}, {12, 27, 24}};
  for (const Case& c : cases) {
    EXPECT_EQ(LearningContextRank(c.value), c.context) << c.value;
    EXPECT_EQ(LearningTotalRank(c.value), c.total) << c.value;
  }
}

TEST(LearningSnapshot, ScoresFollowLevelsAndCounts) {
  const auto a = [](std::u16string context, int increment = 1) {
    return LearningEvent("x", u"khlg", u"中国", std::move(context), increment);
  };
  const auto b = [](std::u16string context, int increment = 1) {
    return LearningEvent("x", u"khlg", u"中过", std::move(context), increment);
  };
  Events twelve;
  for (char16_t c = u'a'; c < u'a' + 12; ++c)
    twelve.push_back(a(std::u16string(1, c)));
  struct Case {
    const char* name;
    Events events;
    std::u16string fragment, context;
    double score, confidence;
  };
  // The score follows the summed increments, confidence the number of events: one event of
  // increment 3 scores 13 but has a confidence of 9. Another context sees the total rank, 10 and
  // 6. With twelve contexts, the total rank 24 beats the context's own 9. After one event each,
  // the older fragment falls to 0.25 and scores 0. The empty context is matched like a named one,
  // hence 9 and not 6.
  const Case cases[] = {
      {"nothing learned", {}, u"中国", u"", 0, 0},
      {"increment 3, its context", {a(u"我", 3)}, u"中国", u"我", 13, 9},
      {"increment 3, another context", {a(u"我", 3)}, u"中国", u"你", 10, 6},
      {"level caps at 10", Repeat(10, a(u"我", 3)), u"中国", u"我", 27, 27},
      {"level caps at 10, total", Repeat(10, a(u"我", 3)), u"中国", u"你", 24, 24},
      {"twelve contexts", twelve, u"中国", u"c", 24, 24},
      {"another fragment quarters", {a(u""), b(u"")}, u"中国", u"", 0, 0},
      {"the newer fragment counts", {a(u""), b(u"")}, u"中过", u"", 9, 9},
      {"contexts apart do not quarter", {a(u"我"), b(u"你")}, u"中国", u"我", 9, 9},
      {"worked example, A", {a(u""), a(u""), a(u""), b(u"", 2), a(u"")}, u"中国", u"", 9, 9},
      {"worked example, B", {a(u""), a(u""), a(u""), b(u"", 2), a(u"")}, u"中过", u"", 0, 0},
      {"empty context is a key", {a(u"")}, u"中国", u"", 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto snapshot = Build(c.events);
    EXPECT_EQ(snapshot->score(kPolicy, u"khlg", c.fragment, c.context), c.score);
    EXPECT_EQ(snapshot->confidenceScore(kPolicy, u"khlg", c.fragment, c.context), c.confidence);
    // Policy and code must match exactly; a code one letter short finds nothing.
    EXPECT_EQ(snapshot->score(u"other-policy", u"khlg", c.fragment, c.context), 0);
    EXPECT_EQ(snapshot->score(kPolicy, u"khl", c.fragment, c.context), 0);
  }
  // Twelve contexts: every context rank is 9 but the summed level is capped.
  const auto snapshot = Build(twelve);
  const auto& scores = snapshot->tables.at(u"khlg")->at(std::u16string(kPolicy)).at(u"中国");
  EXPECT_EQ(scores.contextLevelRank.at(u"a"), 9);
  EXPECT_EQ(scores.levelRank, 24);
  // Worked example: A at 1.75, B at 0.5 and count 0.25.
  const auto worked = Build({a(u""), a(u""), a(u""), b(u"", 2), a(u"")});
  const auto& fragments = worked->tables.at(u"khlg")->at(std::u16string(kPolicy));
  EXPECT_DOUBLE_EQ(fragments.at(u"中国").contextLevel.at(u""), 1.75);
  EXPECT_DOUBLE_EQ(fragments.at(u"中过").contextLevel.at(u""), 0.5);
}

TEST(LearningSnapshot, IgnoresIneligibleEvents) {
  auto retired = LearningEvent("r", u"k", u"中");
  retired.policy = u"fusion-v1|old";
  auto retired2 = LearningEvent("r", u"k", u"中");
  retired2.policy = u"exact-correction-v1|old";
  auto noPolicy = LearningEvent("r", u"k", u"中");
  noPolicy.policy.clear();
  const Events ineligible = {retired,
                             retired2,
                             noPolicy,
                             LearningEvent("r", std::u16string(129, u'k'), u"中"),
                             LearningEvent("r", u"", u"中"),
                             LearningEvent("r", u"k", u"{中"),
                             LearningEvent("r", u"k", u""),
                             LearningEvent("r", u"k", u"中", u"一二三"),
                             LearningEvent("r", u"k", u"中", u"", 0),
                             LearningEvent("r", u"k", u"中", u"", 4)};
  // Each event is built alone, so that an accepted one cannot hide behind the others.
  for (const SentenceLearningEvent& event : ineligible) {
    EXPECT_TRUE(Build({event})->empty()) << event.code.size();
  }
  // Nor does an ineligible event quarter an earlier one.
  auto quartering = LearningEvent("r", u"k", u"国", u"", 0);
  // Had the event with increment 0 counted, 中 would stand at 0.25 and score 0.
  EXPECT_EQ(Build({LearningEvent("a", u"k", u"中"), quartering})->score(kPolicy, u"k", u"中", u""),
            9);
}

TEST(LearningSnapshot, PrefixScoreSeesProperPrefixesOnly) {
  const auto snapshot = Build({LearningEvent("a", u"khlg", u"中国", u"我")});
  struct Case {
    std::u16string code, fragment, context;
    double score;
  };
  // Code and fragment must both be non-empty and shorter than what was learned: kh with 中 finds
  // khlg with 中国, but the full code or the full fragment gives 0. A matching context gives 9,
  // another one 6.
  const Case cases[] = {
      {u"kh", u"中", u"我", 9},   {u"kh", u"中", u"你", 6}, {u"k", u"中", u"", 6},
      {u"", u"中", u"我", 0},     {u"kh", u"", u"我", 0},   {u"khlg", u"中", u"我", 0},
      {u"kh", u"中国", u"我", 0}, {u"kh", u"国", u"我", 0}, {u"x", u"中", u"我", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snapshot->prefixScore(kPolicy, c.code, c.fragment, c.context), c.score)
        << std::string(c.code.begin(), c.code.end());
  }
}

TEST(LearningSnapshot, PrefixScoreScansSixtyFourCodes) {
  // Codes "a" + two letters sort in order; the learned one is the 65th or the 64th.
  for (const int position : {64, 65}) {
    Events events;
    // The last filler, at i = 63, is "acl", which still sorts before "az", so the fillers come
    // first in the scan.
    for (int i = 0; i < position - 1; ++i) {
      std::u16string code = u"a";
      code += static_cast<char16_t>(u'a' + i / 26);
      code += static_cast<char16_t>(u'a' + i % 26);
      events.push_back(LearningEvent("f" + std::to_string(i), code, u"其他"));
    }
    events.push_back(LearningEvent("last", u"az", u"中国"));
    const auto snapshot = Build(events);
    // A match beyond the 64th code is not an error; it just scores 0.
    EXPECT_EQ(snapshot->prefixScore(kPolicy, u"a", u"中", u""), position <= 64 ? 9 : 0) << position;
  }
}

TEST(LearningSnapshot, ProjectedScorePlansOnTopOfLevels) {
  const auto empty = Build({});
  const Events plannedA = {LearningEvent("p", u"khlg", u"中国", u"我", 3)};
  // The last argument replaces the planned event's own increment: 2 gives 11 in its context and 8
  // elsewhere, where the event's 3 would give 13 and 10.
  EXPECT_EQ(empty->projectedScore(kPolicy, u"khlg", u"中国", u"我", plannedA, 2), 11);
  EXPECT_EQ(empty->projectedScore(kPolicy, u"khlg", u"中国", u"你", plannedA, 2), 8);

  const auto learned = Build({LearningEvent("a", u"khlg", u"中国", u"我", 3)});
  const Events otherCode = {LearningEvent("p", u"xx", u"中国", u"我")};
  EXPECT_EQ(learned->projectedScore(kPolicy, u"khlg", u"中国", u"我", otherCode, 3),
            learned->score(kPolicy, u"khlg", u"中国", u"我"));
  // Planning another fragment after the same context quarters this one: 3 -> 0.75.
  const Events plannedB = {LearningEvent("p", u"khlg", u"中过", u"我")};
  EXPECT_EQ(learned->projectedScore(kPolicy, u"khlg", u"中国", u"我", plannedB, 1), 0);
  // Planning this fragment again adds the given increment, not the event's own.
  EXPECT_EQ(learned->projectedScore(kPolicy, u"khlg", u"中国", u"我", plannedA, 1), 15);
}

TEST(LearningSnapshot, ForPolicyRemapsCompatibleLearning) {
  const std::u16string oldPolicy = u"macos-sentence-v1|old";
  const std::u16string newPolicy = u"macos-sentence-v1|new";
  auto event = LearningEvent("a", u"k", u"中");
  event.policy = oldPolicy;
  // The snapshot has to come from an accumulator, as remapping works from the events it keeps.
  SentenceLearningAccumulator accumulator;
  const auto snapshot = accumulator.update({event}, 0);
  ASSERT_EQ(snapshot->events.size(), 1u);

  // When nothing needs remapping the same pointer comes back, whether the list of compatible
  // policies is empty or names none that the events use. A null snapshot stays null.
  EXPECT_EQ(SentenceLearningSnapshot::forPolicy(snapshot, newPolicy, {}), snapshot);
  EXPECT_EQ(SentenceLearningSnapshot::forPolicy(snapshot, newPolicy, {u"unrelated"}), snapshot);
  EXPECT_EQ(SentenceLearningSnapshot::forPolicy(nullptr, newPolicy, {oldPolicy}), nullptr);
  const auto remapped = SentenceLearningSnapshot::forPolicy(snapshot, newPolicy, {oldPolicy});
  ASSERT_NE(remapped, snapshot);
  EXPECT_EQ(remapped->score(newPolicy, u"k", u"中", u""), 9);
  // The learning moves to the new policy and is no longer found under the old one.
  EXPECT_EQ(remapped->score(oldPolicy, u"k", u"中", u""), 0);
  // Snapshots from build keep no events, so there is nothing to remap.
  const auto built = Build({event});
  EXPECT_EQ(SentenceLearningSnapshot::forPolicy(built, newPolicy, {oldPolicy}), built);
}

TEST(LearningAccumulator, KeepsEventsOnlyUnderACurrentPolicy) {
  auto legacy = LearningEvent("a", u"k", u"中");
  legacy.policy = u"other|x";
  SentenceLearningAccumulator accumulator;
  EXPECT_TRUE(accumulator.update({legacy}, 0)->events.empty());
  auto nested = LearningEvent("b", u"k", u"中");
  nested.policy = u"single-code-space-v1|macos-sentence-v1|x";
  // One event under a current policy, here nested behind another prefix, is enough to keep the
  // whole list. The legacy event stays in it, hence 2 and not 1.
  EXPECT_EQ(accumulator.update({legacy, nested}, 0)->events.size(), 2u);
}

TEST(LearningAccumulator, UpdatesIncrementallyToTheBuiltTables) {
  SentenceLearningAccumulator accumulator;
  const Events first = {LearningEvent("a", u"aa", u"中"), LearningEvent("b", u"bb", u"国")};
  const auto one = accumulator.update(first, 0);
  EXPECT_EQ(accumulator.update(first, 0), one);  // same list: same object

  Events second = first;
  second.push_back(LearningEvent("c", u"bb", u"过"));
  const auto two = accumulator.update(second, 0);
  // Comparing pointers shows what was reused. The older snapshots stay alive, so a new table
  // cannot land on the address of a freed one.
  EXPECT_EQ(two->tables.at(u"aa"), one->tables.at(u"aa"));  // untouched code shared
  EXPECT_NE(two->tables.at(u"bb"), one->tables.at(u"bb"));
  EXPECT_TRUE(SameTables(two->tables, Build(second)->tables));

  const Events shifted(second.begin() + 1, second.end());
  const auto three = accumulator.update(shifted, 0);
  // This list does not extend the previous one, as its first event is gone. The table for bb is
  // then a new object, although the events for bb are the same as before.
  EXPECT_NE(three->tables.at(u"bb"), two->tables.at(u"bb"));
  EXPECT_EQ(three->tables.count(u"aa"), 0u);
  EXPECT_TRUE(SameTables(three->tables, Build(shifted)->tables));
  EXPECT_TRUE(SameTables(three->prefixes, Build(shifted)->prefixes));

  SentenceLearningAccumulator fresh;
  const auto emptyOne = fresh.update({}, 0);
  // The event has an empty fragment and is ineligible, so the list changed but the result did not,
  // and the same object is returned.
  EXPECT_EQ(fresh.update({LearningEvent("z", u"k", u"")}, 0), emptyOne);  // still empty
}

TEST(LearningAccumulator, MatchesBuildOverRandomHistories) {
  // The fixed seed lets one build of the tests replay the same histories, so a failing step can be
  // reached again.
  std::mt19937 random(7);
  // Codes and fragments are prefixes of one another, so different events meet in the same prefix
  // entries.
  const std::u16string codes[] = {u"a", u"ab", u"abc", u"b"};
  const std::u16string fragments[] = {u"中", u"中国", u"中国人", u"国"};
  const std::u16string contexts[] = {u"", u"我", u"你们"};
  SentenceLearningAccumulator accumulator;
  Events events;
  for (int step = 0; step < 200; ++step) {
    // About one step in five removes an event from a random place, which the accumulator cannot
    // handle as an append; the others add one at the end. Increments run from 0 to 3, so some
    // added events are ineligible and must change nothing.
    if (random() % 5 == 0 && !events.empty()) {
      events.erase(events.begin() + static_cast<long>(random() % events.size()));
    } else {
      events.push_back(LearningEvent("e" + std::to_string(step), codes[random() % 4],
                                     fragments[random() % 4], contexts[random() % 3],
                                     static_cast<int>(random() % 4)));
    }
    const auto updated = accumulator.update(events, 0);
    const auto built = Build(events);
    ASSERT_TRUE(SameTables(updated->tables, built->tables)) << step;
    ASSERT_TRUE(SameTables(updated->prefixes, built->prefixes)) << step;
  }
}

}  // namespace
}  // namespace tolvane::core
