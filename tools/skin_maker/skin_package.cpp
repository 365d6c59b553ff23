#include "tools/skin_maker/skin_package.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>
#include <string_view>

namespace tolvane::skin_maker {
namespace {

void Le16(Bytes& out, std::uint32_t value) {
  out.push_back(value & 0xFF);
  out.push_back((value >> 8) & 0xFF);
}

void Le32(Bytes& out, std::uint32_t value) {
  Le16(out, value & 0xFFFF);
  Le16(out, value >> 16);
}

void Be32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back((value >> shift) & 0xFF);
  }
}

void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

std::uint32_t Crc(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  return static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

// windowBits -15 gives raw deflate (ZIP members), 15 a zlib stream.
Bytes Deflate(const Bytes& data, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflate unavailable");
  }
  Bytes out(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) {
    throw std::runtime_error("deflate failed");
  }
  return out;
}

struct Chunk {
  std::string type;
  Bytes data;
};

std::vector<Chunk> ChunksOf(const Bytes& png) {
  std::vector<Chunk> chunks;
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length =
        (std::uint32_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    Chunk chunk{std::string(png.begin() + at + 4, png.begin() + at + 8),
                Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)};
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return chunks;
}

void PutChunk(Bytes& out, std::string_view type, const Bytes& data) {
  Be32(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(type.begin(), type.end());
  Append(body, data);
  Append(out, body);
  Be32(out, Crc(body.data(), body.size()));
}

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

Bytes PngOf(cairo_surface_t* surface) {
  Bytes out;
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* bytes = static_cast<Bytes*>(closure);
        bytes->insert(bytes->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &out);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("PNG encoding failed");
  }
  return out;
}

Bytes ApngOf(const std::vector<cairo_surface_t*>& frames, std::uint32_t delayMs,
             std::uint32_t plays) {
  Bytes out(std::begin(kPngSignature), std::end(kPngSignature));
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::vector<Chunk> chunks = ChunksOf(PngOf(frames[i]));
    if (i == 0) {
      PutChunk(out, "IHDR", chunks.front().data);
      Bytes actl;
      Be32(actl, static_cast<std::uint32_t>(frames.size()));
      Be32(actl, plays);
      PutChunk(out, "acTL", actl);
    }
    Bytes fctl;
    Be32(fctl, sequence++);
    Be32(fctl, cairo_image_surface_get_width(frames[i]));
    Be32(fctl, cairo_image_surface_get_height(frames[i]));
    Be32(fctl, 0);
    Be32(fctl, 0);
    fctl.push_back(static_cast<std::uint8_t>(delayMs >> 8));
    fctl.push_back(static_cast<std::uint8_t>(delayMs & 0xFF));
    fctl.push_back(0x03);  // denominator 1000
    fctl.push_back(0xE8);
    fctl.push_back(0);  // dispose: none
    fctl.push_back(0);  // blend: source
    PutChunk(out, "fcTL", fctl);
    for (const Chunk& chunk : chunks) {
      if (chunk.type != "IDAT") {
        continue;
      }
      if (i == 0) {
        PutChunk(out, "IDAT", chunk.data);
      } else {
        Bytes fdat;
        Be32(fdat, sequence++);
        Append(fdat, chunk.data);
        PutChunk(out, "fdAT", fdat);
      }
    }
  }
  PutChunk(out, "IEND", {});
  return out;
}

Bytes ZipSkin(const SkinFiles& files) {
  Bytes out;
  Bytes central;
  std::uint16_t count = 0;
  for (const auto& file : files) {
    // Named references rather than a structured binding: the header lambda captures them.
    const auto& name = file.first;
    const auto& data = file.second;
    const Bytes packed = Deflate(data, -15);
    const std::uint32_t crc = Crc(data.data(), data.size());
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto header = [&](Bytes& to, bool isCentral) {
      Le32(to, isCentral ? 0x02014B50 : 0x04034B50);
      if (isCentral) {
        Le16(to, 0x0314);  // made by Unix, version 2.0
      }
      Le16(to, 20);
      Le16(to, 0x0800);  // UTF-8 names
      Le16(to, 8);
      Le16(to, 0);     // time
      Le16(to, 0x21);  // date: 1980-01-01
      Le32(to, crc);
      Le32(to, static_cast<std::uint32_t>(packed.size()));
      Le32(to, static_cast<std::uint32_t>(data.size()));
      Le16(to, static_cast<std::uint32_t>(name.size()));
      Le16(to, 0);
      if (isCentral) {
        Le16(to, 0);
        Le16(to, 0);
        Le16(to, 0);
        Le32(to, 0100644u << 16);  // a regular file
        Le32(to, offset);
      }
      to.insert(to.end(), name.begin(), name.end());
    };
    header(out, false);
    Append(out, packed);
    header(central, true);
    ++count;
  }
  const auto centralStart = static_cast<std::uint32_t>(out.size());
  Append(out, central);
  Le32(out, 0x06054B50);
  Le16(out, 0);
  Le16(out, 0);
  Le16(out, count);
  Le16(out, count);
  Le32(out, static_cast<std::uint32_t>(central.size()));
  Le32(out, centralStart);
  Le16(out, 0);
  return out;
}

namespace {

Bytes Hex(std::string_view text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(
        static_cast<std::uint8_t>(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

std::u16string Utf16OfAscii(const std::string& text) {
  // Built-in skins name their files in ASCII.
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      throw std::runtime_error("skin file names must be ASCII");
    }
  }
  return std::u16string(text.begin(), text.end());
}

}  // namespace

Bytes EncryptedSkin(const SkinFiles& files) {
  // The entry image: E, T, the offsets, then {N, UTF-16LE name, S, data} per entry.
  Bytes entries;
  std::vector<std::uint32_t> offsets;
  const auto table = static_cast<std::uint32_t>(files.size() * 4);
  for (const auto& [name, data] : files) {
    offsets.push_back(8 + table + static_cast<std::uint32_t>(entries.size()));
    const std::u16string wide = Utf16OfAscii(name);
    Le32(entries, static_cast<std::uint32_t>(wide.size() * 2));
    for (char16_t unit : wide) {
      Le16(entries, unit);
    }
    Le32(entries, static_cast<std::uint32_t>(data.size()));
    Append(entries, data);
  }
  Bytes image;
  Le32(image, 8 + table + static_cast<std::uint32_t>(entries.size()));
  Le32(image, table);
  for (std::uint32_t offset : offsets) {
    Le32(image, offset);
  }
  Append(image, entries);
  Bytes body;
  Le32(body, static_cast<std::uint32_t>(image.size()));
  Append(body, Deflate(image, 15));

  const Bytes key = Hex(TOLVANE_SKIN_AES_KEY);
  const Bytes iv = Hex(TOLVANE_SKIN_AES_IV);
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                          EVP_CIPHER_CTX_free);
  Bytes cipher(body.size() + 16);
  int written = 0;
  int last = 0;
  if (!context ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1 ||
      EVP_EncryptUpdate(context.get(), cipher.data(), &written, body.data(),
                        static_cast<int>(body.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), cipher.data() + written, &last) != 1) {
    throw std::runtime_error("encryption failed");
  }
  cipher.resize(static_cast<std::size_t>(written + last));
  Bytes out = {'S', 'k', 'i', 'n'};
  Le32(out, 3);
  Append(out, cipher);
  return out;
}

}  // namespace tolvane::skin_maker
