/*
 * Names the numbers that KeyEvent carries in two separate fields: the key's code in keyCode, and
 * the character of an arrow, function or navigation key in charactersIgnoringModifiers. The codes
 * of function keys and keypad digits are not evenly spaced, so two tables list them in natural
 * order and the lookup functions search those tables to turn a code back into its number. Arrow
 * codes and the private-use characters lie in closed ranges, so they are tested by their two ends.
 * Everything is constexpr and stateless, so the calls need no order.
 */
#pragma once

// The controller's key vocabulary: macOS virtual key codes, as KeyEvent carries them and stored
// shortcuts record them, and the private-use characters that function and navigation keys type.
// A character key's code names where it sits on a US keyboard.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tolvane::platform {

// Zero is a real key here, so a code of 0 cannot stand for "no key". A KeyEvent left at its
// defaults has keyCode 0 and reads as A.
inline constexpr std::uint16_t kKeyCodeA = 0;
inline constexpr std::uint16_t kKeyCodeS = 1;
inline constexpr std::uint16_t kKeyCodeD = 2;
inline constexpr std::uint16_t kKeyCodeF = 3;
inline constexpr std::uint16_t kKeyCodeH = 4;
inline constexpr std::uint16_t kKeyCodeG = 5;
inline constexpr std::uint16_t kKeyCodeZ = 6;
inline constexpr std::uint16_t kKeyCodeX = 7;
inline constexpr std::uint16_t kKeyCodeC = 8;
inline constexpr std::uint16_t kKeyCodeV = 9;
inline constexpr std::uint16_t kKeyCodeSection = 10;  // ISO keyboards, left of 1
inline constexpr std::uint16_t kKeyCodeB = 11;
inline constexpr std::uint16_t kKeyCodeQ = 12;
inline constexpr std::uint16_t kKeyCodeW = 13;
inline constexpr std::uint16_t kKeyCodeE = 14;
inline constexpr std::uint16_t kKeyCodeR = 15;
inline constexpr std::uint16_t kKeyCodeY = 16;
inline constexpr std::uint16_t kKeyCodeT = 17;
// The digit row is not in numeric order: 6 (22) comes before 5 (23), and 9 (25) before 7 (26).
// Subtracting kKeyCode1 therefore gives wrong digits: 22 - 18 + 1 is 5, yet 22 is the 6 key.
inline constexpr std::uint16_t kKeyCode1 = 18;
inline constexpr std::uint16_t kKeyCode2 = 19;
inline constexpr std::uint16_t kKeyCode3 = 20;
inline constexpr std::uint16_t kKeyCode4 = 21;
inline constexpr std::uint16_t kKeyCode6 = 22;
inline constexpr std::uint16_t kKeyCode5 = 23;
inline constexpr std::uint16_t kKeyCodeEqual = 24;
inline constexpr std::uint16_t kKeyCode9 = 25;
inline constexpr std::uint16_t kKeyCode7 = 26;
inline constexpr std::uint16_t kKeyCodeMinus = 27;
inline constexpr std::uint16_t kKeyCode8 = 28;
inline constexpr std::uint16_t kKeyCode0 = 29;
inline constexpr std::uint16_t kKeyCodeRightBracket = 30;
inline constexpr std::uint16_t kKeyCodeO = 31;
inline constexpr std::uint16_t kKeyCodeU = 32;
inline constexpr std::uint16_t kKeyCodeLeftBracket = 33;
inline constexpr std::uint16_t kKeyCodeI = 34;
inline constexpr std::uint16_t kKeyCodeP = 35;
inline constexpr std::uint16_t kKeyCodeReturn = 36;
inline constexpr std::uint16_t kKeyCodeL = 37;
inline constexpr std::uint16_t kKeyCodeJ = 38;
inline constexpr std::uint16_t kKeyCodeQuote = 39;
inline constexpr std::uint16_t kKeyCodeK = 40;
inline constexpr std::uint16_t kKeyCodeSemicolon = 41;
inline constexpr std::uint16_t kKeyCodeBackslash = 42;
inline constexpr std::uint16_t kKeyCodeComma = 43;
inline constexpr std::uint16_t kKeyCodeSlash = 44;
inline constexpr std::uint16_t kKeyCodeN = 45;
inline constexpr std::uint16_t kKeyCodeM = 46;
inline constexpr std::uint16_t kKeyCodePeriod = 47;
inline constexpr std::uint16_t kKeyCodeTab = 48;
inline constexpr std::uint16_t kKeyCodeSpace = 49;
inline constexpr std::uint16_t kKeyCodeGrave = 50;
// Erases backwards; the key that erases forwards is kKeyCodeForwardDelete, 117. The X11 names
// differ: there this key is BackSpace, and Delete is the forward one.
inline constexpr std::uint16_t kKeyCodeDelete = 51;  // Backspace
inline constexpr std::uint16_t kKeyCodeEscape = 53;
// The modifier names without a side are the left keys. Right Command sits just below its left
// partner, while the other right-hand modifiers follow at 60 to 62, so no fixed offset leads from
// one side to the other.
inline constexpr std::uint16_t kKeyCodeRightCommand = 54;
inline constexpr std::uint16_t kKeyCodeCommand = 55;
inline constexpr std::uint16_t kKeyCodeShift = 56;
inline constexpr std::uint16_t kKeyCodeCapsLock = 57;
inline constexpr std::uint16_t kKeyCodeOption = 58;
inline constexpr std::uint16_t kKeyCodeControl = 59;
inline constexpr std::uint16_t kKeyCodeRightShift = 60;
inline constexpr std::uint16_t kKeyCodeRightOption = 61;
inline constexpr std::uint16_t kKeyCodeRightControl = 62;
inline constexpr std::uint16_t kKeyCodeFunction = 63;
inline constexpr std::uint16_t kKeyCodeF17 = 64;
inline constexpr std::uint16_t kKeyCodeKeypadDecimal = 65;
inline constexpr std::uint16_t kKeyCodeKeypadMultiply = 67;
inline constexpr std::uint16_t kKeyCodeKeypadPlus = 69;
inline constexpr std::uint16_t kKeyCodeKeypadClear = 71;
inline constexpr std::uint16_t kKeyCodeVolumeUp = 72;
inline constexpr std::uint16_t kKeyCodeVolumeDown = 73;
inline constexpr std::uint16_t kKeyCodeMute = 74;
inline constexpr std::uint16_t kKeyCodeKeypadDivide = 75;
inline constexpr std::uint16_t kKeyCodeKeypadEnter = 76;
inline constexpr std::uint16_t kKeyCodeKeypadMinus = 78;
inline constexpr std::uint16_t kKeyCodeF18 = 79;
inline constexpr std::uint16_t kKeyCodeF19 = 80;
inline constexpr std::uint16_t kKeyCodeKeypadEquals = 81;
// Digits 0 to 7 run from 82 to 89, but 8 and 9 are 91 and 92. Use KeypadDigit rather than
// subtraction, which would make 8 come out as 9.
inline constexpr std::uint16_t kKeyCodeKeypad0 = 82;
inline constexpr std::uint16_t kKeyCodeKeypad1 = 83;
inline constexpr std::uint16_t kKeyCodeKeypad2 = 84;
inline constexpr std::uint16_t kKeyCodeKeypad3 = 85;
inline constexpr std::uint16_t kKeyCodeKeypad4 = 86;
inline constexpr std::uint16_t kKeyCodeKeypad5 = 87;
inline constexpr std::uint16_t kKeyCodeKeypad6 = 88;
inline constexpr std::uint16_t kKeyCodeKeypad7 = 89;
inline constexpr std::uint16_t kKeyCodeF20 = 90;
inline constexpr std::uint16_t kKeyCodeKeypad8 = 91;
inline constexpr std::uint16_t kKeyCodeKeypad9 = 92;
inline constexpr std::uint16_t kKeyCodeYen = 93;          // JIS
inline constexpr std::uint16_t kKeyCodeUnderscore = 94;   // JIS
inline constexpr std::uint16_t kKeyCodeKeypadComma = 95;  // JIS
inline constexpr std::uint16_t kKeyCodeF5 = 96;
inline constexpr std::uint16_t kKeyCodeF6 = 97;
inline constexpr std::uint16_t kKeyCodeF7 = 98;
inline constexpr std::uint16_t kKeyCodeF3 = 99;
inline constexpr std::uint16_t kKeyCodeF8 = 100;
inline constexpr std::uint16_t kKeyCodeF9 = 101;
inline constexpr std::uint16_t kKeyCodeEisu = 102;  // JIS
inline constexpr std::uint16_t kKeyCodeF11 = 103;
inline constexpr std::uint16_t kKeyCodeKana = 104;  // JIS
inline constexpr std::uint16_t kKeyCodeF13 = 105;
inline constexpr std::uint16_t kKeyCodeF16 = 106;
inline constexpr std::uint16_t kKeyCodeF14 = 107;
inline constexpr std::uint16_t kKeyCodeF10 = 109;
inline constexpr std::uint16_t kKeyCodeMenu = 110;
inline constexpr std::uint16_t kKeyCodeF12 = 111;
inline constexpr std::uint16_t kKeyCodeF15 = 113;
inline constexpr std::uint16_t kKeyCodeHelp = 114;  // Insert on PC keyboards
inline constexpr std::uint16_t kKeyCodeHome = 115;
inline constexpr std::uint16_t kKeyCodePageUp = 116;
inline constexpr std::uint16_t kKeyCodeForwardDelete = 117;
inline constexpr std::uint16_t kKeyCodeF4 = 118;
inline constexpr std::uint16_t kKeyCodeEnd = 119;
inline constexpr std::uint16_t kKeyCodeF2 = 120;
inline constexpr std::uint16_t kKeyCodePageDown = 121;
inline constexpr std::uint16_t kKeyCodeF1 = 122;
// The four arrows must stay contiguous, from left at 123 to up at 126, because IsArrowKeyCode
// checks just those two ends.
inline constexpr std::uint16_t kKeyCodeLeftArrow = 123;
inline constexpr std::uint16_t kKeyCodeRightArrow = 124;
inline constexpr std::uint16_t kKeyCodeDownArrow = 125;
inline constexpr std::uint16_t kKeyCodeUpArrow = 126;
// The highest value and not a count: a table indexed by key code needs kKeyCodeLast + 1 entries,
// 128.
inline constexpr std::uint16_t kKeyCodeLast = 127;  // no key code lies above

// F1 to F20 in order; the codes do not run in sequence.
inline constexpr std::array<std::uint16_t, 20> kFunctionKeyCodes = {
    kKeyCodeF1,  kKeyCodeF2,  kKeyCodeF3,  kKeyCodeF4,  kKeyCodeF5,  kKeyCodeF6,  kKeyCodeF7,
    kKeyCodeF8,  kKeyCodeF9,  kKeyCodeF10, kKeyCodeF11, kKeyCodeF12, kKeyCodeF13, kKeyCodeF14,
    kKeyCodeF15, kKeyCodeF16, kKeyCodeF17, kKeyCodeF18, kKeyCodeF19, kKeyCodeF20};

// Keypad 0 to 9 in order; the codes skip 90 (F20).
inline constexpr std::array<std::uint16_t, 10> kKeypadDigitKeyCodes = {
    kKeyCodeKeypad0, kKeyCodeKeypad1, kKeyCodeKeypad2, kKeyCodeKeypad3, kKeyCodeKeypad4,
    kKeyCodeKeypad5, kKeyCodeKeypad6, kKeyCodeKeypad7, kKeyCodeKeypad8, kKeyCodeKeypad9};

// The n of Fn (1 to 20) for a function key's code; 0 for any other key.
constexpr int FunctionKeyNumber(std::uint16_t code) {
  // The table holds Fn at index n - 1, so the match's index plus one is the number: code 96 (F5)
  // is found at index 4 and gives 5, code 64 (F17) at index 16 and gives 17. Reordering the table
  // would change the answers.
  for (std::size_t i = 0; i < kFunctionKeyCodes.size(); ++i)
    if (kFunctionKeyCodes[i] == code)
      return static_cast<int>(i) + 1;
  // Zero is free to mean "not a function key" because the numbers start at 1, so the result can be
  // tested as a condition.
  return 0;
}

// The digit of a keypad digit key; -1 for any other key.
constexpr int KeypadDigit(std::uint16_t code) {
  // Here the index is the digit itself: code 91 is found at index 8 and gives 8, while 90, which
  // is F20, matches nothing.
  for (std::size_t i = 0; i < kKeypadDigitKeyCodes.size(); ++i)
    if (kKeypadDigitKeyCodes[i] == code)
      return static_cast<int>(i);
  // Zero is a valid digit, so a miss has to be negative. Compare the result with 0 (>= 0) instead
  // of testing it as a condition, which would reject keypad 0 and accept a miss.
  return -1;
}

// Relies on left and up being the lowest and highest arrow codes, with right and down between
// them.
constexpr bool IsArrowKeyCode(std::uint16_t code) {
  return code >= kKeyCodeLeftArrow && code <= kKeyCodeUpArrow;
}

// The private-use characters function and navigation keys type (charactersIgnoringModifiers).
inline constexpr char16_t kUpArrowCharacter = 0xF700;
// The characters run up, down, left, right, but the key codes run left, right, down, up, so one
// cannot be computed from the other by an offset.
inline constexpr char16_t kDownArrowCharacter = 0xF701;
inline constexpr char16_t kLeftArrowCharacter = 0xF702;
inline constexpr char16_t kRightArrowCharacter = 0xF703;
inline constexpr char16_t kF1Character = 0xF704;  // F1 to F24 follow in sequence
// F21 is 0xF704 + 20 and F24 is 0xF704 + 23. F21 to F24 have no key code above, so the character
// is what tells them apart.
inline constexpr char16_t kF21Character = 0xF718;
inline constexpr char16_t kF24Character = 0xF71B;
inline constexpr char16_t kForwardDeleteCharacter = 0xF728;
// From here the named characters have gaps, such as 0xF72A between Home and End, so arithmetic
// from one to the next does not work.
inline constexpr char16_t kHomeCharacter = 0xF729;
inline constexpr char16_t kEndCharacter = 0xF72B;
inline constexpr char16_t kPageUpCharacter = 0xF72C;
inline constexpr char16_t kPageDownCharacter = 0xF72D;
inline constexpr char16_t kHelpCharacter = 0xF746;
// Same value as kUpArrowCharacter, as the up arrow opens the range. The upper end, 0xF8FF, is the
// last character of Unicode's basic private-use area.
inline constexpr char16_t kFirstFunctionKeyCharacter = 0xF700;
inline constexpr char16_t kLastFunctionKeyCharacter = 0xF8FF;

// Accepts the whole range, including values without a name here: 0xF72A passes, 0xF6FF does not.
// Surrogates lie below the range, so half of a pair is not mistaken for a function key.
constexpr bool IsFunctionKeyCharacter(char16_t c) {
  return c >= kFirstFunctionKeyCharacter && c <= kLastFunctionKeyCharacter;
}

}  // namespace tolvane::platform
