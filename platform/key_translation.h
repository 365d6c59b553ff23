#pragma once

// Turns the desktop's key events (evdev key code, X11 keysym and modifier state) into KeyEvent,
// once, for every consumer. X11 reports the modifier state as it was before the event and has no
// auto-repeat flag: the translator derives both from the keys it has seen go down and up.

#include <bitset>
#include <cstdint>
#include <optional>

#include "platform/key_event.h"

namespace tolvane::platform {

// X11 modifier state bits as the desktop reports them.
inline constexpr std::uint32_t kDesktopShiftMask = 1u << 0;
inline constexpr std::uint32_t kDesktopLockMask = 1u << 1;
inline constexpr std::uint32_t kDesktopControlMask = 1u << 2;
inline constexpr std::uint32_t kDesktopAltMask = 1u << 3;   // Mod1
inline constexpr std::uint32_t kDesktopMod4Mask = 1u << 6;  // Super on most layouts
inline constexpr std::uint32_t kDesktopSuperMask = 1u << 26;
inline constexpr std::uint32_t kDesktopMetaMask = 1u << 28;
inline constexpr std::uint32_t kDesktopReleaseMask = 1u << 30;

struct DesktopKeyEvent {
  std::uint32_t keysym = 0;   // X11 keysym, Shift and the layout already applied
  std::uint32_t keycode = 0;  // evdev code (X keycode − 8)
  std::uint32_t state = 0;    // modifier state before the event
  bool release = false;
  char32_t unicode = 0;  // the keysym's character, 0 for none
};

// macOS virtual key code of an evdev key code; nullopt for keys without one.
std::optional<std::uint16_t> MacKeyCodeForEvdev(std::uint32_t evdev);

// The desktop's key symbol of a key code, for an engine that reads key symbols; 0 for none. F1 to
// F20 by code, else F1 to F24 by their function-key character.
std::uint32_t KeySymOfFunctionKey(std::uint16_t keyCode, char16_t character);
// The keypad keys (the JIS keypad comma among them).
std::uint32_t KeySymOfKeypadKey(std::uint16_t keyCode);
// Return, Tab, Delete, Escape, Forward Delete, the arrows and the navigation keys.
std::uint32_t KeySymOfNamedKey(std::uint16_t keyCode);

// One per input context: it remembers which keys are down there.
class KeyTranslator {
 public:
  // nullopt when the event means nothing to the controller (a Caps Lock release, a repeated
  // modifier key-down, a key without a macOS code and without a character).
  std::optional<KeyEvent> translate(const DesktopKeyEvent& event);

  // Focus left: key-ups may never arrive, so no key counts as held any more.
  void reset();

 private:
  std::uint32_t sideBitsAfter(const DesktopKeyEvent& event, std::uint32_t familyFlags);
  std::optional<KeyEvent> lockKey(const DesktopKeyEvent& event, bool wasDown, std::uint32_t family);
  std::optional<KeyEvent> modifierChange(const DesktopKeyEvent& event, std::uint16_t mac,
                                         std::uint32_t device, std::uint32_t keyFamily,
                                         bool wasDown, std::uint32_t family);
  std::optional<KeyEvent> keyPress(const DesktopKeyEvent& event, bool wasDown,
                                   std::uint32_t family);

  std::bitset<256> down_;    // keys (evdev) seen going down and not yet up
  std::uint32_t sides_ = 0;  // device bits of modifier keys known to be down
};

}  // namespace tolvane::platform
