/*
 * Loads the selection keys out of the settings profile and saves an edit without losing one that
 * was stored in the meantime. A save compares the edit with its baseline, creates the folder,
 * takes the lock, reads the profile again, merges and writes. Each step that fails returns nothing
 * and leaves the profile unwritten. Both entry points reach the profile only through the caller's
 * ProfileAccess.
 */
#include "catalog/settings/selection_key_store.h"

#include <system_error>

#include "catalog/settings/selection_key_text.h"
#include "core/table/settings/private_folders.h"
#include "platform/file_lock.h"

namespace tolvane::catalog {
namespace {

constexpr std::string_view kDefaultKeys = "1234567890";

std::nullopt_t Fail(platform::Error* error, std::string message) {
  platform::Fail(error, kSelectionStoreErrorDomain, std::move(message));
  return std::nullopt;
}

// The keys of a profile document, checked.
std::optional<std::string> Selection(const SettingsDocument& document, platform::Error* error) {
  // A profile without the entry yields the default keys, while an entry that is no string or no
  // valid key text is an error, not a reason to fall back.
  std::string keys(kDefaultKeys);
  if (auto entry = document.find("ordinarySelectionKeys"); entry != document.end()) {
    if (!entry->is_string())
      return Fail(error, "已保存的选重设置无效，原草稿保持。");
    keys = entry->get<std::string>();
  }
  if (!TLSelectionKeyGroups(keys))
    return Fail(error, "已保存的选重设置无效，原草稿保持。");
  return keys;
}

// The settings lock, or nothing with the error filled.
std::optional<platform::FileLock> Lock(const std::filesystem::path& configuration,
                                       SettingsLockWait wait, platform::Error* error) {
  std::filesystem::path lockPath = configuration;
  lockPath += ".lock";
  try {
    std::optional<platform::FileLock> lock =
        platform::FileLock::AcquireWithin(lockPath, wait.duration, wait.interval);
    if (!lock)
      Fail(error, "等待设置写锁超过2秒，请稍后重试；草稿保持。");
    return lock;
  } catch (const std::system_error& failure) {
    // Only the wording of the exception tells the two failures apart, so this prefix has to match
    // the text that FileLock throws.
    bool opening = std::string_view(failure.what()).starts_with("Cannot open lock file");
    Fail(error, opening ? "无法打开设置写锁，未保存。" : "无法取得设置写锁，未保存。");
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> TLReadSelectionKeysAtURL(const ProfileAccess& profile,
                                                    const std::filesystem::path& configuration,
                                                    platform::Error* error) {
  std::optional<SettingsDocument> document = profile.read(configuration, error);
  if (!document)
    return std::nullopt;
  return Selection(*document, error);
}

std::optional<std::string> TLSaveSelectionKeysAtURL(const ProfileAccess& profile,
                                                    const std::filesystem::path& configuration,
                                                    std::string_view keys,
                                                    std::string_view baseline,
                                                    platform::Error* error, SettingsLockWait wait) {
  std::optional<SelectionKeyGroups> edited = TLSelectionKeyGroups(keys);
  std::optional<SelectionKeyGroups> base = TLSelectionKeyGroups(baseline);
  if (!edited || !base)
    return Fail(error, "选重草稿或基线无效，未保存。");
  // Groups are compared, not text, so "1234567890" equals "1 2 3 4 5 6 7 8 9 0". The answer is
  // what the profile holds now, which may differ from the baseline.
  if (*edited == *base)
    return TLReadSelectionKeysAtURL(profile, configuration, error);
  // The lock file lies beside the configuration file, so the folder has to exist before the lock
  // can be opened.
  const std::error_code folderError = core::CreatePrivateFolders(configuration.parent_path());
  if (folderError) {
    platform::FailPosix(error, folderError);
    return std::nullopt;
  }
  std::optional<platform::FileLock> lock = Lock(configuration, wait, error);
  if (!lock)
    return std::nullopt;
  // Read only once the lock is held: a copy read earlier could miss another save, and writing it
  // back would undo that save.
  std::optional<SettingsDocument> document = profile.read(configuration, error);
  if (!document)
    return std::nullopt;
  std::optional<std::string> saved = Selection(*document, error);
  if (!saved)
    return std::nullopt;
  std::optional<std::string> merged = TLMergeSelectionKeyChanges(baseline, keys, *saved, error);
  if (!merged)
    return std::nullopt;
  // When the merge changes no group, the stored spelling is returned and nothing is written.
  // Otherwise the whole document goes back, with its other entries as they were read.
  if (TLSelectionKeyGroups(*merged) == TLSelectionKeyGroups(*saved))
    return saved;
  (*document)["ordinarySelectionKeys"] = *merged;
  if (!profile.write(configuration, *document, error))
    return std::nullopt;
  return merged;
}

}  // namespace tolvane::catalog
