/*
 * Checks when candidates and annotations may appear. update() starts a clock at the first content
 * and reveals each part once its delay has passed; nextRevealDelay() then tells how long to wait
 * for the nearest part still hidden, with 0 for nothing to wait for. Time is passed in as a
 * number, so the tests need no real waiting.
 */
#include "frontend/candidates/candidate_reveal.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvane {
namespace {

Snapshot content(std::int32_t kind, std::size_t candidates, bool annotated) {
  Snapshot s;
  s.kind = kind;
  s.raw = u"composition";
  for (std::size_t i = 0; i < candidates; ++i)
    s.candidates.push_back({u"candidate", annotated ? u"annotation" : u"", u"", false});
  return s;
}

CandidateStyle delays(std::uint32_t candidateMs, std::uint32_t annotationMs) {
  CandidateStyle style;
  style.candidateDelayMs = candidateMs;
  style.annotationDelayMs = annotationMs;
  return style;
}

struct Step {
  std::uint64_t now;
  bool candidates, annotations;
  std::uint64_t nextDelay;
};

struct Scenario {
  const char* name;
  Snapshot snapshot;
  CandidateStyle style;
  std::vector<Step> steps;
};

// Both delays count from the same start. With 200 and 500, the candidates are out at 250 and the
// annotations still need 500 - 250 = 250. With a start at 10, time 200 leaves 10 + 500 - 200 =
// 310. Once revealed, a part stays so even when the clock reads 900 after 1300.
TEST(CandidateReveal, HoldsBackForTheDelaysAndStaysRevealed) {
  Scenario scenarios[] = {
      {"no delays", content(2, 2, true), delays(0, 0), {{1000, true, true, 0}}},
      {"candidate delay 300",
       content(2, 2, false),
       delays(300, 0),
       // The clock runs from the first update; a clock that reads earlier undoes nothing.
       {{1000, false, true, 300},
        {1299, false, true, 1},
        {1300, true, true, 0},
        {900, true, true, 0}}},
      {"annotation delay 500",
       content(2, 2, true),
       delays(0, 500),
       {{10, true, false, 500}, {200, true, false, 310}, {510, true, true, 0}}},
      {"both delays: the nearer first",
       content(2, 1, true),
       delays(200, 500),
       {{0, false, false, 200}, {250, true, false, 250}, {500, true, true, 0}}},
      {"reverse lookup shows annotations at once",
       content(4, 1, true),
       delays(0, 500),
       {{0, true, true, 0}}},
      {"table without annotations has none to wait for",
       content(2, 1, false),
       delays(0, 500),
       {{0, true, true, 0}}},
      {"sentence waits even without annotations",
       content(5, 1, false),
       delays(0, 500),
       {{0, true, false, 500}, {500, true, true, 0}}},
      {"code alone is revealed at once",
       content(2, 0, false),
       delays(300, 300),
       {{7, true, true, 0}}},
  };
  for (const Scenario& s : scenarios) {
    // One object lives through all steps of a scenario, since the start time and what is already
    // revealed carry over.
    CandidateReveal reveal;
    for (const Step& step : s.steps) {
      reveal.update(s.snapshot, s.style, step.now);
      EXPECT_TRUE(reveal.active_) << s.name;
      EXPECT_EQ(reveal.candidates_, step.candidates) << s.name << " at " << step.now;
      EXPECT_EQ(reveal.annotations_, step.annotations) << s.name << " at " << step.now;
      EXPECT_EQ(reveal.nextRevealDelay(s.style, step.now), step.nextDelay)
          << s.name << " at " << step.now;
    }
  }
}

TEST(CandidateReveal, ContentGoneRestartsTheClock) {
  CandidateStyle style = delays(300, 0);
  CandidateReveal reveal;
  reveal.update(content(2, 1, false), style, 100);
  reveal.update(content(2, 1, false), style, 450);
  ASSERT_TRUE(reveal.candidates_);

  reveal.update(Snapshot{}, style, 500);  // nothing to show
  EXPECT_FALSE(reveal.active_);
  EXPECT_FALSE(reveal.candidates_);
  EXPECT_EQ(reveal.start_, 0u);
  EXPECT_EQ(reveal.nextRevealDelay(style, 500), 0u);

  // With the old start of 100 kept, 500 ms would have passed and the candidates would show at
  // once; the new start makes them wait the full 300 again.
  reveal.update(content(2, 1, false), style, 600);
  EXPECT_EQ(reveal.start_, 600u);
  EXPECT_FALSE(reveal.candidates_);
}

}  // namespace
}  // namespace tolvane
