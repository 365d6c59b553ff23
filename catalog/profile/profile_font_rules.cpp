#include "catalog/profile/profile_font_rules.h"

#include <algorithm>

#include "catalog/settings/catalog_text.h"

namespace tolvane::catalog {
namespace {

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string TrimSpaces(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

bool TLProfileFontSequenceValid(const nlohmann::json& value) {
  if (!value.is_array() || value.empty() || value.size() > 33)
    return false;
  return std::all_of(value.begin(), value.end(), [](const nlohmann::json& name) {
    if (!name.is_string())
      return false;
    const std::string& text = name.get_ref<const std::string&>();
    std::size_t units = Utf16Length(text);
    if (units == 0 || units > 2048 || HasLineBreak(text))
      return false;
    return !text.starts_with("@variation:") || text.size() > 11;
  });
}

std::vector<std::string> TLProfileFallbackFonts(std::string_view list, std::string_view primary) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '\\' && i + 1 < list.size() && (list[i + 1] == '|' || list[i + 1] == '\\'))
      fields.back() += list[++i];
    else if (list[i] == '|')
      fields.emplace_back();
    else
      fields.back() += list[i];
  }
  std::vector<std::string> names;
  std::string primaryLower = AsciiLower(primary);
  for (const std::string& field : fields) {
    std::string name = TrimSpaces(field);
    bool control = name.find_first_of("\t\n\r") != std::string::npos;
    if (name.empty() || Utf16Length(name) > 256 || control || AsciiLower(name) == primaryLower ||
        std::find(names.begin(), names.end(), name) != names.end())
      continue;
    names.push_back(name);
    if (names.size() == 32)
      break;
  }
  return names;
}

WindowsFontRules TLProfileFontRules() {
  return {TLProfileFontSequenceValid, TLProfileFallbackFonts};
}

}  // namespace tolvane::catalog
