// Another input-method process of the same data root, for the settings tests. Run on the session
// bus of DBUS_SESSION_BUS_ADDRESS with a data root (holding "码表" and "config.txt"), it builds a
// catalog and:
//   commit <key> <json>   prints "ready", waits for a line on standard input, commits
//                         {key: json} as the settings window does, waits until it has also
//                         heard another process's settings notice (which makes it read the
//                         settings again), and prints one JSON line {"committed", "error",
//                         "heard", "options"}; exits 0.
//   die <step> <key> <json>  commits {key: json} and is killed by SIGKILL just after the
//                         publication step <step> ("journal", a file name or "done").

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "catalog/profile/profile_files.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "platform/distributed_notification_center.h"
#include "platform/main_loop.h"

using namespace tolvane;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<catalog::TolvaneSchemaCatalog> MakeCatalog(const fs::path& root) {
  return std::make_unique<catalog::TolvaneSchemaCatalog>(
      root / "码表", root / "Models" / "model.bin", root / "config.txt", false);
}

int Commit(const fs::path& root, const std::string& key, const nlohmann::json& value) {
  const std::string object = (root / "config.txt").string();
  auto& bus = platform::DistributedNotificationCenter::Default();
  if (!bus.IsAvailable()) {
    std::fprintf(stderr, "%s\n", bus.UnavailableReason().c_str());
    return 2;
  }
  auto catalog = MakeCatalog(root);
  int heard = 0;
  // A controller's answer to another process's commit: read the settings again.
  auto token = bus.AddObserver(catalog::kSettingsChangedDistributed, object,
                               [&](const platform::DistributedNotification&) {
                                 ++heard;
                                 catalog->reloadPreferences();
                               });
  std::cout << "ready" << std::endl;
  std::string go;
  std::getline(std::cin, go);

  bool done = false;
  bool committed = false;
  std::string failure;
  catalog->commitChangesAsync({{key, value}}, std::nullopt,
                              [&](bool success, std::optional<platform::Error> error) {
                                done = true;
                                committed = success;
                                failure = error ? error->message : "";
                              });
  platform::RunMainLoopUntil([&] { return done && heard > 0; }, 20s);
  const nlohmann::json report = {{"committed", committed},
                                 {"error", failure},
                                 {"heard", heard},
                                 {"options", catalog->inputOptions()}};
  std::cout << report.dump() << std::endl;
  return 0;
}

int Die(const fs::path& root, const std::string& step, const std::string& key,
        const nlohmann::json& value) {
  auto catalog = MakeCatalog(root);
  catalog::TLSetProfilePublishObserver([step](std::string_view done) {
    if (done == step) {
      ::raise(SIGKILL);
    }
  });
  platform::Error error;
  catalog->commitChanges({{key, value}}, &error);
  std::fprintf(stderr, "commit ended without reaching %s: %s\n", step.c_str(),
               error.message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "commit" && argc == 5) {
      return Commit(argv[1], argv[3], nlohmann::json::parse(argv[4]));
    }
    if (mode == "die" && argc == 6) {
      return Die(argv[1], argv[3], argv[4], nlohmann::json::parse(argv[5]));
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 3;
  }
  return 64;
}
