/*
 * Decodes bytes to UTF-16 in one pass, where the lead byte fixes the sequence length and the range
 * allowed for the second byte, and the first violation discards the whole result. Empty input
 * gives an empty text, not a failure.
 */
#include "core/sentence/strict_utf8.h"

#include <cstdint>

#include "core/table/text/utf16_code_points.h"

namespace tolvane::core {

std::optional<std::u16string> DecodeStrictUtf8(std::span<const std::byte> bytes) {
  std::u16string out;
  // Enough for any input: sequences of one to three bytes yield one unit, and four bytes yield
  // two.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    std::size_t extra = 0;
    std::uint32_t codePoint = 0;
    std::uint8_t low =
        0x80;  // bounds of the second byte, which exclude overlong and surrogate forms
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      codePoint = lead & 0x0F;
      // E0 A0 80 is U+0800, the first code point that needs three bytes, and ED 9F BF is U+D7FF,
      // the last before the surrogates.
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      codePoint = lead & 0x07;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      return std::nullopt;
    }
    // Checked before the loop so that a sequence cut off at the end is not read past it.
    if (bytes.size() - i - 1 < extra) {
      return std::nullopt;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      auto next = static_cast<std::uint8_t>(bytes[i + k]);
      std::uint8_t min = k == 1 ? low : 0x80;
      std::uint8_t max = k == 1 ? high : 0xBF;
      if (next < min || next > max) {
        return std::nullopt;
      }
      // Each continuation byte adds six bits: E4 BD A0 goes 0x4, 0x13D, 0x4F60.
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    AppendCodePoint(out, codePoint);
    i += extra + 1;
  }
  return out;
}

}  // namespace tolvane::core
