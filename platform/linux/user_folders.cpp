/*
 * Works out where the program's files belong for a given home folder. UserFoldersOf starts from
 * the XDG base directories, read through a lookup function so that a caller can supply another
 * environment or none; CurrentUserFolders gives it the process's own. Paths are only computed
 * here: no folder is created or checked for existence.
 */
#include "platform/user_folders.h"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tolvane::platform {
namespace fs = std::filesystem;
namespace {

constexpr char kProduct[] = "tolvane";

// Standardized, without a trailing separator.
fs::path clean(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  // Normalizing keeps a trailing separator, which shows as an empty filename: "/home/a/" becomes
  // "/home/a". The root has no relative part and stays "/".
  return normal.has_relative_path() && !normal.has_filename() ? normal.parent_path() : normal;
}

fs::path baseDirectory(const EnvironmentLookup& environment, const char* name,
                       const fs::path& fallback) {
  const std::optional<std::string> value = environment ? environment(name) : std::nullopt;
  // An unset, empty or relative value gives the fallback; the XDG specification has relative paths
  // ignored.
  if (value && fs::path(*value).is_absolute())
    return clean(*value);
  return fallback;
}

}  // namespace

UserFolders UserFoldersOf(const fs::path& given, const EnvironmentLookup& environment) {
  UserFolders folders;
  const fs::path home = clean(given);
  folders.home = home;
  folders.dataHome = baseDirectory(environment, "XDG_DATA_HOME", home / ".local/share");
  folders.configHome = baseDirectory(environment, "XDG_CONFIG_HOME", home / ".config");
  folders.stateHome = baseDirectory(environment, "XDG_STATE_HOME", home / ".local/state");
  folders.cacheHome = baseDirectory(environment, "XDG_CACHE_HOME", home / ".cache");
  // No variable moves this folder; it lies under home whatever the environment says.
  folders.programs = home / ".local/lib" / kProduct;
  folders.program = folders.programs / "Tolvane.app";
  // With XDG_DATA_HOME set to "/data" this is "/data/tolvane", and the desktop entries go to
  // "/data/applications".
  folders.data = folders.dataHome / kProduct;
  folders.maintenanceState = folders.stateHome / kProduct;
  folders.backups = folders.maintenanceState / "backups";
  folders.inputMethodComponents = folders.data / "ibus-component";
  folders.desktopEntries = folders.dataHome / "applications";
  return folders;
}

UserFolders DefaultUserFoldersOf(const fs::path& home) {
  // Without a lookup, every base directory takes its fallback under home.
  return UserFoldersOf(home, nullptr);
}

fs::path CurrentHomeFolder() {
  // A HOME that is unset, empty or relative is passed over for the password database. If that has
  // no entry either, the path returned is empty.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return {};
}

UserFolders CurrentUserFolders() {
  return UserFoldersOf(CurrentHomeFolder(), [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  });
}

LegacyUserFolders LegacyUserFoldersOf(const fs::path& home) {
  const fs::path support = home / "Library/Application Support";
  // Filled by position, so the order must match the members of LegacyUserFolders.
  return {home / "Library/Input Methods", support / "Tolvane", support / "org.tolvane.maintenance",
          support / "Tolvane-Backups", home / "Applications"};
}

fs::path SharedProgram(const fs::path& root) {
  // The part after root has to stay relative, since appending an absolute path would replace root.
  return root / "usr/local/lib" / kProduct / "Tolvane.app";
}

std::filesystem::path CurrentDownloadsFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // GLib returns null when no such folder is set, which becomes an empty path; a path cannot be
  // built from null.
  return folder != nullptr ? folder : "";
}

}  // namespace tolvane::platform
