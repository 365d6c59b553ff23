/*
 * Works out from the running bundle which component it serves, and lets a maintenance entry run
 * from a copy of itself. ReadBundleRole builds the role that the other functions take.
 * RelaunchFromTemporaryCopy names a folder that RemoveTemporaryCopy, called later in the copy's
 * own process, has to recognise, so the two must agree on kCopyPrefix, temporaryFolder and the
 * UUID.
 */
#include "apps/installer/installer_entry.h"

#include <spawn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <stdexcept>
#include <system_error>

#include "maintenance/tool/installation.h"
#include "maintenance/tool/transaction.h"
#include "maintenance/wizard/package_check.h"
#include "platform/bundle.h"
#include "platform/random_uuid.h"

extern char** environ;

namespace tolvane::installer {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kCopyPrefix = "tolvane-ui-";

// If temp_directory_path fails it gives an empty path, which canonical rejects in turn, so either
// failure ends in "/tmp". Resolving symbolic links gives creation and removal one spelling of the
// folder.
fs::path temporaryFolder() {
  std::error_code error;
  fs::path folder = fs::canonical(fs::temp_directory_path(error), error);
  return error ? fs::path("/tmp") : folder;
}

bool isUuid(const std::string& text) {
  static const std::regex pattern(
      "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
  return std::regex_match(text, pattern);
}

}  // namespace

BundleRole ReadBundleRole() {
  BundleRole role;
  role.bundle = platform::BundlePath();
  if (role.bundle.empty())
    return role;
  role.identifier = maintenance::BundleIdentifier(role.bundle.string());
  const std::string payload = maintenance::wizard::PayloadComponent(role.bundle.string());
  role.embedded = !payload.empty();
  std::string component;
  // An exception here leaves component empty, so the payload's component decides instead.
  try {
    const auto info = maintenance::ReadPlist((role.bundle / "Contents/Info.plist").string());
    if (info.is_object() && info.value("TLComponent", nlohmann::json()).is_string())
      component = info["TLComponent"];
  } catch (const std::exception&) {
  }
  if (component.empty())
    component = payload;
  // A TLComponent that is present wins even when unknown: "extra" beside a "sentence" payload
  // still gives "base".
  role.kind = component == "sentence" ? "sentence" : "base";
  return role;
}

fs::path MaintenanceToolPath(const BundleRole& role) {
  if (!role.bundle.empty())
    return role.bundle / "Contents/Helpers/TolvaneMaintenance";
  return platform::ExecutablePath().parent_path() / "TolvaneMaintenance";
}

bool IsMaintenanceEntry(const BundleRole& role) {
  return role.identifier.starts_with(maintenance::kEntryIdentifierPrefix);
}

void RelaunchFromTemporaryCopy(const BundleRole& role) {
  const fs::path folder =
      temporaryFolder() / (std::string(kCopyPrefix) + platform::RandomUuidString());
  // mkdir fails on an existing name, so a folder is never reused. It stands before the try block
  // because there is nothing to clean up yet.
  if (mkdir(folder.c_str(), 0700) != 0)
    throw std::runtime_error(std::strerror(errno));
  const fs::path copy = folder / role.bundle.filename();
  try {
    fs::copy(role.bundle, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const std::string program = (copy / "Contents/MacOS/TolvaneInstaller").string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--maintenance-session"),
                    nullptr};
    pid_t child = -1;
    // posix_spawn returns its error number, so errno is not consulted. The child is not waited
    // for.
    if (const int failed = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
        failed != 0) {
      throw std::runtime_error(std::strerror(failed));
    }
  } catch (const std::exception&) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    throw;
  }
}

void RemoveTemporaryCopy(const BundleRole& role) {
  if (role.bundle.empty())
    return;
  const fs::path parent = role.bundle.parent_path();
  const std::string name = parent.filename().string();
  // The prefix test must come before substr, which throws when a name is shorter than the 11
  // characters of "tolvane-ui-".
  if (parent.parent_path() != temporaryFolder() || !name.starts_with(kCopyPrefix) ||
      !isUuid(name.substr(kCopyPrefix.size()))) {
    return;
  }
  std::error_code ignored;
  fs::remove_all(role.bundle, ignored);
  // Unlike remove_all, this removes the folder only if it is empty, so anything else inside it
  // stays.
  fs::remove(parent, ignored);
}

}  // namespace tolvane::installer
