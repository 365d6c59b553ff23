#include "core/table/output/pass_through_text.h"

#include <array>

namespace tolvane::core {
namespace {

struct PunctuationKey {
  std::int32_t key;
  char16_t plain;
  char16_t shifted;
};

constexpr std::array<PunctuationKey, 11> kPunctuationKeys{{
    {186, u';', u':'},
    {187, u'=', u'+'},
    {188, u',', u'<'},
    {189, u'-', u'_'},
    {190, u'.', u'>'},
    {191, u'/', u'?'},
    {192, u'`', u'~'},
    {219, u'[', u'{'},
    {220, u'\\', u'|'},
    {221, u']', u'}'},
    {222, u'\'', u'"'},
}};

}  // namespace

std::optional<std::u16string> GuessPassThroughText(std::int32_t virtualKey, bool shift,
                                                   bool capsLock) {
  if (virtualKey == 32)
    return u" ";
  if (virtualKey >= 48 && virtualKey <= 57) {
    const std::size_t digit = std::size_t(virtualKey - 48);
    return std::u16string(1, shift ? u")!@#$%^&*("[digit] : char16_t(u'0' + digit));
  }
  if (virtualKey >= 65 && virtualKey <= 90) {
    const bool upper = shift != capsLock;
    return std::u16string(1, char16_t((upper ? u'A' : u'a') + (virtualKey - 65)));
  }
  if (virtualKey >= 96 && virtualKey <= 105) {
    return std::u16string(1, char16_t(u'0' + (virtualKey - 96)));
  }
  for (const PunctuationKey& entry : kPunctuationKeys) {
    if (entry.key == virtualKey)
      return std::u16string(1, shift ? entry.shifted : entry.plain);
  }
  return std::nullopt;
}

}  // namespace tolvane::core
