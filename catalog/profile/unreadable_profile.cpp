#include "catalog/profile/unreadable_profile.h"

#include <ctime>
#include <string_view>
#include <system_error>
#include <utility>

#include "catalog/profile/profile_files.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

std::vector<std::string>& Notices() {
  static std::vector<std::string> notices;
  return notices;
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

bool Reads(const fs::path& configuration, std::string* message) {
  platform::Error error;
  const bool read = TLReadProfile(configuration, &error).has_value();
  if (!read && message->empty())
    *message = error.message;
  return read;
}

}  // namespace

std::optional<fs::path> TLSetFileAside(const fs::path& file) {
  const std::string base = file.filename().string() + ".无法读取-" + UtcStamp();
  fs::path aside = file.parent_path() / base;
  std::error_code code;
  for (int n = 2; fs::exists(fs::symlink_status(aside, code)); ++n)
    aside = file.parent_path() / (base + "-" + std::to_string(n));
  fs::rename(file, aside, code);
  if (code)
    return std::nullopt;
  return aside;
}

std::optional<std::string> TLSetAsideUnreadableProfile(const fs::path& configuration) {
  std::string reason;
  if (Reads(configuration, &reason))
    return std::nullopt;
  std::vector<fs::path> members = {configuration};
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
    if (!fs::is_regular_file(fs::symlink_status(file, code)))
      continue;
    const std::optional<fs::path> aside = TLSetFileAside(file);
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
