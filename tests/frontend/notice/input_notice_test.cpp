#include "frontend/notice/input_notice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace tolvane::frontend {
namespace {

TEST(InputNoticeFrame, CentresTheTextAboveTheBottomOfTheWorkArea) {
  struct Case {
    platform::ScreenRect workArea;
    int width, height;
    platform::ScreenRect frame;
  };
  const Case cases[] = {
      {{0, 0, 1280, 800}, 100, 20, {1280 / 2 - 62, 800 - 56 - 36, 124, 36}},
      // A longer text widens the window about the same centre.
      {{0, 0, 1280, 800}, 600, 20, {1280 / 2 - 312, 800 - 56 - 36, 624, 36}},
      // A work area that does not start at the origin (a panel on top, a second screen).
      {{1920, 30, 1000, 600}, 76, 24, {1920 + 500 - 50, 30 + 600 - 56 - 40, 100, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(TLInputNoticeFrame(c.workArea, c.width, c.height), c.frame);
  }
}

TEST(InputNotice, DropsTheMessageWithoutADisplay) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  TLInputNotice notice;
  notice.showMessage("未上屏的内容请重输");
  EXPECT_FALSE(notice.visible());
  EXPECT_EQ(notice.visibleText(), "");
}

}  // namespace
}  // namespace tolvane::frontend
