/*
 * Slides the candidate panel from an old frame to its new one, and checks both the step arithmetic
 * and the object that drives it. FrameTransition turns a clock reading into an eased frame;
 * TLCandidateMotion samples it on ticks and passes the result to the panel. The fakes replace
 * panel, ticker and clock, so time moves only when a test changes now_. The caller sets the target
 * frame on the panel first and then calls presentFrom with the old frame.
 */
#include "frontend/candidates/candidate_motion.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "frontend/candidates/frame_transition.h"

namespace tolvane {
namespace {

using tsf::FrameRect;
using tsf::FrameTransition;

TEST(FrameTransition, StepsEaseInAndOutAndEndOnTheTarget) {
  // The counts fit 0.3 steps per millisecond with fractions rounded up: 85 gives 25.5 and so 26,
  // 200 gives 60, and 1 gives 0.3 and so 1.
  EXPECT_EQ(tsf::transitionFrames(85), 26u);
  EXPECT_EQ(tsf::transitionFrames(200), 60u);
  EXPECT_EQ(tsf::transitionFrames(1), 1u);
  FrameTransition idle;
  EXPECT_EQ(idle.frames_, 6u);
  EXPECT_EQ(idle.duration_, 200u);
  EXPECT_FALSE(idle.active_);

  FrameTransition t;
  t.start({0, 0, 100, 50}, {260, -130, 100, 50}, 1000, 85);
  ASSERT_TRUE(t.active_);
  // After 10 ms, 10 * 26 / 85 = 3.06 selects step 3. The expected values fit the curve 3t² - 2t³:
  // t = 3/26 gives 0.0369, so x is 260 * 0.0369 = 9.6, rounded to 10, and y is -4.8, rounded to
  // -5.
  struct Step {
    std::uint64_t now;
    FrameRect expected;
    bool active;
  } steps[] = {
      {900, {0, 0, 100, 50}, true},       // a clock that reads earlier counts as the start
      {1010, {10, -5, 100, 50}, true},    // step 3 of 26
      {1020, {35, -18, 100, 50}, true},   // step 6
      {1043, {130, -65, 100, 50}, true},  // step 13: half way
      {1080, {256, -128, 100, 50}, true}, {1085, {260, -130, 100, 50}, false},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(t.Sample(s.now), s.expected) << s.now;
    EXPECT_EQ(t.active_, s.active) << s.now;
  }
}

TEST(FrameTransition, TimerSamplesVisitFewPositionsAndFarFramesMeet) {
  FrameTransition t;
  t.start({0, 0, 10, 10}, {1000, 0, 10, 10}, 0, 85);
  std::vector<std::int32_t> xs;
  // Samples fall at 0, 10, ... 90 ms. The one at 80 is still inside the 85 ms and the one at 90
  // ends the slide, which makes ten.
  for (std::uint64_t now = 0; t.active_; now += 10)
    xs.push_back(t.Sample(now).x);
  EXPECT_EQ(xs.size(), 10u);
  EXPECT_EQ(xs.back(), 1000);
  EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));

  // Frames at opposite ends of the coordinate range still slide towards each other.
  FrameTransition far;
  // The distance of 4,000,000,000 does not fit a signed 32-bit number, so the step has to be
  // computed in a wider type. At 43 ms the slide is at step 13 of 26, half way, which is 0.
  far.start({-2000000000, 0, 1, 1}, {2000000000, 0, 1, 1}, 0, 85);
  EXPECT_EQ(far.Sample(43).x, 0);

  FrameTransition instant;
  // A duration of 0 never becomes active, and sampling it gives the target at once.
  instant.start({0, 0, 1, 1}, {5, 5, 1, 1}, 0, 0);
  EXPECT_FALSE(instant.active_);
  EXPECT_EQ(instant.Sample(0), (FrameRect{5, 5, 1, 1}));
}

class FakePanel : public CandidateMotionPanel {
 public:
  PointRect frame() const override { return frame_; }
  double backingScale() const override { return scale_; }
  bool isVisible() const override { return visible_; }
  // Records the frames the motion sets. Tests assign frame_ directly to act as the caller's
  // layout, which leaves no entry in frames_.
  void setFrame(const PointRect& frame) override {
    frame_ = frame;
    frames_.push_back(frame);
  }
  void displayIfNeeded() override { ++displays_; }
  bool contentFollowsFrame() const override { return followsFrame_; }
  void freezeContent() override { ++freezes_; }
  void refreshContent(bool frozen) override { refreshedFrozen_.push_back(frozen); }
  void thawContent() override { ++thaws_; }

  PointRect frame_;
  double scale_ = 1;
  bool visible_ = true;
  bool followsFrame_ = true;
  std::vector<PointRect> frames_;
  std::vector<bool> refreshedFrozen_;
  int displays_ = 0, freezes_ = 0, thaws_ = 0;
};

// Kept outside the ticker because the ticker itself is moved into the motion; the fixture still
// needs to fire it and see whether it runs.
struct TickerState {
  std::function<void()> tick;
  bool running = false;
  int starts = 0;
};

class FakeTicker : public CandidateMotionTicker {
 public:
  explicit FakeTicker(TickerState& state) : state_(state) {}
  void start(std::function<void()> tick) override {
    state_.tick = std::move(tick);
    state_.running = true;
    ++state_.starts;
  }
  // Leaves the stored function in place, since the motion may stop the ticker from inside that
  // very function.
  void stop() override { state_.running = false; }

 private:
  TickerState& state_;
};

class MotionTest : public ::testing::Test {
 protected:
  MotionTest() {
    panel_->frame_ = kTarget;
    panel_->scale_ = 2;
  }

  std::unique_ptr<TLCandidateMotion> makeMotion() {
    // The lambdas read the fixture when called, so a later change to now_ or reduceMotion_ reaches
    // a motion that already exists.
    CandidateMotionServices services{
        .uptimeMs = [this] { return now_; },
        .reduceMotion = [this] { return reduceMotion_; },
        .ticker = std::make_unique<FakeTicker>(ticker_),
    };
    return std::make_unique<TLCandidateMotion>(panel_, std::move(services));
  }

  // Fires the ticker as the main loop would, 10 ms apart, while it runs.
  int runTicks() {
    int ticks = 0;
    // The limit of 100 keeps a motion that never stops from hanging the test.
    while (ticker_.running && ticks < 100) {
      now_ += 10;
      ticker_.tick();
      ++ticks;
    }
    return ticks;
  }

  static constexpr PointRect kFrom{100, 300, 100, 50};
  static constexpr PointRect kTarget{200, 300, 100, 50};
  std::shared_ptr<FakePanel> panel_ = std::make_shared<FakePanel>();
  TickerState ticker_;
  std::uint64_t now_ = 5000;
  bool reduceMotion_ = false;
};

TEST_F(MotionTest, SlidesToTheTargetAndStops) {
  auto motion = makeMotion();
  motion->presentFrom(kFrom, true, 85);
  ASSERT_TRUE(motion->isRunning());
  ASSERT_EQ(panel_->frames_.size(), 1u);
  EXPECT_EQ(panel_->frames_[0], kFrom);  // the first step is drawn at once, from the start

  // Ticks come at 10 to 90 ms and the ninth is the first past 85. With the step drawn at once,
  // that makes the ten displays counted below.
  EXPECT_EQ(runTicks(), 9);
  EXPECT_FALSE(motion->isRunning());
  EXPECT_FALSE(ticker_.running);
  EXPECT_EQ(panel_->frames_.back(), kTarget);
  for (std::size_t i = 1; i < panel_->frames_.size(); ++i)
    EXPECT_GE(panel_->frames_[i].x, panel_->frames_[i - 1].x);
  EXPECT_EQ(panel_->displays_, 10);
  EXPECT_EQ(panel_->freezes_, 0);  // candidate views draw into the frame they are given
}

TEST_F(MotionTest, SameTargetKeepsTheRunningSlideAndANewOneRestarts) {
  auto motion = makeMotion();
  motion->presentFrom(kFrom, true, 85);
  now_ += 30;
  ticker_.tick();
  panel_->frame_ = kTarget;  // the refresh put the panel on the same target again
  // The target is unchanged, so the new start {0, 0} is ignored: the slide keeps its start time of
  // 5000 and its first frame, and the ticker is not started again.
  motion->presentFrom({0, 0, 100, 50}, true, 85);
  EXPECT_EQ(motion->transition().started_, 5000u);
  EXPECT_EQ(motion->transition().from_, tsf::frameRectFromPoints(kFrom, 2));
  EXPECT_EQ(ticker_.starts, 1);

  PointRect next{400, 300, 100, 50};
  // The old frame has to be read before the new target overwrites it.
  PointRect from = panel_->frame_;
  panel_->frame_ = next;
  motion->presentFrom(from, true, 85);
  EXPECT_EQ(motion->transition().started_, now_);
  EXPECT_EQ(motion->transition().from_, tsf::frameRectFromPoints(from, 2));
  EXPECT_EQ(motion->transition().to_, tsf::frameRectFromPoints(next, 2));
  runTicks();
  EXPECT_EQ(panel_->frames_.back(), next);
}

TEST_F(MotionTest, NoSlideWhenDisabledReducedOrUnmoved) {
  struct Case {
    const char* name;
    PointRect from;
    bool enabled;
    std::uint32_t duration;
    bool reduce;
  } cases[] = {
      {"disabled", kFrom, false, 85, false},
      {"duration 0", kFrom, true, 0, false},
      {"reduce motion", kFrom, true, 85, true},
      {"from equals the target", kTarget, true, 85, false},
  };
  for (const Case& c : cases) {
    auto motion = makeMotion();
    panel_->frame_ = {400, 300, 100, 50};
    motion->presentFrom({0, 0, 100, 50}, true, 85);  // a slide to another target is running
    ASSERT_TRUE(ticker_.running) << c.name;
    // Forgets the frames of the first slide, so any frame set by the next call would show up.
    panel_->frames_.clear();
    reduceMotion_ = c.reduce;
    panel_->frame_ = kTarget;
    motion->presentFrom(c.from, c.enabled, c.duration);
    EXPECT_FALSE(motion->isRunning()) << c.name;
    EXPECT_FALSE(ticker_.running) << c.name;
    EXPECT_TRUE(panel_->frames_.empty()) << c.name;  // the panel keeps the caller's frame
    EXPECT_EQ(panel_->frame_, kTarget) << c.name;
    // The fixture is shared by the cases, and the first slide of the next one could not run with
    // motion still reduced.
    reduceMotion_ = false;
  }
}

TEST_F(MotionTest, OtherContentIsFrozenAndGivenBack) {
  panel_->followsFrame_ = false;
  auto motion = makeMotion();
  motion->presentFrom(kFrom, true, 85);
  EXPECT_EQ(panel_->freezes_, 1);
  now_ += 10;
  ticker_.tick();
  // One refresh belongs to the step drawn at once and one to the tick, both while the content is
  // frozen.
  EXPECT_EQ(panel_->refreshedFrozen_, (std::vector<bool>{true, true}));

  motion->prepareLayout();  // a new layout needs the content back
  EXPECT_EQ(panel_->thaws_, 1);
  // The content was already given back, so a second call must not thaw it again.
  motion->prepareLayout();
  EXPECT_EQ(panel_->thaws_, 1);
}

TEST_F(MotionTest, HidingOrLosingThePanelStopsAtTheNextStep) {
  panel_->followsFrame_ = false;
  auto motion = makeMotion();
  motion->presentFrom(kFrom, true, 85);
  panel_->visible_ = false;
  std::size_t drawn = panel_->frames_.size();
  // The first tick after hiding ends the slide: no further frame is set, and the frozen content is
  // given back.
  EXPECT_EQ(runTicks(), 1);
  EXPECT_EQ(panel_->frames_.size(), drawn);
  EXPECT_EQ(panel_->thaws_, 1);

  panel_->visible_ = true;
  panel_->frame_ = kTarget;
  motion->presentFrom(kFrom, true, 85);
  ASSERT_TRUE(ticker_.running);
  // The motion must not own the panel. If it did, the panel would live on and the slide would run
  // its nine ticks instead of ending at the first.
  panel_.reset();
  EXPECT_EQ(runTicks(), 1);
  EXPECT_FALSE(motion->isRunning());
}

TEST_F(MotionTest, AThinFrameIsDrawnOnePixelHigh) {
  panel_->scale_ = 1;
  panel_->frame_ = {0, 99, 50, 1};
  auto motion = makeMotion();
  // The height grows from 0 to 1 while y goes from 100 to 99. At step 3 both have moved by about
  // 0.04, so rounding leaves height 0, which is raised to 1 for drawing.
  motion->presentFrom({0, 100, 50, 0}, true, 85);
  now_ += 10;  // step 3 of 26: the eased height still rounds to 0, its top to y = 100
  ticker_.tick();
  EXPECT_EQ(panel_->frames_.back(), (PointRect{0, 100, 50, 1}));
}

}  // namespace
}  // namespace tolvane
