/*
 * Supplies the settings reader with its font rules, wrapping the fallback-list parser so that
 * callers pass and receive narrow strings while it works on char16_t text.
 */
#include "catalog/profile/profile_font_rules.h"

#include "catalog/font_names/fallback_list.h"
#include "catalog/font_names/stored_font_name.h"
#include "catalog/settings/catalog_text.h"

namespace tolvane::catalog {
namespace {

std::vector<std::string> FallbackFonts(std::string_view list, std::string_view primary) {
  std::vector<std::string> names;
  // Names keep the parser's order; when it yields none, the result is an empty vector.
  for (const std::u16string& name : ParseFallbackList(U16(list), U16(primary)))
    names.push_back(U8(name));
  return names;
}

}  // namespace

WindowsFontRules TLProfileFontRules() {
  return {TLValidFontSequence, FallbackFonts};
}

}  // namespace tolvane::catalog
