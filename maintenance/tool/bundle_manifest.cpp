/*
 * Records a bundle by walking its tree on disk and checks it by walking again and comparing the
 * two listings in both directions. Writing and verifying share the same walk, collect, so they
 * agree on what counts as an item. Omitting files edits the stored listing without a new walk.
 * Problems found here are thrown as std::runtime_error with the bundle's path in front.
 */
#include "maintenance/tool/bundle_manifest.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/table/settings/atomic_file_write.h"
#include "core/table/text/regular_file.h"
#include "maintenance/tool/installation.h"
#include "maintenance/tool/path_rules.h"
#include "maintenance/tool/transaction.h"

namespace tolvane::maintenance {
namespace {

using Json = nlohmann::json;

// Far above the manifest of any bundle; a larger file is no manifest of ours.
constexpr std::uint64_t kBundleManifestLimit = std::uint64_t{64} << 20;

[[noreturn]] void refuse(const std::string& bundle, const std::string& what) {
  throw std::runtime_error(bundle + ": " + what);
}

// relative path -> "directory" or {"sha256", "executable"}; the manifest itself is left out.
void collect(const std::string& bundle, const std::string& relative, Json& items) {
  const std::string path = relative.empty() ? bundle : Join(bundle, relative);
  struct stat info {};
  // lstat does not follow a link, so the link itself is seen and refused below.
  if (lstat(path.c_str(), &info) != 0)
    refuse(bundle, "cannot read " + relative);
  if (S_ISLNK(info.st_mode))
    refuse(bundle, "symbolic link not allowed: " + relative);
  if (S_ISREG(info.st_mode)) {
    // A file cannot hold its own digest. A nested bundle's manifest has a longer relative path and
    // is listed like other files.
    if (relative == kBundleManifestPath)
      return;
    items[relative] = {{"sha256", Digest(path)}, {"executable", (info.st_mode & S_IXUSR) != 0}};
    return;
  }
  if (!S_ISDIR(info.st_mode))
    refuse(bundle, "special file not allowed: " + relative);
  // The bundle's root is recorded too, under the empty relative path.
  items[relative] = "directory";
  for (const auto& name : Children(path)) {
    collect(bundle, relative.empty() ? name : relative + "/" + name, items);
  }
}

Json readManifest(const std::string& bundle) {
  NoLinks(bundle);
  const core::RegularFileRead read =
      core::TryReadRegularFile(Join(bundle, kBundleManifestPath), kBundleManifestLimit);
  if (!read)
    refuse(bundle, "no bundle manifest");
  // Without exceptions, bad JSON gives a discarded value, which is no object and so is refused
  // below.
  Json manifest = Json::parse(read.bytes, nullptr, false);
  if (!manifest.is_object() || manifest.value("format", 0) != 1 || !manifest.contains("items") ||
      !manifest["items"].is_object()) {
    refuse(bundle, "invalid manifest");
  }
  return manifest;
}

void writeManifest(const std::string& bundle, const Json& manifest) {
  if (!core::WriteFileAtomically(Join(bundle, kBundleManifestPath), manifest.dump(1) + "\n")) {
    refuse(bundle, "cannot write the manifest");
  }
}

}  // namespace

void WriteBundleManifest(const std::string& bundle) {
  Json items = Json::object();
  collect(bundle, "", items);
  writeManifest(bundle, {{"format", 1}, {"items", items}});
}

void OmitFromBundle(const std::string& bundle, const std::vector<std::string>& relatives) {
  Json manifest = readManifest(bundle);
  Json& items = manifest["items"];
  for (const auto& relative : relatives) {
    // Folders are stored as the string "directory", so is_object lets only files through.
    if (!items.contains(relative) || !items[relative].is_object())
      refuse(bundle, "not a listed file: " + relative);
  }
  // The key is created as null when absent; notes of earlier omissions are kept and added to.
  Json& omitted = manifest["omitted"];
  if (!omitted.is_array())
    omitted = Json::array();
  for (const auto& relative : relatives) {
    Remove(Join(bundle, relative));
    items.erase(relative);
    omitted.push_back(relative);
  }
  writeManifest(bundle, manifest);
}

void VerifyBundleManifest(const std::string& bundle) {
  const Json manifest = readManifest(bundle);
  Json found = Json::object();
  collect(bundle, "", found);
  for (const auto& [relative, expected] : manifest["items"].items()) {
    if (!found.contains(relative))
      refuse(bundle, "file missing: " + relative);
    // The executable bit is compared as well: a file with the right digest that lost it counts as
    // modified.
    if (found[relative] != expected)
      refuse(bundle, "file modified: " + relative);
  }
  for (const auto& [relative, value] : found.items()) {
    if (!manifest["items"].contains(relative))
      refuse(bundle, "file added: " + relative);
  }
}

}  // namespace tolvane::maintenance
