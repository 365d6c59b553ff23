#include "catalog/settings/windows_key_map.h"

#include <map>

#include "catalog/settings/catalog_text.h"
#include "core/table/output/shortcut_gesture.h"

namespace tolvane::catalog {
namespace {

constexpr int kLetterCodes[26] = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                  45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
constexpr int kDigitCodes[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
// The macOS function keys F1 to F20.
constexpr int kFunctionCodes[20] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                    103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
constexpr int kKeypadDigitCodes[10] = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};

const std::map<int, MacKey>& Fixed() {
  static const std::map<int, MacKey> keys = {
      {8, {51, "Backspace"}},  {9, {48, "Tab"}},        {13, {36, "Return"}},
      {27, {53, "Escape"}},    {32, {49, "Space"}},     {33, {116, "PageUp"}},
      {34, {121, "PageDown"}}, {35, {119, "End"}},      {36, {115, "Home"}},
      {37, {123, "Left"}},     {38, {126, "Up"}},       {39, {124, "Right"}},
      {40, {125, "Down"}},     {46, {117, "Delete"}},   {106, {67, "小键盘 *"}},
      {107, {69, "小键盘 +"}}, {109, {78, "小键盘 -"}}, {110, {65, "小键盘 ."}},
      {111, {75, "小键盘 /"}}, {186, {41, ";"}},        {187, {24, "="}},
      {188, {43, ","}},        {189, {27, "-"}},        {190, {47, "."}},
      {191, {44, "/"}},        {192, {50, "`"}},        {219, {33, "["}},
      {220, {42, "\\"}},       {221, {30, "]"}},        {222, {39, "'"}},
  };
  return keys;
}

}  // namespace

std::optional<MacKey> MacKeyOfWindowsKey(int windowsKey) {
  if (windowsKey >= 'A' && windowsKey <= 'Z')
    return MacKey{kLetterCodes[windowsKey - 'A'], std::string(1, static_cast<char>(windowsKey))};
  if (windowsKey >= '0' && windowsKey <= '9')
    return MacKey{kDigitCodes[windowsKey - '0'], std::string(1, static_cast<char>(windowsKey))};
  if (windowsKey >= 96 && windowsKey <= 105)
    return MacKey{kKeypadDigitCodes[windowsKey - 96], "小键盘 " + std::to_string(windowsKey - 96)};
  if (windowsKey >= 112 && windowsKey <= 131)
    return MacKey{kFunctionCodes[windowsKey - 112], "F" + std::to_string(windowsKey - 111)};
  if (windowsKey >= 132 && windowsKey <= 135)
    return MacKey{windowsKey - 4, "F" + std::to_string(windowsKey - 111)};
  auto fixed = Fixed().find(windowsKey);
  if (fixed == Fixed().end())
    return std::nullopt;
  return fixed->second;
}

std::optional<std::string> WindowsKeyNameOfMacKey(std::int64_t macCode) {
  // Built once; a later Windows key replaces an earlier one with the same macOS code.
  static const std::map<std::int64_t, std::string> names = [] {
    std::map<std::int64_t, std::string> table;
    for (int windowsKey = 1; windowsKey <= 255; ++windowsKey) {
      auto gesture = core::ShortcutGesture::Create(windowsKey, true, false, false, false);
      std::optional<MacKey> key = MacKeyOfWindowsKey(windowsKey);
      if (!gesture || !key)
        continue;
      std::string text = U8(gesture->ConfigString());
      table[key->code] = text.substr(std::string_view("Ctrl+").size());
    }
    return table;
  }();
  auto found = names.find(macCode);
  if (found == names.end())
    return std::nullopt;
  return found->second;
}

}  // namespace tolvane::catalog
