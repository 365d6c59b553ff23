#pragma once

// Windows virtual keys: the vocabulary of the stored selection keys and Ctrl/Alt gestures, and of
// the keys the table and sentence engines read. Letters and digits are their ASCII capitals.

#include <cstdint>

namespace tolvane::core {

inline constexpr std::int32_t kVirtualKeyLeftButton = 1;
inline constexpr std::int32_t kVirtualKeyRightButton = 2;
inline constexpr std::int32_t kVirtualKeyMiddleButton = 4;
inline constexpr std::int32_t kVirtualKeyXButton1 = 5;
inline constexpr std::int32_t kVirtualKeyXButton2 = 6;
inline constexpr std::int32_t kVirtualKeyBackspace = 8;
inline constexpr std::int32_t kVirtualKeyTab = 9;
inline constexpr std::int32_t kVirtualKeyReturn = 13;
inline constexpr std::int32_t kVirtualKeyShift = 16;  // either side
inline constexpr std::int32_t kVirtualKeyControl = 17;
inline constexpr std::int32_t kVirtualKeyAlt = 18;
inline constexpr std::int32_t kVirtualKeyCapsLock = 20;
inline constexpr std::int32_t kVirtualKeyEscape = 27;
inline constexpr std::int32_t kVirtualKeySpace = 32;
inline constexpr std::int32_t kVirtualKeyPageUp = 33;
inline constexpr std::int32_t kVirtualKeyPageDown = 34;
inline constexpr std::int32_t kVirtualKeyEnd = 35;
inline constexpr std::int32_t kVirtualKeyHome = 36;
inline constexpr std::int32_t kVirtualKeyLeft = 37;
inline constexpr std::int32_t kVirtualKeyUp = 38;
inline constexpr std::int32_t kVirtualKeyRight = 39;
inline constexpr std::int32_t kVirtualKeyDown = 40;
inline constexpr std::int32_t kVirtualKeyInsert = 45;
inline constexpr std::int32_t kVirtualKeyDelete = 46;
inline constexpr std::int32_t kVirtualKey0 = '0';
inline constexpr std::int32_t kVirtualKey1 = '1';
inline constexpr std::int32_t kVirtualKey9 = '9';
inline constexpr std::int32_t kVirtualKeyA = 'A';
inline constexpr std::int32_t kVirtualKeyZ = 'Z';
inline constexpr std::int32_t kVirtualKeyLeftWindows = 91;
inline constexpr std::int32_t kVirtualKeyRightWindows = 92;
inline constexpr std::int32_t kVirtualKeyNumpad0 = 96;
inline constexpr std::int32_t kVirtualKeyNumpad9 = 105;
inline constexpr std::int32_t kVirtualKeyMultiply = 106;
inline constexpr std::int32_t kVirtualKeyAdd = 107;
inline constexpr std::int32_t kVirtualKeySeparator = 108;
inline constexpr std::int32_t kVirtualKeySubtract = 109;
inline constexpr std::int32_t kVirtualKeyDecimal = 110;
inline constexpr std::int32_t kVirtualKeyDivide = 111;
inline constexpr std::int32_t kVirtualKeyF1 = 112;  // F1 to F24 follow in sequence
inline constexpr std::int32_t kVirtualKeyF20 = 131;
inline constexpr std::int32_t kVirtualKeyF21 = 132;
inline constexpr std::int32_t kVirtualKeyF24 = 135;
inline constexpr std::int32_t kVirtualKeyLeftShift = 160;
inline constexpr std::int32_t kVirtualKeyRightShift = 161;
inline constexpr std::int32_t kVirtualKeyLeftControl = 162;
inline constexpr std::int32_t kVirtualKeyRightControl = 163;
inline constexpr std::int32_t kVirtualKeyLeftAlt = 164;
inline constexpr std::int32_t kVirtualKeyRightAlt = 165;
inline constexpr std::int32_t kVirtualKeySemicolon = 186;  // OEM 1
inline constexpr std::int32_t kVirtualKeyEquals = 187;     // OEM plus
inline constexpr std::int32_t kVirtualKeyComma = 188;
inline constexpr std::int32_t kVirtualKeyMinus = 189;
inline constexpr std::int32_t kVirtualKeyPeriod = 190;
inline constexpr std::int32_t kVirtualKeySlash = 191;         // OEM 2
inline constexpr std::int32_t kVirtualKeyGrave = 192;         // OEM 3
inline constexpr std::int32_t kVirtualKeyLeftBracket = 219;   // OEM 4
inline constexpr std::int32_t kVirtualKeyBackslash = 220;     // OEM 5
inline constexpr std::int32_t kVirtualKeyRightBracket = 221;  // OEM 6
inline constexpr std::int32_t kVirtualKeyQuote = 222;         // OEM 7
inline constexpr std::int32_t kVirtualKeyLast = 255;

constexpr bool IsLetterVirtualKey(std::int32_t key) {
  return key >= kVirtualKeyA && key <= kVirtualKeyZ;
}

// The lower-case letter of a letter key.
constexpr char16_t LetterOfVirtualKey(std::int32_t key) {
  return static_cast<char16_t>(key - kVirtualKeyA + u'a');
}

constexpr bool IsDigitVirtualKey(std::int32_t key) {
  return key >= kVirtualKey0 && key <= kVirtualKey9;
}

constexpr bool IsNumpadDigitVirtualKey(std::int32_t key) {
  return key >= kVirtualKeyNumpad0 && key <= kVirtualKeyNumpad9;
}

// A main-row or keypad digit.
constexpr bool IsAnyDigitVirtualKey(std::int32_t key) {
  return IsDigitVirtualKey(key) || IsNumpadDigitVirtualKey(key);
}

// The keypad's operator keys, * + separator - . /.
constexpr bool IsNumpadOperatorVirtualKey(std::int32_t key) {
  return key >= kVirtualKeyMultiply && key <= kVirtualKeyDivide;
}

// Page Up, Page Down, End, Home, the arrows and (forward) Delete.
constexpr bool IsNavigationVirtualKey(std::int32_t key) {
  return (key >= kVirtualKeyPageUp && key <= kVirtualKeyDown) || key == kVirtualKeyDelete;
}

constexpr bool IsFunctionVirtualKey(std::int32_t key) {
  return key >= kVirtualKeyF1 && key <= kVirtualKeyF24;
}

// Shift, either side or one.
constexpr bool IsShiftVirtualKey(std::int32_t key) {
  return key == kVirtualKeyLeftShift || key == kVirtualKeyRightShift || key == kVirtualKeyShift;
}

// Shift, Control, Alt (either side or one), the Windows keys; Caps Lock is not one.
constexpr bool IsModifierVirtualKey(std::int32_t key) {
  return key == kVirtualKeyShift || key == kVirtualKeyControl || key == kVirtualKeyAlt ||
         key == kVirtualKeyLeftWindows || key == kVirtualKeyRightWindows ||
         (key >= kVirtualKeyLeftShift && key <= kVirtualKeyRightAlt);
}

}  // namespace tolvane::core
