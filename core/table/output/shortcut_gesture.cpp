#include "core/table/output/shortcut_gesture.h"

#include <array>
#include <vector>

#include "core/table/keys/virtual_keys.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

constexpr std::array<ShortcutKeyName, 26> kFixedNames{{
    {u"VK_BACK", kVirtualKeyBackspace},
    {u"VK_TAB", kVirtualKeyTab},
    {u"VK_RETURN", kVirtualKeyReturn},
    {u"VK_ESCAPE", kVirtualKeyEscape},
    {u"VK_SPACE", kVirtualKeySpace},
    {u"VK_PRIOR", kVirtualKeyPageUp},
    {u"VK_NEXT", kVirtualKeyPageDown},
    {u"VK_END", kVirtualKeyEnd},
    {u"VK_HOME", kVirtualKeyHome},
    {u"VK_LEFT", kVirtualKeyLeft},
    {u"VK_UP", kVirtualKeyUp},
    {u"VK_RIGHT", kVirtualKeyRight},
    {u"VK_DOWN", kVirtualKeyDown},
    {u"VK_INSERT", kVirtualKeyInsert},
    {u"VK_DELETE", kVirtualKeyDelete},
    {u"VK_OEM_1", kVirtualKeySemicolon},
    {u"VK_OEM_PLUS", kVirtualKeyEquals},
    {u"VK_OEM_COMMA", kVirtualKeyComma},
    {u"VK_OEM_MINUS", kVirtualKeyMinus},
    {u"VK_OEM_PERIOD", kVirtualKeyPeriod},
    {u"VK_OEM_2", kVirtualKeySlash},
    {u"VK_OEM_3", kVirtualKeyGrave},
    {u"VK_OEM_4", kVirtualKeyLeftBracket},
    {u"VK_OEM_5", kVirtualKeyBackslash},
    {u"VK_OEM_6", kVirtualKeyRightBracket},
    {u"VK_OEM_7", kVirtualKeyQuote},
}};

// Storage for the generated names ("VK_0", "VK_F12", ...) that the views of the table refer to.
struct NameTable {
  std::vector<std::u16string> generated;
  std::vector<ShortcutKeyName> names;

  NameTable() {
    generated.reserve(10 + 26 + 24);
    for (char16_t c = u'0'; c <= u'9'; ++c)
      generated.push_back(std::u16string(u"VK_") + c);
    for (char16_t c = u'A'; c <= u'Z'; ++c)
      generated.push_back(std::u16string(u"VK_") + c);
    for (int f = 1; f <= 24; ++f) {
      std::u16string name = u"VK_F";
      if (f >= 10)
        name += char16_t(u'0' + f / 10);
      name += char16_t(u'0' + f % 10);
      generated.push_back(std::move(name));
    }
    names.assign(kFixedNames.begin(), kFixedNames.end());
    for (std::size_t i = 0; i < generated.size(); ++i) {
      const std::int32_t key = i < 10   ? std::int32_t(kVirtualKey0 + i)
                               : i < 36 ? std::int32_t(kVirtualKeyA + i - 10)
                                        : std::int32_t(kVirtualKeyF1 + i - 36);
      names.push_back({generated[i], key});
    }
  }
};

int hexValue(char16_t unit) {
  if (unit >= u'0' && unit <= u'9')
    return unit - u'0';
  if (unit >= u'A' && unit <= u'F')
    return unit - u'A' + 10;
  return -1;
}

// "0X" followed by white space, hexadecimal digits (value at most 0xFF) and white space.
std::optional<std::int32_t> parseHexKey(std::u16string_view folded) {
  std::u16string_view rest = folded.substr(2);
  while (!rest.empty() && IsDotNetWhiteSpace(rest.front()))
    rest.remove_prefix(1);
  std::size_t digits = 0;
  std::int32_t value = 0;
  while (digits < rest.size() && hexValue(rest[digits]) >= 0) {
    value = value * 16 + hexValue(rest[digits]);
    if (value > 0xFF)
      return std::nullopt;
    ++digits;
  }
  if (digits == 0)
    return std::nullopt;
  rest.remove_prefix(digits);
  while (!rest.empty() && IsDotNetWhiteSpace(rest.front()))
    rest.remove_prefix(1);
  if (!rest.empty())
    return std::nullopt;
  return value;
}

std::optional<std::int32_t> parseKey(std::u16string_view folded) {
  if (folded.starts_with(u"0X"))
    return parseHexKey(folded);
  for (const ShortcutKeyName& entry : ShortcutGestureNames()) {
    if (entry.name == folded)
      return entry.virtualKey;
  }
  return std::nullopt;
}

// Sets a modifier flag; false when it was already set.
bool setOnce(bool& flag) {
  if (flag)
    return false;
  flag = true;
  return true;
}

}  // namespace

std::span<const ShortcutKeyName> ShortcutGestureNames() {
  static const NameTable table;
  return table.names;
}

std::optional<ShortcutGesture> ShortcutGesture::Create(std::int32_t virtualKey, bool control,
                                                       bool alt, bool shift, bool win) {
  if (win || virtualKey < 1 || virtualKey > kVirtualKeyLast || (!control && !alt) ||
      IsModifierVirtualKey(virtualKey)) {
    return std::nullopt;
  }
  return ShortcutGesture{virtualKey, control, alt, shift};
}

std::optional<ShortcutGesture> ShortcutGesture::Parse(std::u16string_view text) {
  bool control = false, alt = false, shift = false, win = false;
  std::optional<std::int32_t> key;
  while (true) {
    const std::size_t plus = text.find(u'+');
    const std::u16string_view piece = TrimText(text.substr(0, plus));
    if (piece.empty())
      return std::nullopt;
    const std::u16string folded = FoldOrdinalCode(piece);
    bool accepted = true;
    if (folded == u"CTRL" || folded == u"CONTROL") {
      accepted = setOnce(control);
    } else if (folded == u"ALT") {
      accepted = setOnce(alt);
    } else if (folded == u"SHIFT") {
      accepted = setOnce(shift);
    } else if (folded == u"WIN" || folded == u"WINDOWS") {
      accepted = setOnce(win);
    } else {
      accepted = !key.has_value();
      key = parseKey(folded);
      accepted = accepted && key.has_value();
    }
    if (!accepted)
      return std::nullopt;
    if (plus == std::u16string_view::npos)
      break;
    text.remove_prefix(plus + 1);
  }
  if (!key)
    return std::nullopt;
  return Create(*key, control, alt, shift, win);
}

bool ShortcutGesture::Matches(std::int32_t key, bool shiftHeld, bool controlHeld, bool altHeld,
                              bool winHeld) const {
  return !winHeld && key == virtualKey && shiftHeld == shift && controlHeld == control &&
         altHeld == alt;
}

std::u16string ShortcutGesture::ConfigString() const {
  std::u16string text;
  if (control)
    text += u"Ctrl+";
  if (alt)
    text += u"Alt+";
  if (shift)
    text += u"Shift+";
  for (const ShortcutKeyName& entry : ShortcutGestureNames()) {
    if (entry.virtualKey == virtualKey)
      return text + std::u16string(entry.name);
  }
  constexpr std::u16string_view kHex = u"0123456789ABCDEF";
  text += u"0x";
  text += kHex[(virtualKey >> 4) & 0xF];
  text += kHex[virtualKey & 0xF];
  return text;
}

std::int32_t ReservedShortcutConflict(const ShortcutGesture& gesture, bool ctrlSpaceReserved,
                                      bool altBackslashReserved) {
  const bool controlOnly = gesture.control && !gesture.alt && !gesture.shift;
  const bool altOnly = gesture.alt && !gesture.control && !gesture.shift;
  if (ctrlSpaceReserved && gesture.virtualKey == kVirtualKeySpace && controlOnly)
    return kCtrlSpaceConflict;
  if (altBackslashReserved && gesture.virtualKey == kVirtualKeyBackslash && altOnly)
    return kAltBackslashConflict;
  if (gesture.virtualKey < kVirtualKey1 || gesture.virtualKey > kVirtualKey9)
    return kNoShortcutConflict;
  if (gesture.control && !gesture.alt)
    return kCtrlDigitConflict;
  if (altOnly)
    return kAltDigitConflict;
  return kNoShortcutConflict;
}

}  // namespace tolvane::core
