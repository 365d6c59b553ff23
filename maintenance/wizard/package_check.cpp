#include "maintenance/wizard/package_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "maintenance/tool/bundle_manifest.h"
#include "maintenance/tool/transaction.h"
#include "maintenance/wizard/tool_runner.h"
#include "platform/random_uuid.h"

namespace tolvane::maintenance::wizard {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kMountPrefix = "tolvane-";

fs::path temporaryFolder() {
  std::error_code error;
  fs::path folder = fs::canonical(fs::temp_directory_path(error), error);
  return error ? fs::path("/tmp") : folder;
}

std::string lowerExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// Unpacks the image into a new private folder; the folder on success, else fills `error`.
std::string unpack(const std::string& image, std::string& error) {
  const fs::path folder =
      temporaryFolder() / (std::string(kMountPrefix) + platform::RandomUuidString());
  if (mkdir(folder.c_str(), 0700) != 0) {
    error = std::strerror(errno);
    return {};
  }
  error = TaskOutput(
      {"unsquashfs", "-no-progress", "-quiet", "-d", (folder / "image").string(), image});
  if (!error.empty()) {
    ReleaseMount(folder.string());
    return {};
  }
  return folder.string();
}

// The first installer application at the image's top level (by name) serving `kind`.
std::string findInstaller(const std::string& mount, const std::string& kind) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::path(mount) / "image", error))
    entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    if (entry.extension() == ".app" && !fs::is_symlink(entry) &&
        PayloadComponent(entry.string()) == kind) {
      return entry.string();
    }
  }
  return {};
}

}  // namespace

std::string PayloadComponent(const std::string& bundle) {
  try {
    const Json description = ReadPlist(bundle + "/Contents/Resources/Payload/Package.plist");
    const Json component =
        description.is_object() ? description.value("component", Json()) : Json();
    return component.is_string() ? component.get<std::string>() : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

PackageCheck CheckPackage(const std::string& path, const std::string& kind,
                          const std::string& productName) {
  PackageCheck check;
  std::string candidate;
  if (lowerExtension(path) == ".squashfs") {
    check.mount = unpack(path, check.error);
    if (check.mount.empty())
      return check;
    candidate = findInstaller(check.mount, kind);
  } else if (PayloadComponent(path) == kind) {
    candidate = path;
  }
  if (candidate.empty())
    check.error = "请选择" + productName + "的安装包。";
  if (check.error.empty()) {
    try {
      VerifyBundleManifest(candidate);
      check.source = candidate;
      return check;
    } catch (const std::exception& failure) {
      check.error = failure.what();
    }
  }
  ReleaseMount(check.mount);
  check.mount.clear();
  return check;
}

void ReleaseMount(const std::string& folder) {
  if (folder.empty())
    return;
  const fs::path path(folder);
  if (path.parent_path() != temporaryFolder() ||
      !path.filename().string().starts_with(kMountPrefix)) {
    return;
  }
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

}  // namespace tolvane::maintenance::wizard
