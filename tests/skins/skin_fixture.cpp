#include "skin_fixture.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

// Needs FILE from <cstdio> first.
#include <jpeglib.h>

#include "skins/archive/ssf_archive.h"

extern char** environ;

namespace tolvane::skin::test {
namespace {

std::uint8_t hexDigit(char c) {
  return static_cast<std::uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

Bytes fromHex(std::string_view hex) {
  Bytes out;
  for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
    out.push_back(static_cast<std::uint8_t>(hexDigit(hex[k]) << 4 | hexDigit(hex[k + 1])));
  }
  return out;
}

std::uint32_t crcOf(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(::crc32(::crc32(0, nullptr, 0), data, static_cast<uInt>(size)));
}

Bytes deflateWith(const Bytes& data, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  Bytes out(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) {
    throw std::runtime_error("deflate");
  }
  return out;
}

std::uint32_t zerosCrc(std::uint64_t size) {
  const Bytes zeros(1 << 20, 0);
  uLong crc = ::crc32(0, nullptr, 0);
  for (std::uint64_t done = 0; done < size;) {
    const std::uint64_t chunk = std::min<std::uint64_t>(zeros.size(), size - done);
    crc = ::crc32(crc, zeros.data(), static_cast<uInt>(chunk));
    done += chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

pid_t spawnIn(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
              int output) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  pid_t child = -1;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    child = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

int waitFor(pid_t child) {
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

void putLe16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putLe32(Bytes& out, std::uint32_t value) {
  putLe16(out, value & 0xFFFF);
  putLe16(out, value >> 16);
}

void patchLe16(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  bytes.at(offset) = static_cast<std::uint8_t>(value);
  bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void patchLe32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  patchLe16(bytes, offset, value & 0xFFFF);
  patchLe16(bytes, offset + 2, value >> 16);
}

Bytes zlibStream(const Bytes& data) {
  return deflateWith(data, MAX_WBITS);
}
Bytes rawDeflate(const Bytes& data) {
  return deflateWith(data, -MAX_WBITS);
}

Bytes deflateZeros(std::uint64_t size, bool zlib) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, zlib ? MAX_WBITS : -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  const Bytes zeros(1 << 20, 0);
  Bytes out;
  std::uint8_t buffer[1 << 16];
  for (std::uint64_t done = 0;;) {
    const std::uint64_t chunk = std::min<std::uint64_t>(zeros.size(), size - done);
    stream.next_in = const_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(chunk);
    done += chunk;
    const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    do {
      stream.next_out = buffer;
      stream.avail_out = sizeof buffer;
      status = deflate(&stream, flush);
      out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
    if (status == Z_STREAM_END) {
      break;
    }
  }
  deflateEnd(&stream);
  return out;
}

std::string archiveError(const Bytes& bytes) {
  try {
    decodeArchive(bytes);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

long peakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

Bytes encryptBody(const Bytes& plain, bool pad) {
  const Bytes key = fromHex(TOLVANE_SKIN_AES_KEY);
  const Bytes iv = fromHex(TOLVANE_SKIN_AES_IV);
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                          EVP_CIPHER_CTX_free);
  EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
  EVP_CIPHER_CTX_set_padding(context.get(), pad ? 1 : 0);
  Bytes out(plain.size() + 16);
  int written = 0;
  int final = 0;
  EVP_EncryptUpdate(context.get(), out.data(), &written, plain.data(),
                    static_cast<int>(plain.size()));
  if (EVP_EncryptFinal_ex(context.get(), out.data() + written, &final) != 1) {
    throw std::runtime_error("encrypt");
  }
  out.resize(static_cast<std::size_t>(written + final));
  return out;
}

Bytes skinFile(const Bytes& body, bool pad) {
  Bytes out = bytesOf("Skin");
  putLe32(out, 3);
  const Bytes cipher = encryptBody(body, pad);
  out.insert(out.end(), cipher.begin(), cipher.end());
  return out;
}

Bytes skinImage(const std::vector<SkinEntry>& entries) {
  const std::uint32_t table = static_cast<std::uint32_t>(4 * entries.size());
  Bytes rest;
  std::vector<std::uint32_t> offsets;
  for (const SkinEntry& entry : entries) {
    rest.insert(rest.end(), entry.gapBefore, 0xEE);
    offsets.push_back(static_cast<std::uint32_t>(8 + table + rest.size()));
    putLe32(rest, static_cast<std::uint32_t>(2 * entry.name.size()));
    for (char16_t unit : entry.name) {
      putLe16(rest, unit);
    }
    putLe32(rest, static_cast<std::uint32_t>(entry.data.size()));
    rest.insert(rest.end(), entry.data.begin(), entry.data.end());
  }
  Bytes image;
  putLe32(image, static_cast<std::uint32_t>(8 + table + rest.size()));
  putLe32(image, table);
  for (std::uint32_t offset : offsets) {
    putLe32(image, offset);
  }
  image.insert(image.end(), rest.begin(), rest.end());
  return image;
}

Bytes skinBody(const Bytes& image) {
  Bytes body;
  putLe32(body, static_cast<std::uint32_t>(image.size()));
  const Bytes stream = zlibStream(image);
  body.insert(body.end(), stream.begin(), stream.end());
  return body;
}

Bytes skinContainer(const std::vector<SkinEntry>& entries) {
  return skinFile(skinBody(skinImage(entries)));
}

namespace {

// One member as it is stored: its bytes, CRC, size and flags.
struct StoredMember {
  Bytes bytes;
  std::uint32_t crc;
  std::uint32_t size;
  std::uint16_t flags;
};

StoredMember storedMember(const ZipMember& member) {
  return {
      member.zeroBytes     ? deflateZeros(member.zeroBytes, false)
      : member.method == 8 ? rawDeflate(member.data)
                           : member.data,
      member.zeroBytes ? zerosCrc(member.zeroBytes) : crcOf(member.data.data(), member.data.size()),
      static_cast<std::uint32_t>(member.zeroBytes ? member.zeroBytes : member.data.size()),
      static_cast<std::uint16_t>(member.descriptor ? member.flags | 0x8 : member.flags)};
}

// The local header, the data and, when asked for, the data descriptor.
void putLocalRecord(Bytes& out, const ZipMember& member, const StoredMember& stored) {
  putLe32(out, 0x04034B50);
  putLe16(out, 20);
  putLe16(out, stored.flags);
  putLe16(out, member.method);
  putLe32(out, 0);  // time and date
  putLe32(out, member.descriptor ? 0 : stored.crc);
  putLe32(out, member.descriptor ? 0 : static_cast<std::uint32_t>(stored.bytes.size()));
  putLe32(out, member.descriptor ? 0 : stored.size);
  putLe16(out, static_cast<std::uint32_t>(member.name.size()));
  putLe16(out, 0);
  out.insert(out.end(), member.name.begin(), member.name.end());
  out.insert(out.end(), stored.bytes.begin(), stored.bytes.end());
  if (member.descriptor) {
    putLe32(out, 0x08074B50);
    putLe32(out, stored.crc);
    putLe32(out, static_cast<std::uint32_t>(stored.bytes.size()));
    putLe32(out, stored.size);
  }
}

void putCentralRecord(Bytes& central, const ZipMember& member, const StoredMember& stored,
                      std::size_t local) {
  putLe32(central, 0x02014B50);
  putLe16(central, 0x0314);
  putLe16(central, 20);
  putLe16(central, stored.flags);
  putLe16(central, member.method);
  putLe32(central, 0);
  putLe32(central, stored.crc);
  putLe32(central, static_cast<std::uint32_t>(stored.bytes.size()));
  putLe32(central, stored.size);
  putLe16(central, static_cast<std::uint32_t>(member.name.size()));
  putLe16(central, 0);  // extra
  putLe16(central, 0);  // comment
  putLe16(central, 0);  // disk start
  putLe16(central, 0);  // internal attributes
  putLe32(central, member.external);
  putLe32(central, static_cast<std::uint32_t>(local));
  central.insert(central.end(), member.name.begin(), member.name.end());
}

void putEndRecord(Bytes& out, std::size_t members, std::size_t centralSize, std::size_t directory,
                  std::string_view comment) {
  putLe32(out, 0x06054B50);
  putLe16(out, 0);
  putLe16(out, 0);
  putLe16(out, static_cast<std::uint32_t>(members));
  putLe16(out, static_cast<std::uint32_t>(members));
  putLe32(out, static_cast<std::uint32_t>(centralSize));
  putLe32(out, static_cast<std::uint32_t>(directory));
  putLe16(out, static_cast<std::uint32_t>(comment.size()));
  out.insert(out.end(), comment.begin(), comment.end());
}

}  // namespace

ZipLayout zipArchive(const std::vector<ZipMember>& members, std::string_view comment) {
  ZipLayout zip;
  Bytes central;
  for (const ZipMember& member : members) {
    const StoredMember stored = storedMember(member);
    zip.local.push_back(zip.bytes.size());
    putLocalRecord(zip.bytes, member, stored);
    zip.central.push_back(central.size());
    putCentralRecord(central, member, stored, zip.local.back());
  }
  const std::size_t directory = zip.bytes.size();
  for (std::size_t& offset : zip.central) {
    offset += directory;
  }
  zip.bytes.insert(zip.bytes.end(), central.begin(), central.end());
  zip.end = zip.bytes.size();
  putEndRecord(zip.bytes, members.size(), central.size(), directory, comment);
  return zip;
}

Bytes encodePng(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr) == 0) {
    throw std::runtime_error("png size");
  }
  Bytes out(size);
  if (png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr) == 0) {
    throw std::runtime_error("png write");
  }
  out.resize(size);
  return out;
}

Bytes solidPng(std::uint32_t width, std::uint32_t height, std::uint32_t rgba) {
  std::vector<std::uint8_t> pixels;
  for (std::uint64_t k = 0; k < std::uint64_t{width} * height; ++k) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      pixels.push_back(static_cast<std::uint8_t>(rgba >> shift));
    }
  }
  return encodePng(width, height, pixels);
}

Bytes solidJpeg(std::uint32_t width, std::uint32_t height, std::uint32_t rgb) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row;
  for (std::uint32_t x = 0; x < width; ++x)
    row.insert(row.end(), {static_cast<std::uint8_t>(rgb >> 16),
                           static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)});
  while (info.next_scanline < height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

Bytes be32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes pngChunk(std::string_view type, const Bytes& data) {
  Bytes out = be32(static_cast<std::uint32_t>(data.size()));
  Bytes body(type.begin(), type.end());
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  const Bytes crc = be32(crcOf(body.data(), body.size()));
  out.insert(out.end(), crc.begin(), crc.end());
  return out;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("write " + path.string());
  }
}

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("read " + path.string());
  }
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

int runProgram(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
  return waitFor(spawnIn(folder, arguments, -1));
}

Bytes captureProgram(const std::filesystem::path& folder,
                     const std::vector<std::string>& arguments) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t child = spawnIn(folder, arguments, fds[1]);
  close(fds[1]);
  Bytes out;
  std::uint8_t buffer[1 << 14];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) {
    out.insert(out.end(), buffer, buffer + got);
  }
  close(fds[0]);
  if (waitFor(child) != 0) {
    throw std::runtime_error("program failed: " + arguments.front());
  }
  return out;
}

}  // namespace tolvane::skin::test
