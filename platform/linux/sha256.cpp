/*
 * Computes SHA-256 digests of memory, streams and files through OpenSSL's EVP interface.
 * Sha256Stream wraps one digest context, started by the constructor and again by Finish; the other
 * digest functions feed such a stream. Sha256OfFile opens a file, checks it through CheckRegular,
 * then reads it in chunks and counts the bytes to notice a change of length on the way. File
 * faults are thrown as FileDigestError, with the kind of fault and an errno value.
 */
#include "platform/sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace tolvane::platform {

struct Sha256Stream::Context {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(context); }
  void start() {
    // The null test covers a failed EVP_MD_CTX_new, which the member initializer does not check.
    if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error("SHA-256 is unavailable");
    }
  }
};

Sha256Stream::Sha256Stream() : context_(new Context) {
  // A destructor does not run for an object whose constructor throws, so the context must be
  // deleted here.
  try {
    context_->start();
  } catch (...) {
    delete context_;
    throw;
  }
}

Sha256Stream::~Sha256Stream() {
  delete context_;
}

void Sha256Stream::Update(std::string_view bytes) {
  if (EVP_DigestUpdate(context_->context, bytes.data(), bytes.size()) != 1) {
    throw std::runtime_error("SHA-256 update failed");
  }
}

Sha256Digest Sha256Stream::Finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->context, digest.data(), &length) != 1 ||
      length != digest.size()) {
    throw std::runtime_error("SHA-256 finish failed");
  }
  // Finalizing ends the digest; starting again lets the same stream take another message.
  context_->start();
  return digest;
}

Sha256Digest Sha256(std::span<const std::uint8_t> bytes) {
  return Sha256(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Sha256Digest Sha256(std::string_view bytes) {
  Sha256Stream stream;
  stream.Update(bytes);
  return stream.Finish();
}

std::string HexDigest(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

std::string Sha256Hex(std::string_view bytes) {
  return HexDigest(Sha256(bytes));
}

FileDigestError::FileDigestError(FileDigestFault fault, int error,
                                 const std::filesystem::path& path)
    : std::system_error(error, std::generic_category(), "Cannot read " + path.string()),
      fault_(fault) {}

namespace {

// Refuses anything but a regular file of the size the rules ask for.
void CheckRegular(int descriptor, const std::filesystem::path& path, const FileDigestRules& rules) {
  struct stat status {};
  // Asks about the open descriptor, not the path, so the answer holds for the very file that is
  // read even if the path is replaced meanwhile.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    throw FileDigestError(FileDigestFault::kNotRegular, S_ISDIR(status.st_mode) ? EISDIR : EINVAL,
                          path);
  }
  if (rules.size && static_cast<std::uint64_t>(status.st_size) != *rules.size)
    throw FileDigestError(FileDigestFault::kSize, EFBIG, path);
}

}  // namespace

// Unless rules.followLinks is set, a path whose last component is a symbolic link fails to open
// and is reported as kOpen.
Sha256Digest Sha256OfFile(const std::filesystem::path& path, const FileDigestRules& rules) {
  // Opened without blocking and refused unless regular, so a FIFO or device never holds it.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                                  (rules.followLinks ? 0 : O_NOFOLLOW));
  if (descriptor < 0)
    throw FileDigestError(FileDigestFault::kOpen, errno, path);
  // Closes the descriptor on every way out, including exceptions from the checks, the reads or
  // beforeChunk.
  struct Closer {
    int descriptor;
    ~Closer() { ::close(descriptor); }
  } closer{descriptor};
  CheckRegular(descriptor, path, rules);
  Sha256Stream stream;
  std::uint64_t total = 0;
  char buffer[1 << 16];
  for (;;) {
    // Runs before each read, including the one that finds the end and a retry after a signal. An
    // exception thrown here abandons the digest.
    if (rules.beforeChunk)
      rules.beforeChunk();
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      throw FileDigestError(FileDigestFault::kRead, errno, path);
    if (count == 0)
      break;
    total += static_cast<std::uint64_t>(count);
    // With a size set, a file that keeps growing cannot keep the loop going: for size 100, the
    // read that brings the total to 101 or more ends it.
    if (rules.size && total > *rules.size)
      throw FileDigestError(FileDigestFault::kGrew, EIO, path);
    stream.Update(std::string_view(buffer, static_cast<std::size_t>(count)));
  }
  // The end came early, so the file was shortened after CheckRegular saw its size.
  if (rules.size && total < *rules.size)
    throw FileDigestError(FileDigestFault::kShrank, EIO, path);
  return stream.Finish();
}

std::string Sha256HexOfFile(const std::filesystem::path& path, const FileDigestRules& rules) {
  return HexDigest(Sha256OfFile(path, rules));
}

}  // namespace tolvane::platform
