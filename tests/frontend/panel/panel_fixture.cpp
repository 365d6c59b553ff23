#include "panel_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "fonts/resolution/font_resolution.h"

namespace tolvane::frontend::testing {
namespace {

// Keeps every test of the folder away from the real home folder: the data root is a temporary
// folder, removed when the program ends.
class PanelEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/tolvane-panel-XXXXXX";
    root_ = ::mkdtemp(pattern);
    config_ = (root_ / "config.txt").string();
    ::setenv("TOLVANE_TEST_CONFIG", config_.c_str(), 1);
    // GTK would otherwise start a session bus and the accessibility bus, and keep its caches
    // and settings in the home folder.
    const std::string home = (root_ / "home").string();
    std::filesystem::create_directories(home);
    for (const char* name :
         {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
      ::setenv(name, home.c_str(), 1);
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "no-bus").string()).c_str(), 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    fonts::TLConfigureBundledFonts(std::filesystem::path(TOLVANE_BUNDLE_RESOURCES) / "Fonts");
    fonts::ClearFontCaches();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::filesystem::path root_;
  std::string config_;
};

PanelEnvironment* const environment =
    static_cast<PanelEnvironment*>(::testing::AddGlobalTestEnvironment(new PanelEnvironment));

}  // namespace

const std::string& TestConfigPath() {
  return environment->config_;
}

CandidateScreen TestScreen(double scale) {
  return {1, pointRectFromTopLeft(0, 0, 1000, 800), pointRectFromTopLeft(0, 30, 1000, 770), scale};
}

}  // namespace tolvane::frontend::testing
