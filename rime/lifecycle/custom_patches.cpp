/*
 * Screens the patch files in the user folder in one pass, then moves the outdated ones away in a
 * second. The first pass throws at the first bad patch, so no file has been moved when it fails.
 * Each migration writes the backup before it removes the patch.
 */
#include "rime/lifecycle/custom_patches.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/table/settings/atomic_file_write.h"
#include "platform/text/utf8.h"
#include "rime/rime_text.h"

namespace tolvane::rime {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 3> kLegacyPatchFiles = {
    "tung.custom.yaml", "tungci.custom.yaml", "pinyin_simp.custom.yaml"};

bool LoadsAsYaml(RimeApi* api, const std::string& text) {
  RimeConfig config{};
  bool loaded = api->config_load_string(&config, text.c_str());
  // Closing depends on the pointer, not on the load result, so a config allocated by a failed load
  // is released too.
  if (config.ptr)
    api->config_close(&config);
  return loaded;
}

void MigrateLegacyPatch(const fs::path& patch) {
  fs::path backup = patch;
  backup += ".mac-legacy-backup";
  // A backup with the same text is accepted, so a run that stopped before the removal can be
  // repeated.
  if (fs::exists(fs::symlink_status(backup))) {
    auto existing = ReadBoundedFile(backup, kCustomPatchLimit);
    if (!existing || *existing != kLegacyPatchText) {
      throw std::runtime_error("旧补丁备份已存在且内容不同，未覆盖；请检查后重新部署。");
    }
  } else if (!core::WriteFileAtomically(backup, kLegacyPatchText)) {
    throw std::runtime_error("旧补丁迁移期间文件变化或无法移除，备份已保留，请重新部署。");
  }
  // The patch is read again because it may have been edited since the scan; only the exact legacy
  // text is removed.
  auto again = ReadBoundedFile(patch, kCustomPatchLimit);
  std::error_code error;
  if (!again || *again != kLegacyPatchText || !fs::remove(patch, error)) {
    throw std::runtime_error("旧补丁迁移期间文件变化或无法移除，备份已保留，请重新部署。");
  }
}

}  // namespace

void CheckCustomPatches(RimeApi* api, const fs::path& user) {
  std::vector<fs::path> legacy;
  for (const auto& entry : fs::directory_iterator(user)) {
    std::string name = entry.path().filename();
    if (!EndsWith(name, ".custom.yaml"))
      continue;
    auto bytes = ReadBoundedFile(entry.path(), kCustomPatchLimit);
    if (!bytes)
      throw std::runtime_error("Rime 自定义补丁无法读取或超过 1 MiB，原文件已保留。");
    bool isLegacyFile = std::find(kLegacyPatchFiles.begin(), kLegacyPatchFiles.end(), name) !=
                        kLegacyPatchFiles.end();
    if (isLegacyFile && *bytes == kLegacyPatchText) {
      legacy.push_back(entry.path());
      continue;
    }
    // NUL is ruled out before LoadsAsYaml, whose c_str() argument would end at the first one and
    // leave the rest unchecked.
    if (!platform::IsValidUtf8(*bytes) || bytes->find('\0') != std::string::npos ||
        !LoadsAsYaml(api, *bytes)) {
      throw std::runtime_error("自定义补丁 " + name +
                               " 的 YAML 无效，已保留原文件；请修正后重新部署。");
    }
  }
  // Directory iteration has no fixed order; sorting by position in kLegacyPatchFiles makes
  // migrations run alike each time.
  std::sort(legacy.begin(), legacy.end(), [](const fs::path& a, const fs::path& b) {
    return std::find(kLegacyPatchFiles.begin(), kLegacyPatchFiles.end(), a.filename().string()) <
           std::find(kLegacyPatchFiles.begin(), kLegacyPatchFiles.end(), b.filename().string());
  });
  for (const auto& patch : legacy)
    MigrateLegacyPatch(patch);
}

}  // namespace tolvane::rime
