#pragma once

// A whole file mapped read-only and private. The descriptor stays open as long as the mapping.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace tolvane::core {

// Both model readers map with this limit; a file of exactly this size is accepted.
inline constexpr std::uint64_t kModelSizeLimit = 4294967296ULL;

class ReadOnlyMapping {
 public:
  // Throws std::runtime_error "Cannot open nonempty read-only model" (missing, not a regular
  // file, or empty), "Read-only model exceeds size limit" or "Cannot map read-only model view".
  ReadOnlyMapping(const std::filesystem::path& path, std::uint64_t sizeLimit);
  ~ReadOnlyMapping();

  ReadOnlyMapping(ReadOnlyMapping&& other) noexcept;
  ReadOnlyMapping& operator=(ReadOnlyMapping&& other) noexcept;
  ReadOnlyMapping(const ReadOnlyMapping&) = delete;
  ReadOnlyMapping& operator=(const ReadOnlyMapping&) = delete;

  std::span<const std::byte> Bytes() const { return {data_, static_cast<std::size_t>(size_)}; }

 private:
  void Release() noexcept;

  const std::byte* data_ = nullptr;
  std::uint64_t size_ = 0;
  std::int32_t descriptor_ = -1;
};

}  // namespace tolvane::core
