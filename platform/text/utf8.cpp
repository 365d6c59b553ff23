#include "platform/text/utf8.h"

#include "platform/text/utf16_code_points.h"

namespace tolvane::platform {
namespace {

void appendUtf8(std::vector<std::uint8_t>& out, std::uint32_t point) {
  if (point < 0x80) {
    out.push_back(std::uint8_t(point));
  } else if (point < 0x800) {
    out.push_back(std::uint8_t(0xC0 | (point >> 6)));
    out.push_back(std::uint8_t(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    out.push_back(std::uint8_t(0xE0 | (point >> 12)));
    out.push_back(std::uint8_t(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(std::uint8_t(0x80 | (point & 0x3F)));
  } else {
    out.push_back(std::uint8_t(0xF0 | (point >> 18)));
    out.push_back(std::uint8_t(0x80 | ((point >> 12) & 0x3F)));
    out.push_back(std::uint8_t(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(std::uint8_t(0x80 | (point & 0x3F)));
  }
}

// Length of the sequence a lead byte starts and the allowed range of its second byte;
// 0 for a byte that never starts a sequence. The bounds of the second byte exclude overlong
// and surrogate forms and values above U+10FFFF.
struct LeadByte {
  int length;
  std::uint8_t low;
  std::uint8_t high;
};

LeadByte classifyLead(std::uint8_t b) {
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

// Decodes the well-formed sequence at `i` into `point`, advancing `i`; else says why the bytes
// there are not one: a length runs past the end before a continuation byte is looked at, and
// every continuation byte is checked before the value's range.
Utf8Fault nextCodePoint(std::span<const std::byte> bytes, std::size_t& i, std::uint32_t& point) {
  auto lead = static_cast<std::uint8_t>(bytes[i]);
  if (lead < 0x80) {
    point = lead;
    ++i;
    return Utf8Fault::kNone;
  }
  const LeadByte kind = classifyLead(lead);
  if (kind.length == 0)
    return Utf8Fault::kBadLead;
  const auto extra = static_cast<std::size_t>(kind.length - 1);
  point = lead & (0x7F >> kind.length);
  if (bytes.size() - i - 1 < extra)
    return Utf8Fault::kTruncated;
  for (std::size_t k = 1; k <= extra; ++k) {
    auto next = static_cast<std::uint8_t>(bytes[i + k]);
    if ((next & 0xC0) != 0x80)
      return Utf8Fault::kBadContinuation;
    point = (point << 6) | (next & 0x3F);
  }
  const auto second = static_cast<std::uint8_t>(bytes[i + 1]);
  if (second < kind.low || second > kind.high)
    return Utf8Fault::kBadScalar;
  i += extra + 1;
  return Utf8Fault::kNone;
}

std::span<const std::byte> byteSpan(std::string_view bytes) {
  return std::as_bytes(std::span(bytes.data(), bytes.size()));
}

// The code points of `bytes`. A byte that begins no well-formed sequence becomes U+FFFD when
// `lenient`, and otherwise makes the result nothing.
std::optional<std::u32string> decodeCodePoints(std::string_view bytes, bool lenient) {
  const std::span<const std::byte> span = byteSpan(bytes);
  std::u32string out;
  out.reserve(span.size());
  for (std::size_t i = 0; i < span.size();) {
    std::uint32_t point = 0;
    if (nextCodePoint(span, i, point) != Utf8Fault::kNone) {
      if (!lenient)
        return std::nullopt;
      point = 0xFFFD;
      ++i;
    }
    out.push_back(point);
  }
  return out;
}

std::uint8_t byteAt(std::span<const std::byte> bytes, std::size_t i) {
  return std::to_integer<std::uint8_t>(bytes[i]);
}

}  // namespace

void AppendUtf8ReplacingSubparts(std::span<const std::byte> bytes, std::u16string& out) {
  // Decoded text never has more units than the input has bytes: write in place, then shrink.
  const std::size_t base = out.size();
  out.resize(base + bytes.size());
  char16_t* write = out.data() + base;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::uint8_t b = byteAt(bytes, i);
    if (b < 0x80) {
      *write++ = b;
      ++i;
      continue;
    }
    LeadByte lead = classifyLead(b);
    std::uint32_t codePoint = b & (0x7F >> lead.length);
    std::size_t j = i + 1;
    bool complete = lead.length != 0;
    for (int k = 1; complete && k < lead.length; ++k) {
      std::uint8_t low = k == 1 ? lead.low : 0x80;
      std::uint8_t high = k == 1 ? lead.high : 0xBF;
      if (j >= bytes.size() || byteAt(bytes, j) < low || byteAt(bytes, j) > high) {
        complete = false;  // resume at the byte that broke the sequence
      } else {
        codePoint = codePoint << 6 | (byteAt(bytes, j++) & 0x3F);
      }
    }
    if (!complete) {
      *write++ = u'\uFFFD';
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

std::vector<std::uint8_t> EncodeUtf8Text(std::u16string_view text, bool withByteOrderMark) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 + 3);
  if (withByteOrderMark) {
    out.push_back(0xEF);
    out.push_back(0xBB);
    out.push_back(0xBF);
  }
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    std::uint32_t point = CodePointAt(text, i, length);
    appendUtf8(out, IsHighSurrogate(point) || IsLowSurrogate(point) ? 0xFFFD : point);
    i += length;
  }
  return out;
}

std::string Utf8String(std::u16string_view text) {
  const std::vector<std::uint8_t> bytes = EncodeUtf8Text(text, false);
  return std::string(bytes.begin(), bytes.end());
}

std::string Utf8CodePoint(std::uint32_t point) {
  std::u16string units;
  AppendCodePoint(units, point);
  return Utf8String(units);
}

std::optional<std::u16string> DecodeStrictUtf8(std::span<const std::byte> bytes, Utf8Fault& fault) {
  std::u16string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::uint32_t point = 0;
    fault = nextCodePoint(bytes, i, point);
    if (fault != Utf8Fault::kNone)
      return std::nullopt;
    AppendCodePoint(out, point);
  }
  fault = Utf8Fault::kNone;
  return out;
}

std::optional<std::u16string> DecodeStrictUtf8(std::span<const std::byte> bytes) {
  Utf8Fault fault{};
  return DecodeStrictUtf8(bytes, fault);
}

std::optional<std::u16string> DecodeStrictUtf8(std::string_view bytes) {
  return DecodeStrictUtf8(byteSpan(bytes));
}

std::optional<std::u32string> DecodeStrictUtf8CodePoints(std::string_view bytes) {
  return decodeCodePoints(bytes, false);
}

std::u32string DecodeLenientUtf8CodePoints(std::string_view bytes) {
  return *decodeCodePoints(bytes, true);
}

std::size_t Utf16LengthOfUtf8(std::string_view bytes) {
  std::size_t units = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80)
      units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

bool IsValidUtf8(std::string_view bytes) {
  const std::span<const std::byte> span = byteSpan(bytes);
  for (std::size_t i = 0; i < span.size();) {
    std::uint32_t point = 0;
    if (nextCodePoint(span, i, point) != Utf8Fault::kNone)
      return false;
  }
  return true;
}

}  // namespace tolvane::platform
