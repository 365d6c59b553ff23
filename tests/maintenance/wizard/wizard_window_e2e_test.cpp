// The wizard's window on a private X server, driven from the keyboard through an install and a
// clean with the real maintenance tool; and the program's preview rendering.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "maintenance/wizard/wizard_window.h"
#include "maintenance_fixture.h"
#include "platform/main_loop.h"
#include "tests/frontend/notice/display_fixture.h"
#include "tests/support/home_folders.h"
#include "wizard_fixture.h"

namespace tolvane::maintenance::wizard::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void Keys(const std::string& keys) {
  ASSERT_EQ(std::system(("xdotool key --delay 40 " + keys).c_str()), 0);
}

class WizardWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gtk::Main::init_gtkmm_internals();
    maintenance::test::MakeInstaller(installer_, "base", "1.0");
    home_.handOver();
  }

  std::unique_ptr<WizardWindow> open() {
    Installer::Options options;
    options.embeddedSource = installer_;
    auto window =
        std::make_unique<WizardWindow>(options, MakeProcessToolRunner(RealToolOn(home_.path())));
    window->show();
    window->installer().refresh();
    EXPECT_TRUE(platform::RunMainLoopUntil([&] { return window->get_mapped(); }, 20s));
    // No window manager runs on the private server: give the window the keyboard by hand.
    window->get_window()->focus(GDK_CURRENT_TIME);
    EXPECT_TRUE(platform::RunMainLoopUntil([&] { return window->has_toplevel_focus(); }, 20s));
    return window;
  }

  // Waits for `page` with no run in progress and the widgets drawn, then keeps a shot of it.
  void reach(WizardWindow& window, int page, const std::string& shot) {
    ASSERT_TRUE(platform::RunMainLoopUntil(
        [&] { return !window.installer().busy() && window.installer().page() == page; }, 60s))
        << "on page " << window.installer().page() << ": " << window.installer().error();
    // The page's widgets are rebuilt from an idle callback: let it run, then wait for a frame
    // painted after it.
    platform::RunPendingEvents();
    ASSERT_TRUE(paintedOnce(window)) << "page " << page << " was never drawn";
    frontend::testing::SaveShot(GTK_WIDGET(window.gobj()), shot);
  }

  static bool paintedOnce(WizardWindow& window) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    bool painted = false;
    const gulong handler = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    window.queue_draw();
    const bool drawn = platform::RunMainLoopUntil([&] { return painted; }, 20s);
    g_signal_handler_disconnect(clock, handler);
    return drawn;
  }

  frontend::testing::PrivateDisplay display_;
  maintenance::test::TestHome home_;
  std::string installer_ = home_ / "Installer.app";
};

TEST_F(WizardWindowTest, InstallsAndCleansFromTheKeyboard) {
  const std::string program = home_ / test_support::HomeRelative().program;
  {
    auto window = open();
    EXPECT_EQ(window->get_title(), "栖桐输入法安装与维护");
    reach(*window, 1, "01-choose-action");
    Keys("Return");
    reach(*window, 3, "03-location");
    Keys("Return");
    reach(*window, 5, "05-confirm-install");
    Keys("Return");
    reach(*window, 12, "12-installed");
    EXPECT_TRUE(window->installer().success()) << window->installer().detail();
    EXPECT_TRUE(fs::exists(program + "/Contents/Info.plist"));
    Keys("Return");
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !window->get_visible(); }, 20s));
  }
  auto window = open();
  reach(*window, 1, "01-choose-action-installed");
  Keys("Down Down");  // install -> uninstall -> clean
  reach(*window, 1, "01-clean-chosen");
  Keys("Return");
  reach(*window, 6, "06-scope");
  Keys("Down");  // the whole machine -> the current user
  Keys("Return");
  reach(*window, 7, "07-scan");
  Keys("Return");
  reach(*window, 8, "08-user-files");
  Keys("Return");
  reach(*window, 9, "09-confirm-clean");
  Keys("Return");
  reach(*window, 12, "12-cleaned");
  EXPECT_EQ(window->installer().outcome(), "6 / 6　清理已完成");
  EXPECT_FALSE(fs::exists(program));
}

TEST(InstallerProgramTest, RendersThePreview) {
  frontend::testing::PrivateDisplay display;
  maintenance::test::TestHome home;
  const std::string png = home / "preview.png";
  struct Case {
    std::string arguments;
    int status;
  };
  for (const Case& c : {Case{"--render-preview " + png, 0}, Case{"--render-preview", 64},
                        Case{"--render-preview " + png + " extra", 64},
                        Case{"--render-preview " + home.path() + "/missing/p.png", 1}}) {
    const int status =
        std::system((std::string(TOLVANE_INSTALLER_PROGRAM) + " " + c.arguments).c_str());
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.arguments;
  }
  std::ifstream file(png, std::ios::binary);
  char signature[8] = {};
  file.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  EXPECT_GT(fs::file_size(png), 4000u) << "a drawn page, not an empty picture";
}

}  // namespace
}  // namespace tolvane::maintenance::wizard::test
