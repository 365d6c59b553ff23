/*
 * Finds the application bundle around the running program and derives the paths inside it.
 * BundlePath prefers the override, which is shared by all threads under overrideMutex, and
 * otherwise works from the link /proc/self/exe. The resources and Info.plist paths build on its
 * result. An empty path means "not found" and is handed on unchanged, so callers test for empty.
 */
#include "platform/bundle.h"

#include <mutex>
#include <string>
#include <system_error>

namespace tolvane::platform {
namespace {

std::mutex overrideMutex;
std::filesystem::path bundleOverride;

}  // namespace

std::filesystem::path ExecutablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

std::filesystem::path ExecutablePathOfProcess(int processId) {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/" + std::to_string(processId) + "/exe", error);
  return error ? std::filesystem::path() : path;
}

std::filesystem::path BundlePathForExecutable(const std::filesystem::path& executable) {
  // For /opt/A.app/Contents/MacOS/tool the two parents are /opt/A.app/Contents/MacOS and
  // /opt/A.app/Contents, which gives /opt/A.app; /usr/bin/tool fails the name test and gives an
  // empty path.
  const auto macos = executable.parent_path();
  const auto contents = macos.parent_path();
  if (macos.filename() != "MacOS" || contents.filename() != "Contents")
    return {};
  return contents.parent_path();
}

std::filesystem::path BundlePath() {
  {
    std::lock_guard lock(overrideMutex);
    if (!bundleOverride.empty())
      return bundleOverride;
  }
  return BundlePathForExecutable(ExecutablePath());
}

std::filesystem::path BundleResourcesPath() {
  const auto bundle = BundlePath();
  return bundle.empty() ? bundle : bundle / "Contents" / "Resources";
}

std::filesystem::path BundleInfoPath() {
  const auto bundle = BundlePath();
  return bundle.empty() ? bundle : bundle / "Contents" / "Info.plist";
}

// An empty path takes the override away again.
void SetBundlePathOverride(const std::filesystem::path& bundle) {
  std::lock_guard lock(overrideMutex);
  bundleOverride = bundle;
}

}  // namespace tolvane::platform
