#include "settings_window_fixture.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>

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
struct PrivateHome {
  PrivateHome() {
    std::string pattern = (fs::temp_directory_path() / "settings-home-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
    ::setenv("HOME", path.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (path / ".config").c_str(), 1);
  }
  ~PrivateHome() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};
const PrivateHome kPrivateHome;

}  // namespace

DataRoot::DataRoot() {
  std::string pattern = (fs::temp_directory_path() / "settings-window-XXXXXX").string();
  path_ = ::mkdtemp(pattern.data());
  for (const char* name : {"桐码单字", "桐整句"}) {
    fs::create_directories(path_ / "码表" / name);
    std::ofstream(path_ / "码表" / name / (std::string(name) + ".txt")) << "a 工 9\nb 了 9\n";
  }
  fs::create_directories(path_ / "Models");
  std::ofstream(path_ / "Models" / "model.bin") << "NRSKNM01";
}

DataRoot::~DataRoot() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::unique_ptr<catalog::TolvaneSchemaCatalog> DataRoot::makeCatalog() const {
  return std::make_unique<catalog::TolvaneSchemaCatalog>(
      path_ / "码表", path_ / "Models" / "model.bin", config(), false);
}

std::string DataRoot::configBytes() const {
  std::string bytes;
  for (const auto& entry : fs::recursive_directory_iterator(path_)) {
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
