#pragma once

// The installed program as the desktop's handler of "tolvane:" URLs, registered the XDG way: a
// desktop entry in the user's applications folder (under XDG_DATA_HOME) whose command runs the
// program with "--uri", made the default handler of "x-scheme-handler/tolvane" in the user's
// mimeapps.list. The program hands a request on to its running instance, so opening a URL
// reaches the service. Registered with the input source and removed with it.

#include <string>

namespace tolvane::maintenance {

inline constexpr const char* kUrlSchemeType = "x-scheme-handler/tolvane";
inline constexpr const char* kUrlHandlerEntry = "org.tolvane.inputmethod.Tolvane.desktop";

// Where the desktop entry lives: the user's applications folder + kUrlHandlerEntry.
std::string UrlHandlerEntryPath();

// The entry's command for the program bundle at `program`, quoted as desktop entries require.
std::string UrlHandlerCommand(const std::string& program);

// Writes the entry (atomically) and makes it the scheme's default handler; false on failure.
bool RegisterUrlSchemeHandler(const std::string& program);

// Drops the association when the entry is the default handler, then removes the entry; false
// when the entry is still there.
bool UnregisterUrlSchemeHandler();

}  // namespace tolvane::maintenance
