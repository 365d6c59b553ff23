#pragma once

// SHA-256 digests.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tolvane::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::span<const std::uint8_t> bytes);
Sha256Digest Sha256(std::string_view bytes);
// Lowercase hexadecimal, 64 characters.
std::string HexDigest(const Sha256Digest& digest);
std::string Sha256Hex(std::string_view bytes);

// Digests a file without reading it whole; throws std::system_error when it cannot be read.
Sha256Digest Sha256OfFile(const std::filesystem::path& path);
std::string Sha256HexOfFile(const std::filesystem::path& path);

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
