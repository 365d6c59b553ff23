/*
 * Names the X11 keysyms of keys that mostly type no printable character, for comparison with
 * DesktopKeyEvent's keysym. A keysym names what a key means after Shift and the layout are
 * applied, so one physical key can arrive under several of these values. The function keys are
 * evenly spaced, which lets FunctionKeySym compute theirs; the rest are plain constants without
 * state.
 */
#pragma once

// The desktop's key symbols (X11 keysyms), as key events arrive with them and as the Rime engine
// reads keys. Only the translation in platform/ turns them into key codes.

#include <cstdint>

namespace tolvane::platform {

// Printable ASCII characters have their own code as keysym, so space is 0x20 and the grave accent
// 0x60.
inline constexpr std::uint32_t kKeySymSpace = 0x0020;
inline constexpr std::uint32_t kKeySymGrave = 0x0060;
// X11 layouts commonly send this for Shift+Tab, so a check for kKeySymTab alone misses the shifted
// key.
inline constexpr std::uint32_t kKeySymIsoLeftTab = 0xfe20;
inline constexpr std::uint32_t kKeySymBackSpace = 0xff08;
inline constexpr std::uint32_t kKeySymTab = 0xff09;
inline constexpr std::uint32_t kKeySymClear = 0xff0b;
inline constexpr std::uint32_t kKeySymReturn = 0xff0d;
inline constexpr std::uint32_t kKeySymEscape = 0xff1b;
inline constexpr std::uint32_t kKeySymHome = 0xff50;
inline constexpr std::uint32_t kKeySymLeft = 0xff51;
inline constexpr std::uint32_t kKeySymUp = 0xff52;
inline constexpr std::uint32_t kKeySymRight = 0xff53;
inline constexpr std::uint32_t kKeySymDown = 0xff54;
inline constexpr std::uint32_t kKeySymPageUp = 0xff55;    // Prior
inline constexpr std::uint32_t kKeySymPageDown = 0xff56;  // Next
inline constexpr std::uint32_t kKeySymEnd = 0xff57;
inline constexpr std::uint32_t kKeySymInsert = 0xff63;
inline constexpr std::uint32_t kKeySymMenu = 0xff67;
inline constexpr std::uint32_t kKeySymHelp = 0xff6a;
inline constexpr std::uint32_t kKeySymNumLock = 0xff7f;
inline constexpr std::uint32_t kKeySymKeypadEnter = 0xff8d;
// The keypad sends these in place of its digits and decimal point while Num Lock is off; they
// differ from the keysyms of the separate navigation keys.
inline constexpr std::uint32_t kKeySymKeypadHome = 0xff95;
inline constexpr std::uint32_t kKeySymKeypadLeft = 0xff96;
inline constexpr std::uint32_t kKeySymKeypadUp = 0xff97;
inline constexpr std::uint32_t kKeySymKeypadRight = 0xff98;
inline constexpr std::uint32_t kKeySymKeypadDown = 0xff99;
inline constexpr std::uint32_t kKeySymKeypadPageUp = 0xff9a;
inline constexpr std::uint32_t kKeySymKeypadPageDown = 0xff9b;
inline constexpr std::uint32_t kKeySymKeypadEnd = 0xff9c;
inline constexpr std::uint32_t kKeySymKeypadBegin = 0xff9d;
inline constexpr std::uint32_t kKeySymKeypadInsert = 0xff9e;
inline constexpr std::uint32_t kKeySymKeypadDelete = 0xff9f;
inline constexpr std::uint32_t kKeySymKeypadMultiply = 0xffaa;
inline constexpr std::uint32_t kKeySymKeypadAdd = 0xffab;
inline constexpr std::uint32_t kKeySymKeypadSeparator = 0xffac;
inline constexpr std::uint32_t kKeySymKeypadSubtract = 0xffad;
inline constexpr std::uint32_t kKeySymKeypadDecimal = 0xffae;
inline constexpr std::uint32_t kKeySymKeypadDivide = 0xffaf;
// The ten digits are consecutive, so subtracting this one gives the digit: 0xffb7 - 0xffb0 is 7.
inline constexpr std::uint32_t kKeySymKeypad0 = 0xffb0;
inline constexpr std::uint32_t kKeySymKeypad1 = 0xffb1;
inline constexpr std::uint32_t kKeySymKeypad2 = 0xffb2;
inline constexpr std::uint32_t kKeySymKeypad3 = 0xffb3;
inline constexpr std::uint32_t kKeySymKeypad4 = 0xffb4;
inline constexpr std::uint32_t kKeySymKeypad5 = 0xffb5;
inline constexpr std::uint32_t kKeySymKeypad6 = 0xffb6;
inline constexpr std::uint32_t kKeySymKeypad7 = 0xffb7;
inline constexpr std::uint32_t kKeySymKeypad8 = 0xffb8;
inline constexpr std::uint32_t kKeySymKeypad9 = 0xffb9;
inline constexpr std::uint32_t kKeySymKeypadEqual = 0xffbd;
inline constexpr std::uint32_t kKeySymF1 = 0xffbe;  // F1 to F24 follow in sequence
inline constexpr std::uint32_t kKeySymF24 = 0xffd5;
inline constexpr std::uint32_t kKeySymShiftL = 0xffe1;
inline constexpr std::uint32_t kKeySymShiftR = 0xffe2;
inline constexpr std::uint32_t kKeySymControlL = 0xffe3;
inline constexpr std::uint32_t kKeySymControlR = 0xffe4;
inline constexpr std::uint32_t kKeySymCapsLock = 0xffe5;
inline constexpr std::uint32_t kKeySymShiftLock = 0xffe6;
inline constexpr std::uint32_t kKeySymMetaL = 0xffe7;
inline constexpr std::uint32_t kKeySymMetaR = 0xffe8;
inline constexpr std::uint32_t kKeySymAltL = 0xffe9;
inline constexpr std::uint32_t kKeySymAltR = 0xffea;
inline constexpr std::uint32_t kKeySymSuperL = 0xffeb;
inline constexpr std::uint32_t kKeySymSuperR = 0xffec;
// Forward delete, far from its neighbours in value; the key that kKeyCodeDelete names is
// kKeySymBackSpace here.
inline constexpr std::uint32_t kKeySymDelete = 0xffff;

// The keysym of function key Fn (1 to 24).
constexpr std::uint32_t FunctionKeySym(int n) {
  // Counts from F1, so F5 is 0xffbe + 4 = 0xffc2. The range is the caller's duty: 0 would give
  // 0xffbd, the keypad's equals key.
  return kKeySymF1 + static_cast<std::uint32_t>(n - 1);
}

}  // namespace tolvane::platform
