#include "settings_fixture.h"

#include <stdlib.h>

#include <fstream>

namespace tolvane::catalog::testing {

namespace fs = std::filesystem;

namespace {

// These tests run without a session bus unless they start a private one of their own: the
// catalog must work without one, and must never post to the desktop session of whoever runs
// the tests.
const bool kNoSessionBus = [] {
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("XDG_RUNTIME_DIR");
  return true;
}();

}  // namespace

SettingsRoot::SettingsRoot() {
  for (const char* name : {"桐码单字", "桐整句"}) {
    fs::create_directories(path() / "码表" / name);
    std::ofstream(path() / "码表" / name / (std::string(name) + ".txt")) << "a 工 9\nb 了 9\n";
  }
  fs::create_directories(model().parent_path());
  std::ofstream(model()) << "NRSKNM01";
}

void SettingsRoot::writeConfig(std::string_view text) const {
  std::ofstream(config(), std::ios::binary | std::ios::trunc) << text;
}

void SettingsRoot::writeTrailer(const nlohmann::json& trailer) const {
  writeConfig("# Tolvane.macOS " + trailer.dump() + "\n");
}

std::unique_ptr<TolvaneSchemaCatalog> SettingsRoot::make(bool service,
                                                         CatalogServices services) const {
  return std::make_unique<TolvaneSchemaCatalog>(path() / "码表", model(), config(), service,
                                                std::move(services));
}

SettingsNotices::SettingsNotices(const TolvaneSchemaCatalog& catalog)
    : token_(platform::NotificationCenter::Default().AddObserver(
          kSettingsChangedNotification, &catalog,
          [count = count_](const platform::Notification&) { ++*count; })) {}

}  // namespace tolvane::catalog::testing
