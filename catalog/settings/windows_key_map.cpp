/*
 * Maps Windows virtual keys to macOS key codes with display labels, and back. MacKeyOfWindowsKey
 * holds the mapping: letters, digits, keypad digits and function keys are worked out from their
 * ranges, and the rest come from the table in Fixed. The two reverse lookups build their tables on
 * first use by running the Windows keys through it, so a change there carries over to them.
 */
#include "catalog/settings/windows_key_map.h"

#include <map>

#include "catalog/settings/catalog_text.h"
#include "catalog/settings/shortcut_rules.h"
#include "core/table/keys/virtual_keys.h"
#include "core/table/output/shortcut_gesture.h"
#include "platform/key_codes.h"

namespace tolvane::catalog {
namespace {

using namespace platform;

// Indexed by letter, A to Z. macOS codes follow the key's place on the keyboard and not the
// alphabet, so an offset from the code of A would give wrong keys.
constexpr std::uint16_t kLetterCodes[26] = {
    kKeyCodeA, kKeyCodeB, kKeyCodeC, kKeyCodeD, kKeyCodeE, kKeyCodeF, kKeyCodeG,
    kKeyCodeH, kKeyCodeI, kKeyCodeJ, kKeyCodeK, kKeyCodeL, kKeyCodeM, kKeyCodeN,
    kKeyCodeO, kKeyCodeP, kKeyCodeQ, kKeyCodeR, kKeyCodeS, kKeyCodeT, kKeyCodeU,
    kKeyCodeV, kKeyCodeW, kKeyCodeX, kKeyCodeY, kKeyCodeZ};
constexpr std::uint16_t kDigitCodes[10] = {kKeyCode0, kKeyCode1, kKeyCode2, kKeyCode3, kKeyCode4,
                                           kKeyCode5, kKeyCode6, kKeyCode7, kKeyCode8, kKeyCode9};

// Keys that belong to none of the computed ranges. The map is built on the first call and not
// changed after, so the reference stays valid.
const std::map<int, MacKey>& Fixed() {
  using namespace core;
  static const std::map<int, MacKey> keys = {
      {kVirtualKeyBackspace, {kKeyCodeDelete, "Backspace"}},
      {kVirtualKeyTab, {kKeyCodeTab, "Tab"}},
      {kVirtualKeyReturn, {kKeyCodeReturn, "Return"}},
      {kVirtualKeyEscape, {kKeyCodeEscape, "Escape"}},
      {kVirtualKeySpace, {kKeyCodeSpace, "Space"}},
      {kVirtualKeyPageUp, {kKeyCodePageUp, "PageUp"}},
      {kVirtualKeyPageDown, {kKeyCodePageDown, "PageDown"}},
      {kVirtualKeyEnd, {kKeyCodeEnd, "End"}},
      {kVirtualKeyHome, {kKeyCodeHome, "Home"}},
      {kVirtualKeyLeft, {kKeyCodeLeftArrow, "Left"}},
      {kVirtualKeyUp, {kKeyCodeUpArrow, "Up"}},
      {kVirtualKeyRight, {kKeyCodeRightArrow, "Right"}},
      {kVirtualKeyDown, {kKeyCodeDownArrow, "Down"}},
      {kVirtualKeyDelete, {kKeyCodeForwardDelete, "Delete"}},
      {kVirtualKeyMultiply, {kKeyCodeKeypadMultiply, "小键盘 *"}},
      {kVirtualKeyAdd, {kKeyCodeKeypadPlus, "小键盘 +"}},
      {kVirtualKeySubtract, {kKeyCodeKeypadMinus, "小键盘 -"}},
      {kVirtualKeyDecimal, {kKeyCodeKeypadDecimal, "小键盘 ."}},
      {kVirtualKeyDivide, {kKeyCodeKeypadDivide, "小键盘 /"}},
      {kVirtualKeySemicolon, {kKeyCodeSemicolon, ";"}},
      {kVirtualKeyEquals, {kKeyCodeEqual, "="}},
      {kVirtualKeyComma, {kKeyCodeComma, ","}},
      {kVirtualKeyMinus, {kKeyCodeMinus, "-"}},
      {kVirtualKeyPeriod, {kKeyCodePeriod, "."}},
      {kVirtualKeySlash, {kKeyCodeSlash, "/"}},
      {kVirtualKeyGrave, {kKeyCodeGrave, "`"}},
      {kVirtualKeyLeftBracket, {kKeyCodeLeftBracket, "["}},
      {kVirtualKeyBackslash, {kKeyCodeBackslash, "\\"}},
      {kVirtualKeyRightBracket, {kKeyCodeRightBracket, "]"}},
      {kVirtualKeyQuote, {kKeyCodeQuote, "'"}},
  };
  return keys;
}

}  // namespace

std::optional<MacKey> MacKeyOfWindowsKey(int windowsKey) {
  // A letter's virtual key is its uppercase ASCII code, so the number serves as both index and
  // label: 0x4A is entry 9 and "J". Digits work the same way.
  if (core::IsLetterVirtualKey(windowsKey))
    return MacKey{kLetterCodes[windowsKey - core::kVirtualKeyA],
                  std::string(1, static_cast<char>(windowsKey))};
  if (core::IsDigitVirtualKey(windowsKey))
    return MacKey{kDigitCodes[windowsKey - core::kVirtualKey0],
                  std::string(1, static_cast<char>(windowsKey))};
  if (core::IsNumpadDigitVirtualKey(windowsKey)) {
    const int digit = windowsKey - core::kVirtualKeyNumpad0;
    return MacKey{kKeypadDigitKeyCodes[digit], "小键盘 " + std::to_string(digit)};
  }
  // Has a meaning only inside the two range tests below; for a key under F1 it is negative and
  // must not be used as an index.
  const int function = windowsKey - core::kVirtualKeyF1;  // F1 is 0
  if (windowsKey >= core::kVirtualKeyF1 && windowsKey <= core::kVirtualKeyF20)
    return MacKey{kFunctionKeyCodes[function], "F" + std::to_string(function + 1)};
  // F22 becomes kShortcutKeyF21 + 1 with the label "F22". These codes start right after the last
  // macOS one, so they collide with no real key.
  if (windowsKey >= core::kVirtualKeyF21 && windowsKey <= core::kVirtualKeyF24)
    return MacKey{catalog::kShortcutKeyF21 + windowsKey - core::kVirtualKeyF21,
                  "F" + std::to_string(function + 1)};
  auto fixed = Fixed().find(windowsKey);
  if (fixed == Fixed().end())
    return std::nullopt;
  return fixed->second;
}

std::optional<int> WindowsKeyOfMacKey(std::int64_t macCode) {
  static const std::map<std::int64_t, int> keys = [] {
    std::map<std::int64_t, int> table;
    for (int windowsKey = 1; windowsKey <= core::kVirtualKeyLast; ++windowsKey) {
      // emplace keeps the first entry, so the lowest Windows key wins if several share a macOS
      // code.
      if (std::optional<MacKey> key = MacKeyOfWindowsKey(windowsKey))
        table.emplace(key->code, windowsKey);
    }
    return table;
  }();
  auto found = keys.find(macCode);
  if (found == keys.end())
    return std::nullopt;
  return found->second;
}

std::optional<std::string> WindowsKeyNameOfMacKey(std::int64_t macCode) {
  // Built once; a later Windows key replaces an earlier one with the same macOS code.
  static const std::map<std::int64_t, std::string> names = [] {
    std::map<std::int64_t, std::string> table;
    for (int windowsKey = 1; windowsKey <= core::kVirtualKeyLast; ++windowsKey) {
      auto gesture = core::ShortcutGesture::Create(windowsKey, true, false, false, false);
      std::optional<MacKey> key = MacKeyOfWindowsKey(windowsKey);
      // A name needs both a gesture form and a macOS key.
      if (!gesture || !key)
        continue;
      std::string text = U8(gesture->ConfigString());
      // Control is there only to form a gesture; cutting its prefix leaves the bare key name, as
      // from "Ctrl+VK_J" to "VK_J".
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
