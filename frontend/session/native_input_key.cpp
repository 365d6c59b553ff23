#include "frontend/session/native_input_key.h"

#include <string_view>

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
    return 65 + (character - u'a');
  }
  if ((character >= u'A' && character <= u'Z') || (character >= u'0' && character <= u'9')) {
    return character;
  }
  switch (character) {
    case u'\'':
      return 222;
    case u',':
      return 188;
    case u'-':
      return 189;
    case u'.':
      return 190;
    case u'/':
      return 191;
    case u';':
      return 186;
    case u'=':
      return 187;
    case u'[':
      return 219;
    case u'\\':
      return 220;
    case u']':
      return 221;
    case u'`':
      return 192;
    default:
      return 0;
  }
}

}  // namespace

std::int32_t TLNativeInputKey(const platform::KeyEvent& event) {
  switch (event.keyCode) {
    case 36:
    case 76:
      return 13;
    case 48:
      return 9;
    case 49:
      return 32;
    case 51:
      return 8;
    case 53:
      return 27;
    case 116:
      return 33;
    case 121:
      return 34;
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
