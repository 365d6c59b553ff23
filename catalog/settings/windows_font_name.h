#pragma once

// A font name of the Windows edition's "字体" and "回退字体" lines turned into a stored font name.
// The catalog cannot load fonts itself; the font library is handed in as function objects, and
// the result suits the import's WindowsFontResolver.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::catalog {

// The names a loaded font answers to.
struct WindowsFontFaceNames {
  std::string postScript;
  std::string family;
  std::string display;
};

// What the resolution asks of the font library, at its probe size of 18 points.
struct WindowsFontLookup {
  // The stored name without "#", with the default font's display name mapped to its own.
  std::function<std::string(std::string_view stored)> resolvedName;
  // Whether the font of a stored name loads, and the names it answers to.
  std::function<std::optional<WindowsFontFaceNames>(std::string_view stored)> storedFont;
  // Stored names of every font in the user font library.
  std::function<std::vector<std::string>()> importedNames;
  // A system font looked up by name.
  std::function<std::optional<WindowsFontFaceNames>(std::string_view name)> systemFont;
};

// "#" names the default font, when it loads, or the one imported font that matches the rest; a
// name beginning "@" or holding "/" or "\" names nothing; any other name is a system font, given
// by its PostScript name. Matching compares without regard to case against the PostScript,
// family and display names. Nothing when no font, or more than one imported font, matches.
std::optional<std::string> TLResolveWindowsFontName(std::string_view name,
                                                    const WindowsFontLookup& fonts);

}  // namespace tolvane::catalog
