// Byte decoding of the engines' text files: the byte-order mark picks the encoding, and every
// ill-formed subpart becomes one U+FFFD.

#include <cstdint>

#include "core/table/lexicon/lexicon_text_format.h"
#include "platform/text/utf16_code_points.h"
#include "platform/text/utf8.h"

namespace tolvane::core {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

std::uint8_t At(std::span<const std::byte> bytes, std::size_t i) {
  return std::to_integer<std::uint8_t>(bytes[i]);
}

bool StartsWith(std::span<const std::byte> bytes, std::initializer_list<std::uint8_t> prefix) {
  if (bytes.size() < prefix.size())
    return false;
  std::size_t i = 0;
  for (std::uint8_t expected : prefix) {
    if (At(bytes, i++) != expected)
      return false;
  }
  return true;
}

void DecodeUtf16(std::span<const std::byte> bytes, bool bigEndian, std::u16string& out) {
  auto unitAt = [&](std::size_t i) -> char16_t {
    std::uint8_t a = At(bytes, i);
    std::uint8_t b = At(bytes, i + 1);
    return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  };
  const std::size_t units = bytes.size() / 2;
  for (std::size_t u = 0; u < units; ++u) {
    char16_t unit = unitAt(2 * u);
    if (platform::IsHighSurrogate(unit) && u + 1 < units &&
        platform::IsLowSurrogate(unitAt(2 * u + 2))) {
      out.push_back(unit);
      out.push_back(unitAt(2 * ++u));
    } else {
      out.push_back(platform::IsHighSurrogate(unit) || platform::IsLowSurrogate(unit) ? kReplacement
                                                                                      : unit);
    }
  }
  if (bytes.size() % 2 != 0)
    out.push_back(kReplacement);
}

void DecodeUtf32(std::span<const std::byte> bytes, bool bigEndian, std::u16string& out) {
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
      std::uint32_t byte = At(bytes, i + (bigEndian ? k : 3 - k));
      value = value << 8 | byte;
    }
    bool valid = value < 0x110000 && !(value >= 0xD800 && value <= 0xDFFF);
    platform::AppendCodePoint(out, valid ? value : kReplacement);
  }
  if (bytes.size() % 4 != 0)
    out.push_back(kReplacement);
}

}  // namespace

std::u16string DecodeLexiconBytes(std::span<const std::byte> bytes, TextBomPolicy policy) {
  std::u16string out;
  out.reserve(bytes.size());
  if (policy == TextBomPolicy::Utf32Aware && StartsWith(bytes, {0xFF, 0xFE, 0x00, 0x00})) {
    DecodeUtf32(bytes.subspan(4), false, out);
  } else if (StartsWith(bytes, {0xFE, 0xFF})) {
    DecodeUtf16(bytes.subspan(2), true, out);
  } else if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
    platform::AppendUtf8ReplacingSubparts(bytes.subspan(3), out);
  } else if (StartsWith(bytes, {0x00, 0x00, 0xFE, 0xFF})) {
    DecodeUtf32(bytes.subspan(4), true, out);
  } else if (StartsWith(bytes, {0xFF, 0xFE})) {
    DecodeUtf16(bytes.subspan(2), false, out);
  } else {
    platform::AppendUtf8ReplacingSubparts(bytes, out);
  }
  return out;
}

}  // namespace tolvane::core
