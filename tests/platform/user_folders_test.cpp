/*
 * Checks how the user's folders are worked out from the home folder and the XDG variables. Most
 * cases pass a lookup over a map in place of the real environment, so they don't depend on the
 * account running them. The last test sets real variables and reads them through the calls for the
 * running account.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;

// The map is copied into the returned function, so a caller may pass a temporary. A name that
// isn't there gives no value, which differs from a variable set to empty text.
EnvironmentLookup lookupIn(const std::map<std::string, std::string>& variables) {
  return [variables](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    return found == variables.end() ? std::nullopt : std::optional(found->second);
  };
}

TEST(UserFoldersTest, EachBaseFolderTakesAnAbsoluteVariableElseItsDefault) {
  const struct {
    const char* what;
    std::map<std::string, std::string> variables;
    fs::path data, state;
  } cases[] = {
      {"unset", {}, "/home/u/.local/share/tolvane", "/home/u/.local/state/tolvane"},
      {"set", {{"XDG_DATA_HOME", "/d"}, {"XDG_STATE_HOME", "/s"}}, "/d/tolvane", "/s/tolvane"},
      {"standardized",
       {{"XDG_DATA_HOME", "/d/./x/../"}},
       "/d/tolvane",
       "/home/u/.local/state/tolvane"},
      {"empty",
       {{"XDG_DATA_HOME", ""}},
       "/home/u/.local/share/tolvane",
       "/home/u/.local/state/tolvane"},
      {"relative",
       {{"XDG_DATA_HOME", "share"}, {"XDG_STATE_HOME", "./state"}},
       "/home/u/.local/share/tolvane",
       "/home/u/.local/state/tolvane"},
  };
  for (const auto& c : cases) {
    // The home folder is given with a trailing slash, which must be gone from the result.
    const UserFolders folders = UserFoldersOf("/home/u/", lookupIn(c.variables));
    EXPECT_EQ(folders.home, "/home/u") << c.what;
    EXPECT_EQ(folders.data, c.data) << c.what;
    EXPECT_EQ(folders.maintenanceState, c.state) << c.what;
    // Folders below a base follow it: with the state variable at "/s" the backups are in
    // "/s/tolvane/backups".
    EXPECT_EQ(folders.backups, c.state / "backups") << c.what;
    EXPECT_EQ(folders.inputMethodComponents, c.data / "ibus-component") << c.what;
    // The program stays under the local prefix whatever the variables say.
    EXPECT_EQ(folders.program, "/home/u/.local/lib/tolvane/Tolvane.app") << c.what;
  }
  // The configuration folder is the variable's own value with no "tolvane" added, and the relative
  // cache value gives way to the default.
  const UserFolders configured =
      UserFoldersOf("/home/u", lookupIn({{"XDG_CONFIG_HOME", "/c"}, {"XDG_CACHE_HOME", "rel"}}));
  EXPECT_EQ(configured.configHome, "/c");
  EXPECT_EQ(configured.cacheHome, "/home/u/.cache");
  EXPECT_EQ(configured.desktopEntries, "/home/u/.local/share/applications");
}

TEST(UserFoldersTest, TheRunningAccountsFoldersComeFromItsEnvironment) {
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_DATA_HOME", "/elsewhere/data", 1);
  ::setenv("XDG_STATE_HOME", "relative", 1);
  // The relative state variable is passed over, so that folder comes from HOME, while the data
  // folder comes from its own variable.
  const UserFolders folders = CurrentUserFolders();
  EXPECT_EQ(folders.data, "/elsewhere/data/tolvane");
  EXPECT_EQ(folders.maintenanceState, "/home/someone/.local/state/tolvane");
  ::setenv("HOME", "not/absolute", 1);
  // A relative HOME is not used. What replaces it depends on the account, so only its being
  // absolute is checked.
  EXPECT_EQ(CurrentHomeFolder().is_absolute(), true);
}

}  // namespace
}  // namespace tolvane::platform
