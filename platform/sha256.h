#pragma once

// SHA-256 digests.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace tolvane::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::span<const std::uint8_t> bytes);
Sha256Digest Sha256(std::string_view bytes);
// Lowercase hexadecimal, 64 characters.
std::string HexDigest(const Sha256Digest& digest);
std::string Sha256Hex(std::string_view bytes);

// What a file digest holds the file to, beyond being a regular file opened without blocking.
struct FileDigestRules {
  // False refuses a symbolic link as the path's last name.
  bool followLinks = true;
  // The size the file must have when opened and keep while it is read.
  std::optional<std::uint64_t> size;
  // Called before each chunk is read; throws to stop the digest.
  std::function<void()> beforeChunk;
};

// Why a file could not be digested.
enum class FileDigestFault { kOpen, kNotRegular, kSize, kRead, kGrew, kShrank };

class FileDigestError : public std::system_error {
 public:
  FileDigestError(FileDigestFault fault, int error, const std::filesystem::path& path);
  FileDigestFault fault() const { return fault_; }

 private:
  FileDigestFault fault_;
};

// Digests a file without reading it whole; throws FileDigestError when it cannot be read or
// breaks a rule.
Sha256Digest Sha256OfFile(const std::filesystem::path& path, const FileDigestRules& rules = {});
std::string Sha256HexOfFile(const std::filesystem::path& path, const FileDigestRules& rules = {});

// Incremental digest for data that arrives in chunks.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void Update(std::string_view bytes);
  // Ends the digest; the stream starts afresh afterwards.
  Sha256Digest Finish();

 private:
  struct Context;
  Context* context_;
};

}  // namespace tolvane::platform
