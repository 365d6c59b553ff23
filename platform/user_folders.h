#pragma once

// Every folder Tolvane uses in a home, named in this one place. On Linux they follow the XDG base
// directories: the program and the maintenance entries under the user's local prefix
// ("~/.local/lib/tolvane"), the data under $XDG_DATA_HOME/tolvane, the maintenance tool's
// receipts, journal, logs and backups under $XDG_STATE_HOME/tolvane. The bundles keep their own
// layout ("Tolvane.app/Contents/..."). The macOS places of earlier installations are named here
// too, only so that such an installation can be found and moved.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tolvane::platform {

struct UserFolders {
  std::filesystem::path home;
  // The XDG base directories themselves.
  std::filesystem::path dataHome;
  std::filesystem::path configHome;
  std::filesystem::path stateHome;
  std::filesystem::path cacheHome;
  // Where the program bundle and the maintenance entries are installed.
  std::filesystem::path programs;
  // "Tolvane.app" in `programs`.
  std::filesystem::path program;
  // The default data root.
  std::filesystem::path data;
  // The maintenance tool's receipts, journal, lock and logs.
  std::filesystem::path maintenanceState;
  // The backups updates and repairs keep, one per component. State rather than cache: a backup
  // is what a repair restores, and a cache may be emptied by anyone at any time.
  std::filesystem::path backups;
  // The input-method component description, registered from here ("ibus-component" in `data`).
  std::filesystem::path inputMethodComponents;
  // Desktop entries ("applications" in `dataHome`).
  std::filesystem::path desktopEntries;
};

// The places of an earlier installation's layout in `home`.
struct LegacyUserFolders {
  std::filesystem::path programs;          // "Library/Input Methods"
  std::filesystem::path data;              // "Library/Application Support/Tolvane"
  std::filesystem::path maintenanceState;  // "Library/Application Support/org.tolvane.maintenance"
  std::filesystem::path backups;           // "Library/Application Support/Tolvane-Backups"
  std::filesystem::path entries;           // "Applications"
};

// Looks up one environment variable; nothing when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The folders of `home` with the XDG variables `environment` gives; an unset, empty or relative
// value stands for its standard default under `home`, as the XDG specification says.
UserFolders UserFoldersOf(const std::filesystem::path& home, const EnvironmentLookup& environment);
// The folders of `home` with every XDG variable at its default (isolated homes).
UserFolders DefaultUserFoldersOf(const std::filesystem::path& home);
// The running account's folders: $HOME when absolute, else the account's entry, and the XDG
// variables of this process's environment.
UserFolders CurrentUserFolders();
// The running account's home folder, as CurrentUserFolders() takes it; empty when unknown.
std::filesystem::path CurrentHomeFolder();
// The running account's downloads folder, as its XDG user directories name it; empty when they
// name none.
std::filesystem::path CurrentDownloadsFolder();

LegacyUserFolders LegacyUserFoldersOf(const std::filesystem::path& home);

// Where an administrator may have put a program for every account, below `root` ("/" on the
// machine itself): "usr/local/lib/tolvane/Tolvane.app". No account's maintenance owns it.
std::filesystem::path SharedProgram(const std::filesystem::path& root);

}  // namespace tolvane::platform
