/*
 * Parses single skin.ini values without throwing: a value that breaks its grammar gives an empty
 * optional, and the caller picks the default or the warning. Lists are split at commas and each
 * item is trimmed before parsing, while colours are lowered first and then read digit by digit.
 */
#include "skins/definition/ini_values.h"

#include "skins/definition/skin_ini.h"

namespace tolvane::skin {
namespace {

// Checked after each digit, so the next step reaches at most 1000000009, which fits even a 32-bit
// long.
constexpr long kMaxMagnitude = 100000000;

std::optional<long> parseInteger(std::u16string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  long magnitude = 0;
  for (char16_t unit : text) {
    if (unit < u'0' || unit > u'9') {
      return std::nullopt;
    }
    magnitude = magnitude * 10 + (unit - u'0');
    if (magnitude > kMaxMagnitude) {
      return std::nullopt;
    }
  }
  return negative ? -magnitude : magnitude;
}

// Knows only lower-case letters; parseColor lowers its text beforehand.
int hexValue(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') {
    return unit - u'0';
  }
  if (unit >= u'a' && unit <= u'f') {
    return unit - u'a' + 10;
  }
  return -1;
}

}  // namespace

std::optional<std::vector<int>> parseIntegers(std::u16string_view value, std::size_t count,
                                              int minimum, int maximum) {
  std::vector<int> numbers;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(u',', start);
    const std::u16string_view item =
        value.substr(start, comma == std::u16string_view::npos ? value.npos : comma - start);
    const std::optional<long> number = parseInteger(trimIni(item));
    // An empty item is not a number, so "1,,2", a trailing comma and an empty value all fail. The
    // size test stops a list at its first surplus item.
    if (!number || *number < minimum || *number > maximum || numbers.size() == count) {
      return std::nullopt;
    }
    numbers.push_back(static_cast<int>(*number));
    if (comma == std::u16string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  if (numbers.size() != count) {
    return std::nullopt;
  }
  return numbers;
}

std::optional<std::uint32_t> parseColor(std::u16string_view value) {
  const std::u16string lowered = lowerAscii(value);
  if (lowered.size() < 3 || lowered.size() > 8 || !lowered.starts_with(u"0x")) {
    return std::nullopt;
  }
  std::uint32_t bgr = 0;
  for (char16_t unit : std::u16string_view(lowered).substr(2)) {
    const int digit = hexValue(unit);
    if (digit < 0) {
      return std::nullopt;
    }
    bgr = bgr << 4 | static_cast<std::uint32_t>(digit);
  }
  // The lowest byte is red: "0xFF8000" has red 00, green 80 and blue FF, and becomes 0xFF0080FF.
  const std::uint32_t red = bgr & 0xFF;
  const std::uint32_t green = bgr >> 8 & 0xFF;
  const std::uint32_t blue = bgr >> 16 & 0xFF;
  return 0xFF000000u | red << 16 | green << 8 | blue;
}

std::u16string cutText(std::u16string_view text, std::size_t limit) {
  if (text.size() <= limit) {
    return std::u16string(text);
  }
  std::size_t length = limit;
  // A high surrogate as the last kept unit has its partner beyond the cut, so it is dropped too.
  if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) {
    --length;
  }
  return std::u16string(text.substr(0, length));
}

}  // namespace tolvane::skin
