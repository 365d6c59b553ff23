#include "skins/archive/skin_text.h"

#include <stdexcept>

namespace tolvane::skin {
namespace {

void appendCodePoint(std::u16string& out, std::uint32_t point) {
  if (point < 0x10000) {
    out.push_back(static_cast<char16_t>(point));
    return;
  }
  point -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
}

bool highSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool lowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::u16string utf8(const std::uint8_t* bytes, std::size_t length) {
  static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  std::u16string out;
  out.reserve(length);
  std::size_t i = 0;
  while (i < length) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    if (lead < 0xC2 || lead > 0xF4) {
      throw std::runtime_error("Invalid UTF-8; use UTF-8 or UTF-16 skin.ini");
    }
    const std::size_t count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length - i < count) {
      throw std::runtime_error("Truncated UTF-8");
    }
    std::uint32_t point = lead & (0x7F >> count);
    for (std::size_t k = 1; k < count; ++k) {
      const std::uint8_t next = bytes[i + k];
      if ((next & 0xC0) != 0x80) {
        throw std::runtime_error("Invalid UTF-8 continuation");
      }
      point = point << 6 | (next & 0x3F);
    }
    if (point < kMinimum[count] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      throw std::runtime_error("Invalid UTF-8 scalar");
    }
    appendCodePoint(out, point);
    i += count;
  }
  return out;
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
    if (highSurrogate(out[k]) && k + 1 < out.size() && lowSurrogate(out[k + 1])) {
      ++k;
    } else if (highSurrogate(out[k]) || lowSurrogate(out[k])) {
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
