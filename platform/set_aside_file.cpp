/*
 * Renames a file within its own directory under a time-stamped name and, only once that rename has
 * succeeded, sends the user a notice with both paths.
 */
#include "platform/set_aside_file.h"

#include <ctime>
#include <string>
#include <system_error>

#include "platform/user_notices.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;

// Resolves to one second, so two calls can give the same stamp.
std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

}  // namespace

std::optional<fs::path> SetFileAside(const fs::path& file) {
  const std::string base = file.filename().string() + ".无法读取-" + UtcStamp();
  fs::path aside = file.parent_path() / base;
  std::error_code code;
  // symlink_status does not follow links, so a dangling link also counts as a taken name.
  for (int n = 2; fs::exists(fs::symlink_status(aside, code)); ++n)
    aside = file.parent_path() / (base + "-" + std::to_string(n));
  // Success clears `code`, so a not-found error left by the lookup is not taken for a failed
  // rename.
  fs::rename(file, aside, code);
  if (code)
    return std::nullopt;
  return aside;
}

std::optional<fs::path> SetAsideForUser(const fs::path& file, std::string_view kind,
                                        std::string_view reason) {
  std::optional<fs::path> aside = SetFileAside(file);
  if (aside)
    NoticeToUser("栖桐" + std::string(kind) + std::string(reason) + "，已移至 " + aside->string() +
                 "：" + file.string());
  return aside;
}

}  // namespace tolvane::platform
