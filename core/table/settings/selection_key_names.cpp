#include "core/table/settings/selection_key_names.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tolvane::core {
namespace {

std::u16string Ascii(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

std::vector<SelectionKeyName> BuildKeyNames() {
  std::vector<SelectionKeyName> names = {
      {u"VK_BACK", 8},     {u"VK_TAB", 9},        {u"VK_RETURN", 13},     {u"VK_SHIFT", 16},
      {u"VK_CONTROL", 17}, {u"VK_MENU", 18},      {u"VK_CAPITAL", 20},    {u"VK_ESCAPE", 27},
      {u"VK_SPACE", 32},   {u"VK_LWIN", 91},      {u"VK_RWIN", 92},       {u"VK_LSHIFT", 160},
      {u"VK_RSHIFT", 161}, {u"VK_LCONTROL", 162}, {u"VK_RCONTROL", 163},  {u"VK_LMENU", 164},
      {u"VK_RMENU", 165},  {u"VK_OEM_1", 186},    {u"VK_OEM_COMMA", 188}, {u"VK_OEM_PERIOD", 190},
      {u"VK_OEM_2", 191},  {u"VK_OEM_4", 219},    {u"VK_OEM_7", 222},
  };
  for (char digit = '0'; digit <= '9'; ++digit) {
    names.push_back({Ascii(std::string("VK_") + digit), digit});
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    names.push_back({Ascii(std::string("VK_") + letter), letter});
  }
  for (std::int32_t code = 112; code <= 135; ++code) {
    names.push_back({Ascii("VK_F" + std::to_string(code - 111)), code});
  }
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    return a.code != b.code ? a.code < b.code : a.name < b.name;
  });
  return names;
}

}  // namespace

std::span<const SelectionKeyName> KeyNames() {
  static const std::vector<SelectionKeyName> names = BuildKeyNames();
  return names;
}

std::optional<std::int32_t> KeyCodeOfName(std::u16string_view name) {
  for (const auto& entry : KeyNames()) {
    if (entry.name == name) {
      return entry.code;
    }
  }
  return std::nullopt;
}

}  // namespace tolvane::core
