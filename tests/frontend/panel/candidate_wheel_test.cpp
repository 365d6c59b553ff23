/*
 * Feeds CandidateWheel made-up scroll events and checks the step that comes back: whether the
 * event was consumed, which mode it acts on and in which direction. A wheel carries trackpad
 * distance from one event to the next, so one test takes a fresh wheel per case while another
 * depends on the order of its calls. The change of font size itself is a free function, tested
 * around its limits.
 */
#include "frontend/panel/candidate_wheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tolvane::frontend {
namespace {

using platform::kModifierControl;
using platform::kModifierOption;
using platform::kModifierShift;

TEST(CandidateWheel, ModesAndDirections) {
  struct Case {
    const char* name;
    CandidateScrollEvent event;
    // Decides what Shift does: a sentence session pages, while a table session goes on changing
    // the font size.
    bool sentence;
    // Consumed and mode are separate answers: momentum with Option held is consumed yet has no
    // mode, whereas a plain trackpad scroll is not consumed at all. Direction is only a sign, so a
    // delta of −3 gives −1.
    CandidateWheelStep expected;
  } cases[] = {
      {"wheel up", {0, 1, false, false, 1, 0}, false, {true, kWheelModeFontSize, 1}},
      {"wheel down", {0, -3, false, false, 1, 0}, false, {true, kWheelModeFontSize, -1}},
      {"shift in a table session",
       {0, 1, false, false, 1, kModifierShift},
       false,
       {true, kWheelModeFontSize, 1}},
      {"shift in a sentence session",
       {0, 1, false, false, 1, kModifierShift},
       true,
       {true, kWheelModePaging, 1}},
      {"shift with a horizontal wheel",
       {-1, 0, false, false, 1, kModifierShift},
       true,
       {true, kWheelModePaging, -1}},
      {"plain trackpad", {0, 30, true, false, 1, 0}, false, {false, kWheelModeNone, 0}},
      {"trackpad with control",
       {0, 30, true, false, 1, kModifierControl | kModifierOption},
       false,
       {false, kWheelModeNone, 0}},
      {"trackpad with option",
       {0, 30, true, false, 1, kModifierOption},
       false,
       {true, kWheelModeFontSize, 1}},
      {"momentum", {0, 30, true, true, 1, kModifierOption}, false, {true, kWheelModeNone, 0}},
      {"no delta", {0, 0, false, false, 1, 0}, false, {false, kWheelModeNone, 0}},
      {"broken delta", {0, std::nan(""), false, false, 1, 0}, false, {false, kWheelModeNone, 0}},
      {"broken time",
       {0, 1, false, false, std::numeric_limits<double>::infinity(), 0},
       false,
       {false, kWheelModeNone, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new wheel per case keeps distance left by one event from adding to the next.
    CandidateWheel wheel;
    const CandidateWheelStep step = wheel.accumulate(c.event, c.sentence);
    EXPECT_EQ(step.consumed, c.expected.consumed);
    EXPECT_EQ(step.mode, c.expected.mode);
    EXPECT_EQ(step.direction, c.expected.direction);
  }
}

TEST(CandidateWheel, TrackpadDistanceAccumulatesUntilAPauseOrTurn) {
  CandidateWheel wheel;
  auto scroll = [&](double delta, double time) {
    return wheel.accumulate({0, delta, true, false, time, kModifierOption}, false).direction;
  };
  EXPECT_EQ(scroll(8, 1.0), 0);
  EXPECT_EQ(scroll(8, 1.1), 0);
  EXPECT_EQ(scroll(8, 1.2), 1);  // 24: one step, 4 left over
  EXPECT_DOUBLE_EQ(wheel.remainder_, 4);
  EXPECT_EQ(scroll(15, 1.3), 0);   // 19
  // Had the 19 been kept, the sum of 34 would have given a step.
  EXPECT_EQ(scroll(15, 2.0), 0);   // after a pause: 15 alone
  EXPECT_EQ(scroll(-10, 2.1), 0);  // a turn starts over at −10
  // Exactly −20 is already a step. Had the turn kept the earlier 15, the sum would be −5 here.
  EXPECT_EQ(scroll(-10, 2.2), -1);
  EXPECT_EQ(scroll(19, 1.0), 0);  // a clock that runs backwards starts over
  EXPECT_DOUBLE_EQ(wheel.remainder_, 19);
}

TEST(CandidateWheel, FontSizeSteps) {
  struct Case {
    double current;
    int direction;
    // A step is half a point, held between 3 and 200: 199.8 + 0.5 is cut to 200 and 3.2 − 0.5
    // raised to 3. The result keeps two decimals, so 10.833 becomes 10.83.
    double expected;
  } cases[] = {{20, 1, 20.5}, {20, -1, 19.5},  {3, -1, 3},        {3.2, -1, 3},
               {200, 1, 200}, {199.8, 1, 200}, {10.333, 1, 10.83}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(SteppedCandidateFontSize(c.current, c.direction), c.expected) << c.current;
  }
}

}  // namespace
}  // namespace tolvane::frontend
