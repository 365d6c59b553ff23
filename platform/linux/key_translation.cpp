#include "platform/key_translation.h"

#include <array>
#include <utility>

namespace tolvane::platform {
namespace {

// evdev code → macOS virtual key code, for the keys of a US and an ISO/JIS keyboard.
constexpr std::pair<std::uint16_t, std::uint16_t> kEvdevToMac[] = {
    {1, 53},    {2, 18},    {3, 19},    {4, 20},    {5, 21},    {6, 23},    {7, 22},    {8, 26},
    {9, 28},    {10, 25},   {11, 29},   {12, 27},   {13, 24},   {14, 51},   {15, 48},   {16, 12},
    {17, 13},   {18, 14},   {19, 15},   {20, 17},   {21, 16},   {22, 32},   {23, 34},   {24, 31},
    {25, 35},   {26, 33},   {27, 30},   {28, 36},   {29, 59},   {30, 0},    {31, 1},    {32, 2},
    {33, 3},    {34, 5},    {35, 4},    {36, 38},   {37, 40},   {38, 37},   {39, 41},   {40, 39},
    {41, 50},   {42, 56},   {43, 42},   {44, 6},    {45, 7},    {46, 8},    {47, 9},    {48, 11},
    {49, 45},   {50, 46},   {51, 43},   {52, 47},   {53, 44},   {54, 60},   {55, 67},   {56, 58},
    {57, 49},   {58, 57},   {59, 122},  {60, 120},  {61, 99},   {62, 118},  {63, 96},   {64, 97},
    {65, 98},   {66, 100},  {67, 101},  {68, 109},  {69, 71},   {71, 89},   {72, 91},   {73, 92},
    {74, 78},   {75, 86},   {76, 87},   {77, 88},   {78, 69},   {79, 83},   {80, 84},   {81, 85},
    {82, 82},   {83, 65},   {86, 10},   {87, 103},  {88, 111},  {89, 94},   {96, 76},   {97, 62},
    {98, 75},   {100, 61},  {102, 115}, {103, 126}, {104, 116}, {105, 123}, {106, 124}, {107, 119},
    {108, 125}, {109, 121}, {110, 114}, {111, 117}, {113, 74},  {114, 73},  {115, 72},  {117, 81},
    {121, 95},  {124, 93},  {125, 55},  {126, 54},  {127, 110}, {138, 114}, {183, 105}, {184, 107},
    {185, 113}, {186, 106}, {187, 64},  {188, 79},  {189, 80},  {190, 90},  {92, 104},  {94, 102},
    {122, 104}, {123, 102},
};

// Keys whose meaning is their keysym, wherever the layout puts them: editing, navigation,
// function and keypad keys. Keys that type a character keep the code of where they sit, as
// shortcuts are stored.
constexpr std::pair<std::uint32_t, std::uint16_t> kKeysymToMac[] = {
    {0xff1b, 53},                                                // Escape
    {0xff08, 51},                                                // BackSpace
    {0xff0d, 36},                                                // Return
    {0xff8d, 76},                                                // KP_Enter
    {0xff09, 48},  {0xfe20, 48},                                 // Tab, ISO_Left_Tab
    {0x0020, 49},                                                // space
    {0xffff, 117}, {0xff63, 114}, {0xff6a, 114},                 // Delete, Insert, Help
    {0xff50, 115}, {0xff57, 119}, {0xff55, 116}, {0xff56, 121},  // Home, End, Prior, Next
    {0xff51, 123}, {0xff52, 126}, {0xff53, 124}, {0xff54, 125},  // arrows
    {0xff95, 115}, {0xff9c, 119}, {0xff9a, 116}, {0xff9b, 121},  // keypad navigation
    {0xff96, 123}, {0xff97, 126}, {0xff98, 124}, {0xff99, 125}, {0xff9e, 114}, {0xff9f, 117},
    {0xff9d, 87},  {0xff7f, 71},  {0xff67, 110},  // Num_Lock (Clear), Menu
    {0xffb0, 82},  {0xffb1, 83},  {0xffb2, 84},  {0xffb3, 85},  {0xffb4, 86},  // keypad digits
    {0xffb5, 87},  {0xffb6, 88},  {0xffb7, 89},  {0xffb8, 91},  {0xffb9, 92},  {0xffae, 65},
    {0xffac, 65},  {0xffaa, 67},  {0xffab, 69},  {0xffad, 78},  {0xffaf, 75},  {0xffbd, 81},
    {0xffbe, 122}, {0xffbf, 120}, {0xffc0, 99},  {0xffc1, 118}, {0xffc2, 96},  // F1 to F20
    {0xffc3, 97},  {0xffc4, 98},  {0xffc5, 100}, {0xffc6, 101}, {0xffc7, 109}, {0xffc8, 103},
    {0xffc9, 111}, {0xffca, 105}, {0xffcb, 107}, {0xffcc, 113}, {0xffcd, 106}, {0xffce, 64},
    {0xffcf, 79},  {0xffd0, 80},  {0xffd1, 90},
};
constexpr std::uint32_t kF1Keysym = 0xffbe;
constexpr std::uint32_t kF24Keysym = 0xffd5;
constexpr std::uint16_t kNoMacKeyCode = 0xFFFF;

struct ModifierKey {
  std::uint32_t keysym;
  std::uint16_t mac;
  std::uint32_t device;
  std::uint32_t family;
};
constexpr std::array<ModifierKey, 10> kModifierKeys{{
    {0xffe1, 56, kDeviceLeftShift, kModifierShift},
    {0xffe2, 60, kDeviceRightShift, kModifierShift},
    {0xffe3, 59, kDeviceLeftControl, kModifierControl},
    {0xffe4, 62, kDeviceRightControl, kModifierControl},
    {0xffe9, 58, kDeviceLeftOption, kModifierOption},
    {0xffea, 61, kDeviceRightOption, kModifierOption},
    {0xffe7, 58, kDeviceLeftOption, kModifierOption},  // Meta_L: Shift+Alt on most layouts
    {0xffe8, 61, kDeviceRightOption, kModifierOption},
    {0xffeb, 55, kDeviceLeftCommand, kModifierCommand},
    {0xffec, 54, kDeviceRightCommand, kModifierCommand},
}};
constexpr std::uint32_t kCapsLockKeysym = 0xffe5;
constexpr std::uint32_t kShiftLockKeysym = 0xffe6;
constexpr std::uint16_t kCapsLockMac = 57;

std::optional<std::uint16_t> macKeyCodeForKeysym(std::uint32_t keysym) {
  for (const auto& [from, to] : kKeysymToMac)
    if (from == keysym)
      return to;
  return std::nullopt;
}

// A code of a key that types a character on a US keyboard (and the ISO and JIS extra keys).
bool isCharacterKeyCode(std::uint16_t mac) {
  return (mac <= 50 && mac != 36 && mac != 48 && mac != 49) || (mac >= 93 && mac <= 95);
}

// The macOS code of a key by what it means: its keysym names it, or it types a character (or
// composes one, as a dead key) where a character key sits. nullopt: the key means nothing here
// (a Compose or level-three key, or an unknown key in a place of a named one).
std::optional<std::uint16_t> macKeyCodeOf(const DesktopKeyEvent& event) {
  if (const auto named = macKeyCodeForKeysym(event.keysym))
    return named;
  const std::optional<std::uint16_t> position = MacKeyCodeForEvdev(event.keycode);
  const bool characterPosition = position && isCharacterKeyCode(*position);
  if (event.unicode != 0)
    return characterPosition ? *position : kNoMacKeyCode;
  if (event.keysym >= kF1Keysym && event.keysym <= kF24Keysym)
    return position.value_or(kNoMacKeyCode);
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
  if (state & (kDesktopMod4Mask | kDesktopSuperMask | kDesktopMetaMask))
    flags |= kModifierCommand;
  return flags;
}

std::uint32_t deviceBitsOf(std::uint32_t family) {
  std::uint32_t bits = 0;
  for (const auto& key : kModifierKeys)
    if (key.family == family)
      bits |= key.device;
  return bits;
}

// The private-use characters the controller knows function and navigation keys by.
char16_t functionCharacter(std::uint16_t mac) {
  static constexpr std::array<std::uint16_t, 20> kFunctionKeys{
      122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
  for (std::size_t i = 0; i < kFunctionKeys.size(); ++i)
    if (kFunctionKeys[i] == mac)
      return static_cast<char16_t>(0xF704 + i);
  switch (mac) {
    case 126:
      return 0xF700;
    case 125:
      return 0xF701;
    case 123:
      return 0xF702;
    case 124:
      return 0xF703;
    case 114:
      return 0xF746;  // Help (Insert)
    case 117:
      return 0xF728;
    case 115:
      return 0xF729;
    case 119:
      return 0xF72B;
    case 116:
      return 0xF72C;
    case 121:
      return 0xF72D;
    case 36:
      return u'\r';
    case 76:
      return 0x0003;
    case 48:
      return u'\t';
    case 51:
      return 0x007F;
    case 53:
      return 0x001B;
    default:
      return 0;
  }
}

bool isKeypad(std::uint16_t mac) {
  return mac == 65 || mac == 67 || mac == 69 || mac == 71 || mac == 75 || mac == 76 || mac == 78 ||
         mac == 81 || (mac >= 82 && mac <= 89) || mac == 91 || mac == 92;
}

bool isArrow(std::uint16_t mac) {
  return mac >= 123 && mac <= 126;
}

void appendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

// Control turns a letter or one of @[\]^_ into its control character, as the text it types.
char16_t controlCharacter(char16_t c) {
  if (c >= u'a' && c <= u'z')
    return static_cast<char16_t>(c - u'a' + 1);
  if (c >= u'@' && c <= u'_')
    return static_cast<char16_t>(c - u'@');
  return c;
}

}  // namespace

std::optional<std::uint16_t> MacKeyCodeForEvdev(std::uint32_t evdev) {
  for (const auto& [from, to] : kEvdevToMac)
    if (from == evdev)
      return to;
  return std::nullopt;
}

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
  const bool wasDown = event.keycode < down_.size() && down_.test(event.keycode);
  if (event.keycode < down_.size())
    down_.set(event.keycode, !event.release);
  std::uint32_t family = familyFlagsOfState(event.state);

  if (event.keysym == kCapsLockKeysym || event.keysym == kShiftLockKeysym) {
    // The lock toggles on the press; its release and auto-repeat say nothing new.
    if (event.release || wasDown)
      return std::nullopt;
    family ^= kModifierCapsLock;
    return KeyEvent{KeyEventType::kFlagsChanged,
                    kCapsLockMac,
                    family | sideBitsAfter(event, family),
                    {},
                    {},
                    false};
  }
  if (const ModifierKey* key = modifierKey(event.keysym)) {
    if (!event.release && wasDown)
      return std::nullopt;
    const std::uint32_t sidesBefore = sides_;
    if (event.release) {
      // The family stays on while its other side is still down.
      const std::uint32_t otherSides = deviceBitsOf(key->family) & ~key->device;
      if (!(sidesBefore & otherSides))
        family &= ~key->family;
    } else {
      family |= key->family;
    }
    return KeyEvent{KeyEventType::kFlagsChanged,
                    key->mac,
                    family | sideBitsAfter(event, family),
                    {},
                    {},
                    false};
  }

  const std::optional<std::uint16_t> mac = macKeyCodeOf(event);
  if (!mac)
    return std::nullopt;
  KeyEvent out;
  out.type = event.release ? KeyEventType::kKeyUp : KeyEventType::kKeyDown;
  out.keyCode = *mac;
  out.isRepeat = !event.release && wasDown;
  const char16_t function = event.keysym >= kF1Keysym && event.keysym <= kF24Keysym
                                ? static_cast<char16_t>(0xF704 + (event.keysym - kF1Keysym))
                                : functionCharacter(*mac);
  if (isKeypad(*mac) || isArrow(*mac))
    family |= kModifierNumericPad;
  if (function >= 0xF700)
    family |= kModifierFunction;
  out.modifierFlags = family | sideBitsAfter(event, family);
  if (function != 0) {
    out.charactersIgnoringModifiers = std::u16string(1, function);
  } else if (event.unicode != 0) {
    appendUtf16(out.charactersIgnoringModifiers, event.unicode);
  }
  out.characters = out.charactersIgnoringModifiers;
  if ((family & kModifierControl) && out.characters.size() == 1 && out.characters[0] < 0x80)
    out.characters[0] = controlCharacter(out.characters[0]);
  return out;
}

void KeyTranslator::reset() {
  down_.reset();
  sides_ = 0;
}

}  // namespace tolvane::platform
