/*
 * Recovers a settings group by trial: read, move one file aside, read again. Each recovery returns
 * its notice and also queues it in a list shared by the whole process, which the take function
 * empties.
 */
#include "catalog/profile/unreadable_profile.h"

#include <string_view>
#include <system_error>
#include <utility>

#include "catalog/profile/profile_files.h"
#include "platform/set_aside_file.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

std::vector<std::string>& Notices() {
  static std::vector<std::string> notices;
  return notices;
}

bool Reads(const fs::path& configuration, std::string* message) {
  platform::Error error;
  const bool read = TLReadProfile(configuration, &error).has_value();
  // Later tries leave an earlier message alone, so the notice gives the first reason found, not
  // what failed after a move.
  if (!read && message->empty())
    *message = error.message;
  return read;
}

}  // namespace

std::optional<std::string> TLSetAsideUnreadableProfile(const fs::path& configuration) {
  std::string reason;
  if (Reads(configuration, &reason))
    return std::nullopt;
  std::vector<fs::path> members = {configuration};
  // With another file name, the given file is the sole member tried.
  if (configuration.filename() == fs::path(std::u8string(u8"config.txt"))) {
    members.clear();
    for (const std::string_view name : {kProfileJournalName, kProfileSelectionName,
                                        kProfileSelectionKeysName, kProfileConfigName})
      members.push_back(configuration.parent_path() /
                        fs::path(std::u8string(name.begin(), name.end())));
  }
  std::string moved;
  for (const fs::path& file : members) {
    std::error_code code;
    // symlink_status does not follow links, so a symbolic link is skipped, as are folders and
    // missing files.
    if (!fs::is_regular_file(fs::symlink_status(file, code)))
      continue;
    const std::optional<fs::path> aside = platform::SetFileAside(file);
    if (!aside)
      continue;
    moved += (moved.empty() ? "" : "、") + aside->filename().string();
    if (Reads(configuration, &reason)) {
      std::string notice =
          "设置文件无法读取（" + reason + "），已移至 " + moved + "，相关设置暂用默认值。";
      Notices().push_back(notice);
      return notice;
    }
  }
  return std::nullopt;
}

std::vector<std::string> TLTakeProfileNotices() {
  return std::exchange(Notices(), {});
}

}  // namespace tolvane::catalog
