/*
 * Runs the notice in a real GTK window on a private X server, and checks its timing and its place.
 * The first test lets two one-shot timers replace the message and sample the state while the main
 * loop runs. The second compares the reported frame with the work area and with the window itself.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>

#include "display_fixture.h"
#include "frontend/notice/input_notice.h"
#include "platform/main_loop.h"
#include "platform/timer.h"

namespace tolvane::frontend {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One private X server for the whole program: GTK opens its display only once.
class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { display_ = std::make_unique<testing::PrivateDisplay>(); }
  void TearDown() override { display_.reset(); }

 private:
  std::unique_ptr<testing::PrivateDisplay> display_;
};

// Registered while globals are initialised, before the tests run. GoogleTest owns the environment
// and deletes it.
[[maybe_unused]] ::testing::Environment* const kDisplay =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// The notice's own window among this program's windows.
Gtk::Window* NoticeWindow() {
  // Toplevels are listed whether shown or hidden, so the notice's window is found after it hides
  // too.
  for (Gtk::Window* window : Gtk::Window::list_toplevels())
    if (window->get_window_type() == Gtk::WINDOW_POPUP)
      return window;
  return nullptr;
}

platform::ScreenRect WorkArea() {
  Gdk::Rectangle area;
  Gdk::Display::get_default()->get_monitor(0)->get_workarea(area);
  return {area.get_x(), area.get_y(), area.get_width(), area.get_height()};
}

TEST(InputNoticeWindow, NewerMessageReplacesTheOlderAndHidesOnItsOwnTime) {
  constexpr auto kDuration = 600ms;
  TLInputNotice notice(kDuration);
  notice.showMessage("第一条");
  const auto first = Clock::now();
  ASSERT_TRUE(notice.visible());

  // With 600 ms the replacement comes at 300, the older message would hide at 600, the probe looks
  // at 750 and the newer one hides at 900. The probe thus falls between the two ends.
  Clock::time_point second;
  bool visibleWhenFirstWouldHide = false;
  std::string textWhenFirstWouldHide;
  auto replace = platform::Timer::OneShot(kDuration / 2, [&] {
    notice.showMessage("第二条");
    second = Clock::now();
  });
  auto probe = platform::Timer::OneShot(kDuration + kDuration / 4, [&] {
    visibleWhenFirstWouldHide = notice.visible();
    textWhenFirstWouldHide = notice.visibleText();
  });
  // The default time point means that no replacement has happened yet; without that test, a notice
  // that hid too early would end the wait.
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] { return second != Clock::time_point() && !notice.visible(); }, 10s));
  const auto hidden = Clock::now();

  EXPECT_TRUE(visibleWhenFirstWouldHide);
  EXPECT_EQ(textWhenFirstWouldHide, "第二条");
  // Only lower bounds, less 20 ms for timer precision, so a slow machine that hides late still
  // passes: at least 580 ms after the second message and 880 after the first.
  EXPECT_GE(hidden - second, kDuration - 20ms);
  EXPECT_GE(hidden - first, kDuration + kDuration / 2 - 20ms);
  Gtk::Window* window = NoticeWindow();
  // Hiding keeps the window; it is not destroyed.
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->get_visible());
}

TEST(InputNoticeWindow, StandsCentredAboveTheBottomWithoutTakingFocus) {
  TLInputNotice notice;
  notice.showMessage("短");
  const auto shortFrame = notice.frame();
  notice.showMessage("这是一条很长很长的提示，窗口随之变宽");
  const auto longFrame = notice.frame();
  // Both frames are optional and are dereferenced below.
  ASSERT_TRUE(shortFrame && longFrame);
  EXPECT_GT(longFrame->width, shortFrame->width);

  const platform::ScreenRect area = WorkArea();
  for (const auto& frame : {*shortFrame, *longFrame}) {
    // Positions are whole numbers: a window 125 wide in an area of 1280 can at best be half a
    // point off centre.
    EXPECT_NEAR(frame.x + frame.width / 2.0, area.x + area.width / 2.0, 1.0);
    EXPECT_EQ(frame.y + frame.height, area.y + area.height - kInputNoticeBottomDistance);
  }

  Gtk::Window* window = NoticeWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->get_visible());
  EXPECT_FALSE(window->get_accept_focus());
  int x = 0;
  int y = 0;
  window->get_position(x, y);
  // The window has to stand at the frame of the latest message, not the first.
  EXPECT_EQ(x, longFrame->x);
  EXPECT_EQ(y, longFrame->y);
}

}  // namespace
}  // namespace tolvane::frontend
