#include "core/table/settings/utf8_text.h"

#include "core/table/settings/config_bytes_writer.h"

namespace tolvane::core {
namespace {

bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendCodePoint(std::vector<std::uint8_t>& out, std::uint32_t point) {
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

}  // namespace

std::vector<std::uint8_t> EncodeUtf8Text(std::u16string_view text, bool withByteOrderMark) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 + 3);
  if (withByteOrderMark) {
    out.push_back(0xEF);
    out.push_back(0xBB);
    out.push_back(0xBF);
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      appendCodePoint(out, 0x10000 + (std::uint32_t(unit - 0xD800) << 10) +
                               std::uint32_t(text[i + 1] - 0xDC00));
      ++i;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      appendCodePoint(out, 0xFFFD);
    } else {
      appendCodePoint(out, unit);
    }
  }
  return out;
}

void WriteUtf8TextFile(const std::filesystem::path& path, std::u16string_view text,
                       bool withByteOrderMark) {
  WriteBytes(path, EncodeUtf8Text(text, withByteOrderMark));
}

}  // namespace tolvane::core
