/*
 * Checks, on a private display, what the help background paints and that the help functions lead
 * to the one manual window. The display is made once for the suite and shared by its tests.
 * Painting is checked on an image in memory, read back pixel by pixel; the window is checked by
 * its address and by counting the toplevels that bear its title.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "display_fixture.h"
#include "frontend/urls/help_preview.h"
#include "frontend/urls/manual_window.h"

namespace tolvane::frontend {
namespace {

// The drawing handler, called as GTK calls it for an exposed area.
struct ExposedBackground : TLHelpBackground {
  using TLHelpBackground::on_draw;
};

class HelpPreviewE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new testing::PrivateDisplay();
    // Registers gtkmm's wrapper types, which its widget classes need when no Gtk::Main object is
    // created.
    Gtk::Main::init_gtkmm_internals();
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }

  static testing::PrivateDisplay* display_;
};
testing::PrivateDisplay* HelpPreviewE2E::display_ = nullptr;

std::uint32_t PixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  std::uint32_t pixel = 0;
  // Rows lie a stride apart, which may be more than the width times four. Read as a native 32-bit
  // value, a pixel has its alpha in the top eight bits, then red, green and blue.
  std::memcpy(&pixel,
              surface->get_data() + static_cast<std::ptrdiff_t>(y) * surface->get_stride() +
                  static_cast<std::ptrdiff_t>(x) * 4,
              sizeof pixel);
  return pixel;
}

int ManualWindowsOpen() {
  int count = 0;
  for (const Gtk::Window* window : Gtk::Window::list_toplevels()) {
    count += window->get_title() == "栖桐输入法说明书" ? 1 : 0;
  }
  return count;
}

TEST_F(HelpPreviewE2E, BackgroundPaintsTheExposedAreaOpaque) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 12, 10);
  auto context = Cairo::Context::create(surface);
  context->set_source_rgba(1, 0, 0, 0.5);  // what was there before
  context->paint();
  surface->flush();
  const std::uint32_t before = PixelAt(surface, 0, 0);
  ASSERT_EQ(before >> 24, 0x80u);
  // Leaves columns 2 to 6 and rows 3 to 6 open to drawing.
  context->rectangle(2, 3, 5, 4);
  context->clip();
  ExposedBackground background;
  background.on_draw(context);
  surface->flush();
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool exposed = x >= 2 && x < 7 && y >= 3 && y < 7;
      // Inside the clip the alpha must be FF although the old pixel was half transparent, so
      // blending over it would fail. Outside, the old pixel must be untouched.
      EXPECT_EQ(PixelAt(surface, x, y), exposed ? 0xFFF5F2ECu : before) << x << "," << y;
    }
  }
}

TEST_F(HelpPreviewE2E, HelpEntryPointsAreTheManual) {
  Gtk::Window& manual = TLManualWindow();
  EXPECT_EQ(&TLHelpPreview(0), &manual);
  EXPECT_EQ(&TLHelpPreview(7), &manual);
  // Hidden first, so that the visibility checked below can only come from TLShowHelp.
  manual.hide();
  TLShowHelp();
  EXPECT_TRUE(manual.get_visible());
  EXPECT_EQ(ManualWindowsOpen(), 1);
  manual.hide();
}

}  // namespace
}  // namespace tolvane::frontend
