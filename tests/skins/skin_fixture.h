#pragma once

// Writers of test archives and images, independent of the readers under test.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "skins/archive/file_map.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::skin::test {

Bytes bytesOf(std::string_view text);
void putLe16(Bytes& out, std::uint32_t value);
void putLe32(Bytes& out, std::uint32_t value);
void patchLe16(Bytes& bytes, std::size_t offset, std::uint32_t value);
void patchLe32(Bytes& bytes, std::size_t offset, std::uint32_t value);

// A zlib stream (header and Adler-32) and raw deflate data of `data`.
Bytes zlibStream(const Bytes& data);
Bytes rawDeflate(const Bytes& data);
// Deflate of `size` zero bytes (a zlib stream or raw), made a megabyte at a time so the input never
// exists whole: a compression bomb.
Bytes deflateZeros(std::uint64_t size, bool zlib);

// The text of the error decodeArchive throws, or "" when it accepts the bytes.
std::string archiveError(const Bytes& bytes);

// A case of bytes that a reader refuses, with the error it gives.
struct RefusedBytes {
  const char* name;
  Bytes bytes;
  const char* error;
};
// The largest resident set of this process so far, in KiB.
long peakResidentKiB();

// AES-256-CBC under the build's container key, with PKCS#7 padding when `pad` is set.
Bytes encryptBody(const Bytes& plain, bool pad = true);
// "Skin", version 3 and the encrypted body.
Bytes skinFile(const Bytes& body, bool pad = true);

struct SkinEntry {
  std::u16string name;
  Bytes data;
  std::uint32_t gapBefore = 0;  // unused bytes before the entry
};
// The expanded image {E, T, offsets, entries}; the table has one slot per entry.
Bytes skinImage(const std::vector<SkinEntry>& entries);
// The body {E, zlib stream} of an expanded image.
Bytes skinBody(const Bytes& image);
Bytes skinContainer(const std::vector<SkinEntry>& entries);

struct ZipMember {
  std::string name;
  Bytes data;
  std::uint16_t method = 8;
  std::uint16_t flags = 0;
  std::uint32_t external = 0;
  bool descriptor = false;  // flag bit 3 with zeros in the local CRC and sizes
  // When set, the data is this many zeros, deflated a megabyte at a time.
  std::uint64_t zeroBytes = 0;
};
struct ZipLayout {
  Bytes bytes;
  std::vector<std::size_t> local;    // offset of each local header
  std::vector<std::size_t> central;  // offset of each central record
  std::size_t end = 0;               // offset of the end-of-central-directory record
};
ZipLayout zipArchive(const std::vector<ZipMember>& members, std::string_view comment = {});

// A minimal skin.ini whose single-panel horizontal layout uses "bg.png".
inline constexpr std::string_view kMinimalIni = "[scheme_h1]\npic=bg.png\n";

// An RGBA image written by libpng.
Bytes encodePng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba);
Bytes solidPng(std::uint32_t width, std::uint32_t height, std::uint32_t rgba);
// A one-colour (0xRRGGBB) JPEG written by libjpeg at the highest quality.
Bytes solidJpeg(std::uint32_t width, std::uint32_t height, std::uint32_t rgb);

// One PNG chunk with its big-endian length and CRC.
Bytes pngChunk(std::string_view type, const Bytes& data);
Bytes be32(std::uint32_t value);

using TempDir = test_support::TemporaryFolder;

void writeFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes readFile(const std::filesystem::path& path);
// Runs a program with arguments (no shell) in `folder`; answers its exit status.
int runProgram(const std::filesystem::path& folder, const std::vector<std::string>& arguments);
// Runs a program as runProgram does and answers what it wrote to standard output (a pipe).
Bytes captureProgram(const std::filesystem::path& folder,
                     const std::vector<std::string>& arguments);

}  // namespace tolvane::skin::test
