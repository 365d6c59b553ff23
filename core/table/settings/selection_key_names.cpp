#include "core/table/settings/selection_key_names.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/table/keys/virtual_keys.h"

namespace tolvane::core {
namespace {

std::u16string Ascii(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

std::vector<SelectionKeyName> BuildKeyNames() {
  std::vector<SelectionKeyName> names = {
      {u"VK_BACK", kVirtualKeyBackspace},        {u"VK_TAB", kVirtualKeyTab},
      {u"VK_RETURN", kVirtualKeyReturn},         {u"VK_SHIFT", kVirtualKeyShift},
      {u"VK_CONTROL", kVirtualKeyControl},       {u"VK_MENU", kVirtualKeyAlt},
      {u"VK_CAPITAL", kVirtualKeyCapsLock},      {u"VK_ESCAPE", kVirtualKeyEscape},
      {u"VK_SPACE", kVirtualKeySpace},           {u"VK_LWIN", kVirtualKeyLeftWindows},
      {u"VK_RWIN", kVirtualKeyRightWindows},     {u"VK_LSHIFT", kVirtualKeyLeftShift},
      {u"VK_RSHIFT", kVirtualKeyRightShift},     {u"VK_LCONTROL", kVirtualKeyLeftControl},
      {u"VK_RCONTROL", kVirtualKeyRightControl}, {u"VK_LMENU", kVirtualKeyLeftAlt},
      {u"VK_RMENU", kVirtualKeyRightAlt},        {u"VK_OEM_1", kVirtualKeySemicolon},
      {u"VK_OEM_COMMA", kVirtualKeyComma},       {u"VK_OEM_PERIOD", kVirtualKeyPeriod},
      {u"VK_OEM_2", kVirtualKeySlash},           {u"VK_OEM_4", kVirtualKeyLeftBracket},
      {u"VK_OEM_7", kVirtualKeyQuote},
  };
  for (char digit = '0'; digit <= '9'; ++digit) {
    names.push_back({Ascii(std::string("VK_") + digit), digit});
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    names.push_back({Ascii(std::string("VK_") + letter), letter});
  }
  for (std::int32_t code = kVirtualKeyF1; code <= kVirtualKeyF24; ++code) {
    names.push_back({Ascii("VK_F" + std::to_string(code - kVirtualKeyF1 + 1)), code});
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
