#include "skins/archive/skin_text.h"

#include <optional>
#include <span>
#include <stdexcept>

#include "platform/text/utf16_code_points.h"
#include "platform/text/utf8.h"

namespace tolvane::skin {
std::u16string utf8(const std::uint8_t* bytes, std::size_t length) {
  platform::Utf8Fault fault{};
  std::optional<std::u16string> text =
      platform::DecodeStrictUtf8(std::as_bytes(std::span(bytes, length)), fault);
  switch (fault) {
    case platform::Utf8Fault::kNone:
      return std::move(*text);
    case platform::Utf8Fault::kBadLead:
      throw std::runtime_error("Invalid UTF-8; use UTF-8 or UTF-16 skin.ini");
    case platform::Utf8Fault::kTruncated:
      throw std::runtime_error("Truncated UTF-8");
    case platform::Utf8Fault::kBadContinuation:
      throw std::runtime_error("Invalid UTF-8 continuation");
    case platform::Utf8Fault::kBadScalar:
      break;
  }
  throw std::runtime_error("Invalid UTF-8 scalar");
}

std::u16string utf16(const std::uint8_t* bytes, std::size_t length, bool bigEndian) {
  if (length % 2 != 0) {
    throw std::runtime_error("Odd UTF-16 length");
  }
  std::u16string out(length / 2, u'\0');
  for (std::size_t k = 0; k < out.size(); ++k) {
    const std::uint8_t first = bytes[2 * k];
    const std::uint8_t second = bytes[2 * k + 1];
    out[k] = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (platform::IsHighSurrogate(out[k]) && k + 1 < out.size() &&
        platform::IsLowSurrogate(out[k + 1])) {
      ++k;
    } else if (platform::IsHighSurrogate(out[k]) || platform::IsLowSurrogate(out[k])) {
      throw std::runtime_error("Invalid UTF-16 surrogate");
    }
  }
  return out;
}

std::u16string decodeText(const Bytes& bytes) {
  if (bytes.size() > kMaxSkinIniBytes) {
    throw std::runtime_error("skin.ini exceeds limit");
  }
  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    return utf16(data + 2, size - 2, true);
  }
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    return utf16(data + 2, size - 2, false);
  }
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    return utf8(data + 3, size - 3);
  }
  return utf8(data, size);
}

}  // namespace tolvane::skin
