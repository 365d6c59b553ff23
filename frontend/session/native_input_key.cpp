/*
 * Turns a key event into one Windows virtual-key code in two stages. A few editing keys are found
 * by their physical key code first; what is left is found by its character, taken back to its
 * unshifted form while Shift is down. An event that fits neither stage gives 0.
 */
#include "frontend/session/native_input_key.h"

#include <string_view>

#include "catalog/settings/windows_key_map.h"
#include "core/table/keys/virtual_keys.h"
#include "platform/key_codes.h"

namespace tolvane::frontend {
namespace {

// The unshifted key of a shifted symbol of the US layout; the character itself otherwise.
char16_t unshiftedKey(char16_t character) {
  constexpr std::u16string_view kShifted = u")!@#$%^&*(+<_>~{|}?:\"";
  constexpr std::u16string_view kPlain = u"0123456789=,-.`[\\]/;'";
  // Both strings run in step, so an entry added to one needs its partner at the same index in the
  // other: '!' is found at 1 and gives '1', '?' at 18 gives '/'.
  const std::size_t at = kShifted.find(character);
  return at == std::u16string_view::npos ? character : kPlain[at];
}

std::int32_t keyOfCharacter(char16_t character) {
  if (character >= u'a' && character <= u'z') {
    return core::kVirtualKeyA + (character - u'a');
  }
  // Upper-case letters and digits are their own virtual-key codes: 'A' gives 65 and '7' gives 55.
  if ((character >= u'A' && character <= u'Z') || (character >= u'0' && character <= u'9')) {
    return character;
  }
  switch (character) {
    case u'\'':
      return core::kVirtualKeyQuote;
    case u',':
      return core::kVirtualKeyComma;
    case u'-':
      return core::kVirtualKeyMinus;
    case u'.':
      return core::kVirtualKeyPeriod;
    case u'/':
      return core::kVirtualKeySlash;
    case u';':
      return core::kVirtualKeySemicolon;
    case u'=':
      return core::kVirtualKeyEquals;
    case u'[':
      return core::kVirtualKeyLeftBracket;
    case u'\\':
      return core::kVirtualKeyBackslash;
    case u']':
      return core::kVirtualKeyRightBracket;
    case u'`':
      return core::kVirtualKeyGrave;
    default:
      return 0;
  }
}

// Return, Tab, Space, Backspace, Escape, Page Up and Page Down by key code; 0 for any other key.
std::int32_t editingKey(std::uint16_t keyCode) {
  const std::int32_t key = catalog::WindowsKeyOfMacKey(keyCode).value_or(0);
  switch (key) {
    case core::kVirtualKeyReturn:
    case core::kVirtualKeyTab:
    case core::kVirtualKeySpace:
    case core::kVirtualKeyBackspace:
    case core::kVirtualKeyEscape:
    case core::kVirtualKeyPageUp:
    case core::kVirtualKeyPageDown:
      return key;
    default:
      return 0;
  }
}

}  // namespace

std::int32_t TLNativeInputKey(const platform::KeyEvent& event) {
  if (event.keyCode == platform::kKeyCodeKeypadEnter) {
    return core::kVirtualKeyReturn;
  }
  if (const std::int32_t key = editingKey(event.keyCode)) {
    return key;
  }
  // Only a single UTF-16 unit can name a key; an empty text or a surrogate pair gives 0.
  if (event.charactersIgnoringModifiers.size() != 1) {
    return 0;
  }
  char16_t character = event.charactersIgnoringModifiers[0];
  // Without the Shift flag a shifted symbol stays as it is, and keyOfCharacter gives 0 for it.
  if ((event.modifierFlags & platform::kModifierShift) != 0) {
    character = unshiftedKey(character);
  }
  return keyOfCharacter(character);
}

}  // namespace tolvane::frontend
