#include "prepare_fixture.h"

#include "skin_fixture.h"

namespace tolvane::skin::test {
namespace {

void append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

std::uint32_t be32At(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// The IHDR body and the concatenated IDAT data of a still PNG.
std::pair<Bytes, Bytes> headerAndData(const Bytes& png) {
  Bytes header;
  Bytes data;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = be32At(png, at);
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    const Bytes body(png.begin() + at + 8, png.begin() + at + 8 + length);
    if (type == "IHDR")
      header = body;
    if (type == "IDAT")
      append(data, body);
    at += 12 + length;
  }
  return {header, data};
}

Bytes be16(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes frameControl(std::uint32_t sequence, const ApngFrame& frame) {
  Bytes body = be32(sequence);
  for (std::uint32_t value : {frame.width, frame.height, frame.x, frame.y})
    append(body, be32(value));
  append(body, be16(frame.delayNumerator));
  append(body, be16(frame.delayDenominator));
  body.push_back(frame.dispose);
  body.push_back(frame.blend);
  return pngChunk("fcTL", body);
}

}  // namespace

Bytes zipSkin(std::string_view ini, const std::vector<std::pair<std::string, Bytes>>& files) {
  std::vector<ZipMember> members{{"skin.ini", bytesOf(ini)}};
  for (const auto& [name, data] : files)
    members.push_back({name, data});
  return zipArchive(members).bytes;
}

std::vector<std::uint8_t> rgbaFill(std::uint32_t width, std::uint32_t height, std::uint32_t rgba) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i)
    for (int shift = 24; shift >= 0; shift -= 8)
      bytes.push_back(static_cast<std::uint8_t>(rgba >> shift));
  return bytes;
}

Bytes animatedPng(std::uint32_t width, std::uint32_t height, const std::vector<ApngFrame>& frames,
                  std::uint32_t plays) {
  Bytes out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const ApngFrame& frame = frames[i];
    const auto [header, data] = headerAndData(encodePng(frame.width, frame.height, frame.rgba));
    if (i == 0) {
      Bytes canvas = header;
      const Bytes w = be32(width);
      const Bytes h = be32(height);
      std::copy(w.begin(), w.end(), canvas.begin());
      std::copy(h.begin(), h.end(), canvas.begin() + 4);
      append(out, pngChunk("IHDR", canvas));
      Bytes control = be32(static_cast<std::uint32_t>(frames.size()));
      append(control, be32(plays));
      append(out, pngChunk("acTL", control));
    }
    append(out, frameControl(sequence++, frame));
    if (i == 0) {
      append(out, pngChunk("IDAT", data));
    } else {
      Bytes body = be32(sequence++);
      append(body, data);
      append(out, pngChunk("fdAT", body));
    }
  }
  append(out, pngChunk("IEND", {}));
  return out;
}

}  // namespace tolvane::skin::test
