#include "skins/archive/skin_container.h"

#include <stdexcept>

#include "skins/archive/byte_reader.h"
#include "skins/archive/inflate.h"
#include "skins/archive/skin_text.h"
#include "skins/archive/ssf_archive.h"

namespace tolvane::skin {
namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr std::uint32_t kMinTableBytes = 4;
constexpr std::uint32_t kMaxTableBytes = 16384;

// The decrypted body less its PKCS#7 padding.
std::size_t unpaddedLength(const Bytes& body) {
  const std::uint8_t pad = body.back();
  if (pad < 1 || pad > 16 || pad > body.size()) {
    throw std::runtime_error("Invalid SSF padding");
  }
  for (std::size_t k = body.size() - pad; k < body.size(); ++k) {
    if (body[k] != pad) {
      throw std::runtime_error("Invalid SSF padding");
    }
  }
  return body.size() - pad;
}

Bytes expandBody(const Bytes& bytes) {
  if (bytes.size() < 24 || ByteReader(bytes.data(), bytes.size()).u32(4) != 3) {
    throw std::runtime_error("Unsupported Skin version");
  }
  if (bytes.size() % 16 != 8) {
    throw std::runtime_error("Invalid SSF ciphertext size");
  }
  Bytes body(bytes.begin() + kHeaderBytes, bytes.end());
  decryptSkinContainer(body.data(), body.size());
  const ByteReader reader(body.data(), unpaddedLength(body));
  const std::uint32_t expanded = reader.u32(0);
  if (expanded < 8 || expanded > kMaxExpandedBytes) {
    throw std::runtime_error("SSF expansion limit exceeded");
  }
  return inflate(reader.data() + 4, reader.size() - 4, expanded, true);
}

// Reads one entry at `offset` into `files`; answers where it ends.
std::uint64_t readEntry(const ByteReader& image, std::uint64_t offset, FileMap& files) {
  const std::uint32_t nameBytes = image.u32(offset);
  if (nameBytes % 2 != 0 || nameBytes == 0 || nameBytes > kMaxNameBytes) {
    throw std::runtime_error("Invalid SSF filename length");
  }
  const std::uint8_t* name = image.range(offset + 4, nameBytes);
  const std::uint32_t dataBytes = image.u32(offset + 4 + nameBytes);
  if (dataBytes > kMaxAssetBytes) {
    throw std::runtime_error("SSF asset limit exceeded");
  }
  const std::u16string path = utf16(name, nameBytes, false);
  const std::uint64_t dataStart = offset + 8 + nameBytes;
  const std::uint8_t* data = image.range(dataStart, dataBytes);
  add(files, path, Bytes(data, data + dataBytes));
  return dataStart + dataBytes;
}

}  // namespace

void decodeSkinContainer(const Bytes& bytes, FileMap& files) {
  readSkinImage(expandBody(bytes), files);
}

void readSkinImage(const Bytes& expanded, FileMap& files) {
  const ByteReader image(expanded.data(), expanded.size());
  if (image.u32(0) != expanded.size()) {
    throw std::runtime_error("SSF container size mismatch");
  }
  const std::uint32_t tableBytes = image.u32(4);
  if (tableBytes % 4 != 0 || tableBytes < kMinTableBytes || tableBytes > kMaxTableBytes ||
      tableBytes > image.size() - 8) {
    throw std::runtime_error("Invalid SSF table");
  }
  std::uint64_t end = 8 + std::uint64_t{tableBytes};
  for (std::uint32_t slot = 0; slot < tableBytes / 4; ++slot) {
    const std::uint32_t offset = image.u32(8 + 4 * std::uint64_t{slot});
    if (offset < end) {
      throw std::runtime_error("Overlapping SSF entries");
    }
    end = readEntry(image, offset, files);
  }
  if (end != image.size()) {
    throw std::runtime_error("Trailing SSF records");
  }
}

}  // namespace tolvane::skin
