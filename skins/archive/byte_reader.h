#pragma once

// Bounds-checked little-endian reads over an archive held in memory.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace tolvane::skin {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return data_; }

  // "Truncated SSF integer" when the field would leave the bytes.
  std::uint16_t u16(std::uint64_t offset) const {
    need(offset, 2, "Truncated SSF integer");
    return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
  }
  std::uint32_t u32(std::uint64_t offset) const {
    need(offset, 4, "Truncated SSF integer");
    return static_cast<std::uint32_t>(data_[offset]) |
           static_cast<std::uint32_t>(data_[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data_[offset + 2]) << 16 |
           static_cast<std::uint32_t>(data_[offset + 3]) << 24;
  }
  // "Truncated SSF range" when [offset, offset + length) would leave the bytes.
  const std::uint8_t* range(std::uint64_t offset, std::uint64_t length) const {
    need(offset, length, "Truncated SSF range");
    return data_ + offset;
  }
  bool fits(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

 private:
  void need(std::uint64_t offset, std::uint64_t length, const char* message) const {
    if (!fits(offset, length)) {
      throw std::runtime_error(message);
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace tolvane::skin
