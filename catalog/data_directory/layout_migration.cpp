#include "catalog/data_directory/layout_migration.h"

#include <array>
#include <string_view>
#include <utility>

#include "catalog/data_directory/data_layout_support.h"
#include "catalog/data_directory/safe_relative_path.h"
#include "catalog/profile/profile_files.h"
#include "core/table/settings/private_folders.h"
#include "platform/exclusive_file.h"
#include "platform/random_uuid.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kMigrationTable = {{
    {"UserLexicons", "码表"},
    {"NativeTables", "码表"},
    {"Rime", "码表/Rime"},
    {"Fonts", "字体"},
    {"RimeLogs", "Logs"},
    {"preferences.json", "config.txt"},
}};

constexpr std::array<std::string_view, 2> kOlderLocks = {"Rime.runtime.lock",
                                                         "preferences.json.lock"};

fs::path Utf8Path(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// Moves an older item into the backup under its own name, never over something already there.
bool SetAside(const fs::path& item, const fs::path& backup, platform::Error* error) {
  std::error_code status;
  if (!fs::exists(fs::symlink_status(item, status)))
    return true;
  if (std::error_code made = core::CreatePrivateFolders(backup))
    return platform::FailPosix(error, made);
  if (std::error_code moved = platform::RenameExclusively(item, backup / item.filename()))
    return platform::FailPosix(error, moved);
  return true;
}

// The older JSON settings under the current ones (current wins).
bool MergeOlderSettings(const fs::path& older, const fs::path& configuration,
                        platform::Error* error) {
  std::error_code status;
  if (!fs::exists(fs::symlink_status(older, status)))
    return true;
  std::optional<SettingsDocument> old = TLReadProfile(older, error);
  if (!old)
    return false;
  std::optional<SettingsDocument> current = TLReadProfile(configuration, error);
  if (!current)
    return false;
  old->update(*current);
  return TLWriteProfile(configuration, *old, error);
}

bool CopyThroughStaging(const fs::path& source, const fs::path& destination,
                        platform::Error* error) {
  if (std::error_code made = core::CreatePrivateFolders(destination.parent_path()))
    return platform::FailPosix(error, made);
  fs::path staging = destination.parent_path() / (".transfer-" + platform::RandomUuidString());
  std::error_code failure;
  fs::copy(source, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, failure);
  if (!failure)
    failure = platform::RenameExclusively(staging, destination);
  if (failure) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return platform::FailPosix(error, failure);
  }
  return true;
}

}  // namespace

bool TLMergeLayoutItem(const fs::path& source, const fs::path& destination,
                       platform::Error* error) {
  std::error_code code;
  fs::file_status from = fs::symlink_status(source, code);
  if (from.type() == fs::file_type::not_found)
    return true;
  if (code)
    return TLDataLayoutFail(error, source.string());
  if (fs::is_symlink(from))
    return true;
  fs::file_status to = fs::symlink_status(destination, code);
  if (to.type() == fs::file_type::not_found)
    return CopyThroughStaging(source, destination, error);
  if (code)
    return platform::FailPosix(error, code);
  bool userDictionary = source.filename().string().ends_with(".userdb");
  if (!fs::is_directory(from) || !fs::is_directory(to) || userDictionary)
    return true;
  fs::directory_iterator entries(source, code);
  if (code)
    return platform::FailPosix(error, code);
  for (const fs::directory_entry& entry : entries)
    if (!TLMergeLayoutItem(entry.path(), destination / entry.path().filename(), error))
      return false;
  return true;
}

bool TLMigrateOlderLayout(const fs::path& dataRoot, const fs::path& configuration,
                          const fs::path& backup, platform::Error* error) {
  for (const auto& [older, place] : kMigrationTable) {
    if (!TLSafeRelativePath(dataRoot, Utf8Path(place)))
      return TLDataLayoutFail(error, "迁移目标不可用：" + std::string(place));
    if (!SetAside(dataRoot / Utf8Path(older), backup, error))
      return false;
    bool merged =
        older == "preferences.json"
            ? MergeOlderSettings(backup / Utf8Path(older), configuration, error)
            : TLMergeLayoutItem(backup / Utf8Path(older), dataRoot / Utf8Path(place), error);
    if (!merged)
      return false;
  }
  for (std::string_view lock : kOlderLocks)
    if (!SetAside(dataRoot / Utf8Path(lock), backup, error))
      return false;
  return true;
}

}  // namespace tolvane::catalog
