#include "core/table/output/pass_through_text.h"

#include <array>

#include "core/table/keys/virtual_keys.h"

namespace tolvane::core {
namespace {

struct PunctuationKey {
  std::int32_t key;
  char16_t plain;
  char16_t shifted;
};

constexpr std::array<PunctuationKey, 11> kPunctuationKeys{{
    {kVirtualKeySemicolon, u';', u':'},
    {kVirtualKeyEquals, u'=', u'+'},
    {kVirtualKeyComma, u',', u'<'},
    {kVirtualKeyMinus, u'-', u'_'},
    {kVirtualKeyPeriod, u'.', u'>'},
    {kVirtualKeySlash, u'/', u'?'},
    {kVirtualKeyGrave, u'`', u'~'},
    {kVirtualKeyLeftBracket, u'[', u'{'},
    {kVirtualKeyBackslash, u'\\', u'|'},
    {kVirtualKeyRightBracket, u']', u'}'},
    {kVirtualKeyQuote, u'\'', u'"'},
}};

}  // namespace

std::optional<std::u16string> GuessPassThroughText(std::int32_t virtualKey, bool shift,
                                                   bool capsLock) {
  if (virtualKey == kVirtualKeySpace)
    return u" ";
  if (IsDigitVirtualKey(virtualKey)) {
    const std::size_t digit = std::size_t(virtualKey - kVirtualKey0);
    return std::u16string(1, shift ? u")!@#$%^&*("[digit] : char16_t(u'0' + digit));
  }
  if (IsLetterVirtualKey(virtualKey)) {
    const bool upper = shift != capsLock;
    return std::u16string(1, char16_t((upper ? u'A' : u'a') + (virtualKey - kVirtualKeyA)));
  }
  if (IsNumpadDigitVirtualKey(virtualKey)) {
    return std::u16string(1, char16_t(u'0' + (virtualKey - kVirtualKeyNumpad0)));
  }
  for (const PunctuationKey& entry : kPunctuationKeys) {
    if (entry.key == virtualKey)
      return std::u16string(1, shift ? entry.shifted : entry.plain);
  }
  return std::nullopt;
}

}  // namespace tolvane::core
