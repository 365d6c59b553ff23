/*
 * Resolves a font name from a settings line by asking the callbacks of a WindowsFontLookup. A
 * leading "#" sends the name to the default font and then to the imported fonts; other names go to
 * the system fonts. Nothing is cached, so each call asks anew.
 */
#include "catalog/settings/windows_font_name.h"

#include <utility>

#include "catalog/settings/catalog_text.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::catalog {
namespace {

constexpr std::string_view kDefaultFont = "#LXGWWenKaiGBScreen";

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return core::FoldOrdinalCode(U16(a)) == core::FoldOrdinalCode(U16(b));
}

bool Matches(const std::optional<WindowsFontFaceNames>& font, std::string_view name) {
  return font && (SameIgnoringCase(font->postScript, name) ||
                  SameIgnoringCase(font->family, name) || SameIgnoringCase(font->display, name));
}

// An unset callback answers with an empty value of its return type, so a partly filled lookup
// finds nothing instead of throwing std::bad_function_call.
template <typename Function, typename... Arguments>
auto Ask(const Function& function, Arguments&&... arguments)
    -> decltype(function(std::forward<Arguments>(arguments)...)) {
  if (!function)
    return {};
  return function(std::forward<Arguments>(arguments)...);
}

std::optional<std::string> ImportedFont(std::string_view name, const WindowsFontLookup& fonts) {
  std::optional<std::string> found;
  for (const std::string& stored : Ask(fonts.importedNames)) {
    if (!Matches(Ask(fonts.storedFont, stored), name))
      continue;
    if (found)
      return std::nullopt;  // more than one face answers to the name
    found = stored;
  }
  return found;
}

}  // namespace

std::optional<std::string> TLResolveWindowsFontName(std::string_view name,
                                                    const WindowsFontLookup& fonts) {
  if (name.starts_with("#")) {
    // If the default font does not load, the name still gets its chance as an imported font.
    if (Ask(fonts.resolvedName, name) == kDefaultFont.substr(1) &&
        Ask(fonts.storedFont, kDefaultFont))
      return std::string(kDefaultFont);
    return ImportedFont(name.substr(1), fonts);
  }
  if (name.starts_with("@") || name.find_first_of("/\\") != std::string_view::npos)
    return std::nullopt;
  std::optional<WindowsFontFaceNames> system = Ask(fonts.systemFont, name);
  // The lookup's answer counts only if one of its own names matches the one asked for.
  if (!Matches(system, name))
    return std::nullopt;
  return system->postScript;
}

}  // namespace tolvane::catalog
