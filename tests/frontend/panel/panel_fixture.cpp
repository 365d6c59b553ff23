#include "panel_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "fonts/resolution/font_resolution.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::frontend::testing {
namespace {

// Keeps every test of the folder away from the real home folder: the data root is a temporary
// folder, removed when the program ends.
class PanelEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<test_support::TemporaryFolder>();
    const std::filesystem::path& root = folder_->path();
    config_ = (root / "config.txt").string();
    ::setenv("TOLVANE_TEST_CONFIG", config_.c_str(), 1);
    // GTK would otherwise start a session bus and the accessibility bus, and keep its caches
    // and settings in the home folder.
    const std::string home = (root / "home").string();
    std::filesystem::create_directories(home);
    for (const char* name :
         {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
      ::setenv(name, home.c_str(), 1);
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "no-bus").string()).c_str(), 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    fonts::TLConfigureBundledFonts(std::filesystem::path(TOLVANE_BUNDLE_RESOURCES) / "Fonts");
    fonts::ClearFontCaches();
  }
  void TearDown() override { folder_.reset(); }
  std::unique_ptr<test_support::TemporaryFolder> folder_;
  std::string config_;
};

PanelEnvironment* const environment =
    static_cast<PanelEnvironment*>(::testing::AddGlobalTestEnvironment(new PanelEnvironment));

}  // namespace

const std::string& TestConfigPath() {
  return environment->config_;
}

CandidateScreen TestScreen(double scale) {
  return {1, {0, 0, 1000, 800}, {0, 30, 1000, 770}, scale};
}

}  // namespace tolvane::frontend::testing
