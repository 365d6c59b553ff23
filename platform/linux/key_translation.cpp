/*
 * Turns desktop key events (evdev code, keysym, modifier state) into events with macOS key codes,
 * flags and characters, and gives keysyms for Mac keys the other way. KeyTranslator::translate
 * notes whether the key was already down, then hands the event to one of three paths: a lock key,
 * a modifier or an ordinary key. The desktop state tells only modifier families, so the translator
 * remembers the held sides itself, in `sides_`, which the three paths update through
 * sideBitsAfter. Events must therefore come in order, presses and releases alike, with `reset`
 * when that sequence breaks.
 */
#include "platform/key_translation.h"

#include <linux/input-event-codes.h>

#include <array>
#include <utility>

#include "platform/key_codes.h"
#include "platform/key_symbols.h"
#include "platform/text/utf16_code_points.h"

namespace tolvane::platform {
namespace {

// evdev code → macOS virtual key code, for the keys of a US and an ISO/JIS keyboard.
constexpr std::pair<std::uint16_t, std::uint16_t> kEvdevToMac[] = {
    {KEY_ESC, kKeyCodeEscape},
    {KEY_1, kKeyCode1},
    {KEY_2, kKeyCode2},
    {KEY_3, kKeyCode3},
    {KEY_4, kKeyCode4},
    {KEY_5, kKeyCode5},
    {KEY_6, kKeyCode6},
    {KEY_7, kKeyCode7},
    {KEY_8, kKeyCode8},
    {KEY_9, kKeyCode9},
    {KEY_0, kKeyCode0},
    {KEY_MINUS, kKeyCodeMinus},
    {KEY_EQUAL, kKeyCodeEqual},
    {KEY_BACKSPACE, kKeyCodeDelete},
    {KEY_TAB, kKeyCodeTab},
    {KEY_Q, kKeyCodeQ},
    {KEY_W, kKeyCodeW},
    {KEY_E, kKeyCodeE},
    {KEY_R, kKeyCodeR},
    {KEY_T, kKeyCodeT},
    {KEY_Y, kKeyCodeY},
    {KEY_U, kKeyCodeU},
    {KEY_I, kKeyCodeI},
    {KEY_O, kKeyCodeO},
    {KEY_P, kKeyCodeP},
    {KEY_LEFTBRACE, kKeyCodeLeftBracket},
    {KEY_RIGHTBRACE, kKeyCodeRightBracket},
    {KEY_ENTER, kKeyCodeReturn},
    {KEY_LEFTCTRL, kKeyCodeControl},
    {KEY_A, kKeyCodeA},
    {KEY_S, kKeyCodeS},
    {KEY_D, kKeyCodeD},
    {KEY_F, kKeyCodeF},
    {KEY_G, kKeyCodeG},
    {KEY_H, kKeyCodeH},
    {KEY_J, kKeyCodeJ},
    {KEY_K, kKeyCodeK},
    {KEY_L, kKeyCodeL},
    {KEY_SEMICOLON, kKeyCodeSemicolon},
    {KEY_APOSTROPHE, kKeyCodeQuote},
    {KEY_GRAVE, kKeyCodeGrave},
    {KEY_LEFTSHIFT, kKeyCodeShift},
    {KEY_BACKSLASH, kKeyCodeBackslash},
    {KEY_Z, kKeyCodeZ},
    {KEY_X, kKeyCodeX},
    {KEY_C, kKeyCodeC},
    {KEY_V, kKeyCodeV},
    {KEY_B, kKeyCodeB},
    {KEY_N, kKeyCodeN},
    {KEY_M, kKeyCodeM},
    {KEY_COMMA, kKeyCodeComma},
    {KEY_DOT, kKeyCodePeriod},
    {KEY_SLASH, kKeyCodeSlash},
    {KEY_RIGHTSHIFT, kKeyCodeRightShift},
    {KEY_KPASTERISK, kKeyCodeKeypadMultiply},
    {KEY_LEFTALT, kKeyCodeOption},
    {KEY_SPACE, kKeyCodeSpace},
    {KEY_CAPSLOCK, kKeyCodeCapsLock},
    {KEY_F1, kKeyCodeF1},
    {KEY_F2, kKeyCodeF2},
    {KEY_F3, kKeyCodeF3},
    {KEY_F4, kKeyCodeF4},
    {KEY_F5, kKeyCodeF5},
    {KEY_F6, kKeyCodeF6},
    {KEY_F7, kKeyCodeF7},
    {KEY_F8, kKeyCodeF8},
    {KEY_F9, kKeyCodeF9},
    {KEY_F10, kKeyCodeF10},
    {KEY_NUMLOCK, kKeyCodeKeypadClear},
    {KEY_KP7, kKeyCodeKeypad7},
    {KEY_KP8, kKeyCodeKeypad8},
    {KEY_KP9, kKeyCodeKeypad9},
    {KEY_KPMINUS, kKeyCodeKeypadMinus},
    {KEY_KP4, kKeyCodeKeypad4},
    {KEY_KP5, kKeyCodeKeypad5},
    {KEY_KP6, kKeyCodeKeypad6},
    {KEY_KPPLUS, kKeyCodeKeypadPlus},
    {KEY_KP1, kKeyCodeKeypad1},
    {KEY_KP2, kKeyCodeKeypad2},
    {KEY_KP3, kKeyCodeKeypad3},
    {KEY_KP0, kKeyCodeKeypad0},
    {KEY_KPDOT, kKeyCodeKeypadDecimal},
    {KEY_102ND, kKeyCodeSection},
    {KEY_F11, kKeyCodeF11},
    {KEY_F12, kKeyCodeF12},
    {KEY_RO, kKeyCodeUnderscore},
    {KEY_KPENTER, kKeyCodeKeypadEnter},
    {KEY_RIGHTCTRL, kKeyCodeRightControl},
    {KEY_KPSLASH, kKeyCodeKeypadDivide},
    {KEY_RIGHTALT, kKeyCodeRightOption},
    {KEY_HOME, kKeyCodeHome},
    {KEY_UP, kKeyCodeUpArrow},
    {KEY_PAGEUP, kKeyCodePageUp},
    {KEY_LEFT, kKeyCodeLeftArrow},
    {KEY_RIGHT, kKeyCodeRightArrow},
    {KEY_END, kKeyCodeEnd},
    {KEY_DOWN, kKeyCodeDownArrow},
    {KEY_PAGEDOWN, kKeyCodePageDown},
    {KEY_INSERT, kKeyCodeHelp},
    {KEY_DELETE, kKeyCodeForwardDelete},
    {KEY_MUTE, kKeyCodeMute},
    {KEY_VOLUMEDOWN, kKeyCodeVolumeDown},
    {KEY_VOLUMEUP, kKeyCodeVolumeUp},
    {KEY_KPEQUAL, kKeyCodeKeypadEquals},
    {KEY_KPCOMMA, kKeyCodeKeypadComma},
    {KEY_YEN, kKeyCodeYen},
    {KEY_LEFTMETA, kKeyCodeCommand},
    {KEY_RIGHTMETA, kKeyCodeRightCommand},
    {KEY_COMPOSE, kKeyCodeMenu},
    {KEY_HELP, kKeyCodeHelp},
    {KEY_F13, kKeyCodeF13},
    {KEY_F14, kKeyCodeF14},
    {KEY_F15, kKeyCodeF15},
    {KEY_F16, kKeyCodeF16},
    {KEY_F17, kKeyCodeF17},
    {KEY_F18, kKeyCodeF18},
    {KEY_F19, kKeyCodeF19},
    {KEY_F20, kKeyCodeF20},
    {KEY_HENKAN, kKeyCodeKana},
    {KEY_MUHENKAN, kKeyCodeEisu},
    {KEY_HANGEUL, kKeyCodeKana},
    {KEY_HANJA, kKeyCodeEisu}};

// Keys whose meaning is their keysym, wherever the layout puts them: editing, navigation,
// function and keypad keys. Keys that type a character keep the code of where they sit, as
// shortcuts are stored.
constexpr std::pair<std::uint32_t, std::uint16_t> kKeysymToMac[] = {
    {kKeySymEscape, kKeyCodeEscape},
    {kKeySymBackSpace, kKeyCodeDelete},
    {kKeySymReturn, kKeyCodeReturn},
    {kKeySymKeypadEnter, kKeyCodeKeypadEnter},
    {kKeySymTab, kKeyCodeTab},
    {kKeySymIsoLeftTab, kKeyCodeTab},
    {kKeySymSpace, kKeyCodeSpace},
    {kKeySymDelete, kKeyCodeForwardDelete},
    {kKeySymInsert, kKeyCodeHelp},
    {kKeySymHelp, kKeyCodeHelp},
    {kKeySymHome, kKeyCodeHome},
    {kKeySymEnd, kKeyCodeEnd},
    {kKeySymPageUp, kKeyCodePageUp},
    {kKeySymPageDown, kKeyCodePageDown},
    {kKeySymLeft, kKeyCodeLeftArrow},
    {kKeySymUp, kKeyCodeUpArrow},
    {kKeySymRight, kKeyCodeRightArrow},
    {kKeySymDown, kKeyCodeDownArrow},
    // keypad navigation
    {kKeySymKeypadHome, kKeyCodeHome},
    {kKeySymKeypadEnd, kKeyCodeEnd},
    {kKeySymKeypadPageUp, kKeyCodePageUp},
    {kKeySymKeypadPageDown, kKeyCodePageDown},
    {kKeySymKeypadLeft, kKeyCodeLeftArrow},
    {kKeySymKeypadUp, kKeyCodeUpArrow},
    {kKeySymKeypadRight, kKeyCodeRightArrow},
    {kKeySymKeypadDown, kKeyCodeDownArrow},
    {kKeySymKeypadInsert, kKeyCodeHelp},
    {kKeySymKeypadDelete, kKeyCodeForwardDelete},
    // Begin is keypad 5 without Num Lock; Num Lock is the Mac keypad's Clear.
    {kKeySymKeypadBegin, kKeyCodeKeypad5},
    {kKeySymNumLock, kKeyCodeKeypadClear},
    {kKeySymMenu, kKeyCodeMenu},
    // keypad digits
    {kKeySymKeypad0, kKeyCodeKeypad0},
    {kKeySymKeypad1, kKeyCodeKeypad1},
    {kKeySymKeypad2, kKeyCodeKeypad2},
    {kKeySymKeypad3, kKeyCodeKeypad3},
    {kKeySymKeypad4, kKeyCodeKeypad4},
    {kKeySymKeypad5, kKeyCodeKeypad5},
    {kKeySymKeypad6, kKeyCodeKeypad6},
    {kKeySymKeypad7, kKeyCodeKeypad7},
    {kKeySymKeypad8, kKeyCodeKeypad8},
    {kKeySymKeypad9, kKeyCodeKeypad9},
    {kKeySymKeypadDecimal, kKeyCodeKeypadDecimal},
    {kKeySymKeypadSeparator, kKeyCodeKeypadDecimal},
    {kKeySymKeypadMultiply, kKeyCodeKeypadMultiply},
    {kKeySymKeypadAdd, kKeyCodeKeypadPlus},
    {kKeySymKeypadSubtract, kKeyCodeKeypadMinus},
    {kKeySymKeypadDivide, kKeyCodeKeypadDivide},
    {kKeySymKeypadEqual, kKeyCodeKeypadEquals},
};
// Stands for a key that does something but has no Mac code to name it. The event still goes out
// with its character, unlike nullopt, which drops it.
constexpr std::uint16_t kNoMacKeyCode = 0xFFFF;

// One physical modifier key: `device` is the flag of this side alone, `family` the flag both sides
// share.
struct ModifierKey {
  std::uint32_t keysym;
  std::uint16_t mac;
  std::uint32_t device;
  std::uint32_t family;
};
// Meta carries the flags of Alt on its side, so a key pressed as Alt_L and released as Meta_L,
// because Shift went down in between, still clears the bit it set.
constexpr std::array<ModifierKey, 10> kModifierKeys{{
    {kKeySymShiftL, kKeyCodeShift, kDeviceLeftShift, kModifierShift},
    {kKeySymShiftR, kKeyCodeRightShift, kDeviceRightShift, kModifierShift},
    {kKeySymControlL, kKeyCodeControl, kDeviceLeftControl, kModifierControl},
    {kKeySymControlR, kKeyCodeRightControl, kDeviceRightControl, kModifierControl},
    {kKeySymAltL, kKeyCodeOption, kDeviceLeftOption, kModifierOption},
    {kKeySymAltR, kKeyCodeRightOption, kDeviceRightOption, kModifierOption},
    // Meta: Shift+Alt on most layouts
    {kKeySymMetaL, kKeyCodeOption, kDeviceLeftOption, kModifierOption},
    {kKeySymMetaR, kKeyCodeRightOption, kDeviceRightOption, kModifierOption},
    {kKeySymSuperL, kKeyCodeCommand, kDeviceLeftCommand, kModifierCommand},
    {kKeySymSuperR, kKeyCodeRightCommand, kDeviceRightCommand, kModifierCommand},
}};

bool isFunctionKeySym(std::uint32_t keysym) {
  return keysym >= kKeySymF1 && keysym <= kKeySymF24;
}

std::optional<std::uint16_t> macKeyCodeForKeysym(std::uint32_t keysym) {
  // The first test keeps the unsigned subtraction from wrapping. F1 takes index 0, F5 index 4; a
  // function key past the table goes on to the search below, which has no function keys, and gives
  // nullopt.
  if (keysym >= kKeySymF1 && keysym - kKeySymF1 < kFunctionKeyCodes.size())
    return kFunctionKeyCodes[keysym - kKeySymF1];
  for (const auto& [from, to] : kKeysymToMac)
    if (from == keysym)
      return to;
  return std::nullopt;
}

// A code of a key that types a character on a US keyboard (and the ISO and JIS extra keys).
bool isCharacterKeyCode(std::uint16_t mac) {
  // The ranges rest on the codes' numeric order: up to Grave without the three named keys in
  // between, then from Yen to the keypad comma.
  return (mac <= kKeyCodeGrave && mac != kKeyCodeReturn && mac != kKeyCodeTab &&
          mac != kKeyCodeSpace) ||
         (mac >= kKeyCodeYen && mac <= kKeyCodeKeypadComma);
}

// The macOS code of a key by what it means: its keysym names it, or it types a character (or
// composes one, as a dead key) where a character key sits. nullopt: the key means nothing here
// (a Compose or level-three key, or an unknown key in a place of a named one).
std::optional<std::uint16_t> macKeyCodeOf(const DesktopKeyEvent& event) {
  // The keysym goes first, so a remapped key follows its new meaning: Caps Lock set to send Escape
  // gets Escape's code, not that of its place.
  if (const auto named = macKeyCodeForKeysym(event.keysym))
    return named;
  const std::optional<std::uint16_t> position = MacKeyCodeForEvdev(event.keycode);
  const bool characterPosition = position && isCharacterKeyCode(*position);
  // A character from a place that is no character key gets no code; the code of that place would
  // make it look like a named key. The letter a sent from F5's place gives 0xFFFF, not F5.
  if (event.unicode != 0)
    return characterPosition ? *position : kNoMacKeyCode;
  // Only function keys without a code in kFunctionKeyCodes get here; their place serves instead,
  // if it has one.
  if (isFunctionKeySym(event.keysym))
    return position.value_or(kNoMacKeyCode);
  // No character and no name, but a character key's place: a dead key.
  if (characterPosition)
    return position;
  return std::nullopt;
}

const ModifierKey* modifierKey(std::uint32_t keysym) {
  for (const auto& key : kModifierKeys)
    if (key.keysym == keysym)
      return &key;
  return nullptr;
}

std::uint32_t familyFlagsOfState(std::uint32_t state) {
  std::uint32_t flags = 0;
  if (state & kDesktopShiftMask)
    flags |= kModifierShift;
  if (state & kDesktopLockMask)
    flags |= kModifierCapsLock;
  if (state & kDesktopControlMask)
    flags |= kModifierControl;
  if (state & kDesktopAltMask)
    flags |= kModifierOption;
  // Command can come under three names in the state; one is enough, and more set the same flag.
  if (state & (kDesktopMod4Mask | kDesktopSuperMask | kDesktopMetaMask))
    flags |= kModifierCommand;
  return flags;
}

// For Shift this is the left and the right bit together. The Alt and Meta rows of Option repeat
// the same two bits, which the OR absorbs.
std::uint32_t deviceBitsOf(std::uint32_t family) {
  std::uint32_t bits = 0;
  for (const auto& key : kModifierKeys)
    if (key.family == family)
      bits |= key.device;
  return bits;
}

// The private-use characters the controller knows function and navigation keys by.
char16_t functionCharacter(std::uint16_t mac) {
  // 0 is no function key. F1 gives kF1Character itself, F5 the character 4 further on.
  if (const int number = FunctionKeyNumber(mac))
    return static_cast<char16_t>(kF1Character + number - 1);
  switch (mac) {
    case kKeyCodeUpArrow:
      return kUpArrowCharacter;
    case kKeyCodeDownArrow:
      return kDownArrowCharacter;
    case kKeyCodeLeftArrow:
      return kLeftArrowCharacter;
    case kKeyCodeRightArrow:
      return kRightArrowCharacter;
    // Insert has this code too, so it gives the Help character.
    case kKeyCodeHelp:
      return kHelpCharacter;
    case kKeyCodeForwardDelete:
      return kForwardDeleteCharacter;
    case kKeyCodeHome:
      return kHomeCharacter;
    case kKeyCodeEnd:
      return kEndCharacter;
    case kKeyCodePageUp:
      return kPageUpCharacter;
    case kKeyCodePageDown:
      return kPageDownCharacter;
    case kKeyCodeReturn:
      return u'\r';
    case kKeyCodeKeypadEnter:
      return 0x0003;  // ETX
    case kKeyCodeTab:
      return u'\t';
    // The Mac's Delete is Backspace; forward delete has its own case above.
    case kKeyCodeDelete:
      return 0x007F;  // DEL
    case kKeyCodeEscape:
      return 0x001B;  // ESC
    default:
      // No character of its own; keyPress then takes the one the event brought.
      return 0;
  }
}

// KeypadDigit is tested with `>= 0` because keypad 0 is a digit as well.
bool isKeypad(std::uint16_t mac) {
  return mac == kKeyCodeKeypadDecimal || mac == kKeyCodeKeypadMultiply ||
         mac == kKeyCodeKeypadPlus || mac == kKeyCodeKeypadClear || mac == kKeyCodeKeypadDivide ||
         mac == kKeyCodeKeypadEnter || mac == kKeyCodeKeypadMinus || mac == kKeyCodeKeypadEquals ||
         KeypadDigit(mac) >= 0;
}

// Control turns a letter or one of @[\]^_ into its control character, as the text it types.
char16_t controlCharacter(char16_t c) {
  // The letter c gives 0x63 - 0x61 + 1 = 3 here, and C gives the same 0x43 - 0x40 = 3 in the next
  // range, where [ becomes 0x1B. Digits, for one, come back unchanged.
  if (c >= u'a' && c <= u'z')
    return static_cast<char16_t>(c - u'a' + 1);
  if (c >= u'@' && c <= u'_')
    return static_cast<char16_t>(c - u'@');
  return c;
}

// The keypad keys with a symbol of their own, as the desktop names them.
constexpr std::array<std::pair<std::uint16_t, std::uint32_t>, 19> kKeypadKeySyms = {{
    {kKeyCodeKeypadDecimal, kKeySymKeypadDecimal},
    {kKeyCodeKeypadMultiply, kKeySymKeypadMultiply},
    {kKeyCodeKeypadPlus, kKeySymKeypadAdd},
    {kKeyCodeKeypadClear, kKeySymClear},
    {kKeyCodeKeypadDivide, kKeySymKeypadDivide},
    {kKeyCodeKeypadEnter, kKeySymKeypadEnter},
    {kKeyCodeKeypadMinus, kKeySymKeypadSubtract},
    {kKeyCodeKeypadEquals, kKeySymKeypadEqual},
    {kKeyCodeKeypad0, kKeySymKeypad0},
    {kKeyCodeKeypad1, kKeySymKeypad1},
    {kKeyCodeKeypad2, kKeySymKeypad2},
    {kKeyCodeKeypad3, kKeySymKeypad3},
    {kKeyCodeKeypad4, kKeySymKeypad4},
    {kKeyCodeKeypad5, kKeySymKeypad5},
    {kKeyCodeKeypad6, kKeySymKeypad6},
    {kKeyCodeKeypad7, kKeySymKeypad7},
    {kKeyCodeKeypad8, kKeySymKeypad8},
    {kKeyCodeKeypad9, kKeySymKeypad9},
    {kKeyCodeKeypadComma, kKeySymKeypadSeparator},
}};

// The editing and navigation keys by their symbols.
constexpr std::array<std::pair<std::uint16_t, std::uint32_t>, 13> kNamedKeySyms = {{
    {kKeyCodeReturn, kKeySymReturn},
    {kKeyCodeTab, kKeySymTab},
    {kKeyCodeDelete, kKeySymBackSpace},
    {kKeyCodeEscape, kKeySymEscape},
    {kKeyCodeHome, kKeySymHome},
    {kKeyCodePageUp, kKeySymPageUp},
    {kKeyCodeForwardDelete, kKeySymDelete},
    {kKeyCodeEnd, kKeySymEnd},
    {kKeyCodePageDown, kKeySymPageDown},
    {kKeyCodeLeftArrow, kKeySymLeft},
    {kKeyCodeRightArrow, kKeySymRight},
    {kKeyCodeDownArrow, kKeySymDown},
    {kKeyCodeUpArrow, kKeySymUp},
}};

template <std::size_t N>
std::uint32_t symbolOf(const std::array<std::pair<std::uint16_t, std::uint32_t>, N>& table,
                       std::uint16_t keyCode) {
  for (const auto& [code, symbol] : table)
    if (code == keyCode)
      return symbol;
  return 0;
}

}  // namespace

// The key code decides first; the character helps when the code names no function key.
// kF1Character + 2 is then F3.
std::uint32_t KeySymOfFunctionKey(std::uint16_t keyCode, char16_t character) {
  if (const int number = FunctionKeyNumber(keyCode))
    return FunctionKeySym(number);
  if (character >= kF1Character && character <= kF24Character)
    return FunctionKeySym(character - kF1Character + 1);
  return 0;
}

std::uint32_t KeySymOfKeypadKey(std::uint16_t keyCode) {
  return symbolOf(kKeypadKeySyms, keyCode);
}

std::uint32_t KeySymOfNamedKey(std::uint16_t keyCode) {
  return symbolOf(kNamedKeySyms, keyCode);
}

// Takes evdev codes as they are. Several can share a Mac code, as KEY_INSERT and KEY_HELP do, so
// the table cannot simply be read backwards.
std::optional<std::uint16_t> MacKeyCodeForEvdev(std::uint32_t evdev) {
  for (const auto& [from, to] : kEvdevToMac)
    if (from == evdev)
      return to;
  return std::nullopt;
}

// Expects `familyFlags` as they stand after the event, because families missing there lose both
// side bits before the event's own key is applied. On an ordinary key only this clearing happens.
std::uint32_t KeyTranslator::sideBitsAfter(const DesktopKeyEvent& event,
                                           std::uint32_t familyFlags) {
  // A family the desktop no longer reports cannot have a side held: its key-up went elsewhere.
  for (std::uint32_t family : {kModifierShift, kModifierControl, kModifierOption, kModifierCommand})
    if (!(familyFlags & family))
      sides_ &= ~deviceBitsOf(family);
  if (const ModifierKey* key = modifierKey(event.keysym)) {
    if (event.release)
      sides_ &= ~key->device;
    else
      sides_ |= key->device;
  }
  return sides_;
}

std::optional<KeyEvent> KeyTranslator::translate(const DesktopKeyEvent& event) {
  // Read before the bit is overwritten: a press of a key already down is auto-repeat. A key code
  // beyond `down_` is not tracked, so its presses never count as repeats.
  const bool wasDown = event.keycode < down_.size() && down_.test(event.keycode);
  if (event.keycode < down_.size())
    down_.set(event.keycode, !event.release);
  // The state is taken as it was before this event; the lock and modifier paths apply the key's
  // own change to it.
  const std::uint32_t family = familyFlagsOfState(event.state);
  // The lock keys are not in kModifierKeys; without this test they would go to keyPress as
  // ordinary keys.
  if (event.keysym == kKeySymCapsLock || event.keysym == kKeySymShiftLock)
    return lockKey(event, wasDown, family);
  if (const ModifierKey* key = modifierKey(event.keysym))
    return modifierChange(event, key->mac, key->device, key->family, wasDown, family);
  return keyPress(event, wasDown, family);
}

// The lock toggles on the press; its release and auto-repeat say nothing new.
std::optional<KeyEvent> KeyTranslator::lockKey(const DesktopKeyEvent& event, bool wasDown,
                                               std::uint32_t family) {
  if (event.release || wasDown)
    return std::nullopt;
  // Flips the state from before the press: lock off gives a flag set, lock on a flag cleared.
  family ^= kModifierCapsLock;
  return KeyEvent{KeyEventType::kFlagsChanged,
                  kKeyCodeCapsLock,
                  family | sideBitsAfter(event, family),
                  {},
                  {},
                  false};
}

std::optional<KeyEvent> KeyTranslator::modifierChange(const DesktopKeyEvent& event,
                                                      std::uint16_t mac, std::uint32_t device,
                                                      std::uint32_t keyFamily, bool wasDown,
                                                      std::uint32_t family) {
  // Auto-repeat of a held modifier changes no flag.
  if (!event.release && wasDown)
    return std::nullopt;
  if (event.release) {
    // The family stays on while its other side is still down.
    const std::uint32_t otherSides = deviceBitsOf(keyFamily) & ~device;
    // With both Shift keys down, releasing the left leaves the right in `sides_`, so Shift stays;
    // releasing the right then finds no other side and clears it.
    if (!(sides_ & otherSides))
      family &= ~keyFamily;
  } else {
    // The state from before the press lacks this flag, unless the other side is already down.
    family |= keyFamily;
  }
  return KeyEvent{
      KeyEventType::kFlagsChanged, mac, family | sideBitsAfter(event, family), {}, {}, false};
}

// A key that is no modifier: its code, characters and the flags of its kind.
std::optional<KeyEvent> KeyTranslator::keyPress(const DesktopKeyEvent& event, bool wasDown,
                                                std::uint32_t family) {
  // A key with no meaning here gives no event, though translate has already recorded it as down or
  // up.
  const std::optional<std::uint16_t> mac = macKeyCodeOf(event);
  if (!mac)
    return std::nullopt;
  KeyEvent out;
  out.type = event.release ? KeyEventType::kKeyUp : KeyEventType::kKeyDown;
  out.keyCode = *mac;
  // A release also finds its key down, so `wasDown` alone is not enough.
  out.isRepeat = !event.release && wasDown;
  // The keysym gives the character where it names a function key, so F22 keeps its own even when
  // its code is 0xFFFF.
  const char16_t function = isFunctionKeySym(event.keysym)
                                ? static_cast<char16_t>(kF1Character + (event.keysym - kKeySymF1))
                                : functionCharacter(*mac);
  // macOS sets the keypad flag on arrow keys too, wherever they sit.
  if (isKeypad(*mac) || IsArrowKeyCode(*mac))
    family |= kModifierNumericPad;
  if (IsFunctionKeyCharacter(function))
    family |= kModifierFunction;
  // Called for ordinary keys as well, since this is where sides released elsewhere are dropped.
  out.modifierFlags = family | sideBitsAfter(event, family);
  // The key's own character wins over the typed one, so Shift+Tab and Tab both give a tab. A dead
  // key has neither and leaves both strings empty.
  if (function != 0) {
    out.charactersIgnoringModifiers = std::u16string(1, function);
  } else if (event.unicode != 0) {
    AppendCodePoint(out.charactersIgnoringModifiers, event.unicode);
  }
  out.characters = out.charactersIgnoringModifiers;
  // Only `characters` changes: Control+C has 0x03 there and "c" in `charactersIgnoringModifiers`.
  // The size test leaves out empty text and characters of two UTF-16 units.
  if ((family & kModifierControl) && out.characters.size() == 1 && out.characters[0] < 0x80)
    out.characters[0] = controlCharacter(out.characters[0]);
  return out;
}

// A key still held counts as a new press afterwards, not as a repeat, and a side bit is set again
// only by a press of that modifier.
void KeyTranslator::reset() {
  down_.reset();
  sides_ = 0;
}

}  // namespace tolvane::platform
