// Byte decoding of the engines' text files: the byte-order mark picks the encoding, and every
// ill-formed subpart becomes one U+FFFD.

#include <cstdint>

#include "core/table/lexicon/lexicon_text_format.h"
#include "platform/text/utf16_code_points.h"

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

// Length of the sequence a lead byte starts and the allowed range of its second byte;
// 0 for a byte that never starts a sequence.
struct LeadByte {
  int length;
  std::uint8_t low;
  std::uint8_t high;
};

LeadByte ClassifyLead(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF)
    return {2, 0x80, 0xBF};
  if (b == 0xE0)
    return {3, 0xA0, 0xBF};
  if (b == 0xED)
    return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF)
    return {3, 0x80, 0xBF};
  if (b == 0xF0)
    return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3)
    return {4, 0x80, 0xBF};
  if (b == 0xF4)
    return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

void DecodeUtf8(std::span<const std::byte> bytes, std::u16string& out) {
  // Decoded text never has more units than the input has bytes: write in place, then shrink.
  const std::size_t base = out.size();
  out.resize(base + bytes.size());
  char16_t* write = out.data() + base;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::uint8_t b = At(bytes, i);
    if (b < 0x80) {
      *write++ = b;
      ++i;
      continue;
    }
    LeadByte lead = ClassifyLead(b);
    std::uint32_t codePoint = b & (0x7F >> lead.length);
    std::size_t j = i + 1;
    bool complete = lead.length != 0;
    for (int k = 1; complete && k < lead.length; ++k) {
      std::uint8_t low = k == 1 ? lead.low : 0x80;
      std::uint8_t high = k == 1 ? lead.high : 0xBF;
      if (j >= bytes.size() || At(bytes, j) < low || At(bytes, j) > high) {
        complete = false;  // resume at the byte that broke the sequence
      } else {
        codePoint = codePoint << 6 | (At(bytes, j++) & 0x3F);
      }
    }
    if (!complete) {
      *write++ = kReplacement;
    } else if (codePoint < 0x10000) {
      *write++ = static_cast<char16_t>(codePoint);
    } else {  // four bytes give two units
      codePoint -= 0x10000;
      *write++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
      *write++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    }
    i = j;
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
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
    DecodeUtf8(bytes.subspan(3), out);
  } else if (StartsWith(bytes, {0x00, 0x00, 0xFE, 0xFF})) {
    DecodeUtf32(bytes.subspan(4), true, out);
  } else if (StartsWith(bytes, {0xFF, 0xFE})) {
    DecodeUtf16(bytes.subspan(2), false, out);
  } else {
    DecodeUtf8(bytes, out);
  }
  return out;
}

}  // namespace tolvane::core
