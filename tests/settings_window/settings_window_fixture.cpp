#include "settings_window_fixture.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/main_loop.h"

namespace tolvane::settings_window::testing {

namespace fs = std::filesystem;

namespace {

// The catalog must never post to the desktop session of whoever runs the tests.
const bool kNoSessionBus = [] {
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  return true;
}();

// The window keeps its page in the user's configuration folder: a home of the tests' own.
// A process the tests start (and may kill) inherits the home of its starter, which alone owns
// and removes it, so that a killed process leaves no home behind.
constexpr const char* kOwnedHome = "TOLVANE_SETTINGS_TEST_HOME";
struct PrivateHome {
  PrivateHome() {
    const char* inherited = std::getenv(kOwnedHome);
    const char* home = std::getenv("HOME");
    if (inherited != nullptr && home != nullptr && std::string_view(inherited) == home)
      return;
    folder.emplace();
    ::setenv(kOwnedHome, folder->path().c_str(), 1);
    ::setenv("HOME", folder->path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder->path() / ".config").c_str(), 1);
  }
  std::optional<test_support::TemporaryFolder> folder;
};
const PrivateHome kPrivateHome;

}  // namespace

DataRoot::DataRoot() {
  for (const char* name : {"桐码单字", "桐整句"}) {
    fs::create_directories(path() / "码表" / name);
    std::ofstream(path() / "码表" / name / (std::string(name) + ".txt")) << "a 工 9\nb 了 9\n";
  }
  fs::create_directories(path() / "Models");
  std::ofstream(path() / "Models" / "model.bin") << "NRSKNM01";
}

std::unique_ptr<catalog::TolvaneSchemaCatalog> DataRoot::makeCatalog() const {
  return std::make_unique<catalog::TolvaneSchemaCatalog>(
      path() / "码表", path() / "Models" / "model.bin", config(), false);
}

std::string DataRoot::configBytes() const {
  std::string bytes;
  for (const auto& entry : fs::recursive_directory_iterator(path())) {
    if (!entry.is_regular_file() || entry.path().extension() == ".lock")
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    bytes += entry.path().string() + "\n" +
             std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return bytes;
}

bool WaitForSave(const SettingsWindowModel& model) {
  return platform::RunMainLoopUntil([&] { return !model.busy(); }, std::chrono::seconds(10));
}

}  // namespace tolvane::settings_window::testing
