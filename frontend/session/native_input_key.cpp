#include "frontend/session/native_input_key.h"

#include <string_view>

#include "core/table/settings/virtual_keys.h"
#include "platform/key_codes.h"

namespace tolvane::frontend {
namespace {

// The unshifted key of a shifted symbol of the US layout; the character itself otherwise.
char16_t unshiftedKey(char16_t character) {
  constexpr std::u16string_view kShifted = u")!@#$%^&*(+<_>~{|}?:\"";
  constexpr std::u16string_view kPlain = u"0123456789=,-.`[\\]/;'";
  const std::size_t at = kShifted.find(character);
  return at == std::u16string_view::npos ? character : kPlain[at];
}

std::int32_t keyOfCharacter(char16_t character) {
  if (character >= u'a' && character <= u'z') {
    return core::kVirtualKeyA + (character - u'a');
  }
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

}  // namespace

std::int32_t TLNativeInputKey(const platform::KeyEvent& event) {
  switch (event.keyCode) {
    case platform::kKeyCodeReturn:
    case platform::kKeyCodeKeypadEnter:
      return core::kVirtualKeyReturn;
    case platform::kKeyCodeTab:
      return core::kVirtualKeyTab;
    case platform::kKeyCodeSpace:
      return core::kVirtualKeySpace;
    case platform::kKeyCodeDelete:
      return core::kVirtualKeyBackspace;
    case platform::kKeyCodeEscape:
      return core::kVirtualKeyEscape;
    case platform::kKeyCodePageUp:
      return core::kVirtualKeyPageUp;
    case platform::kKeyCodePageDown:
      return core::kVirtualKeyPageDown;
    default:
      break;
  }
  if (event.charactersIgnoringModifiers.size() != 1) {
    return 0;
  }
  char16_t character = event.charactersIgnoringModifiers[0];
  if ((event.modifierFlags & platform::kModifierShift) != 0) {
    character = unshiftedKey(character);
  }
  return keyOfCharacter(character);
}

}  // namespace tolvane::frontend
