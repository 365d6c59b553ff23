#pragma once

// A digest of what a derived table is built from, so that tables of equal sources can be told
// apart from the rest without comparing the tables themselves. SipHash-2-4 with a 128-bit
// output, keyed once per process from std::random_device: without the key no one can make two
// different inputs collide, and an accidental collision (2^-128) is far less likely than a
// memory fault. Texts carry their length, so that ("ab", "c") and ("a", "bc") differ.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tolvane::core {

struct SourceKey {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  bool operator==(const SourceKey&) const = default;
};

class SourceDigest {
 public:
  // Keyed with the process's key.
  SourceDigest();
  // Keyed with `k0` and `k1` (the key's bytes in little-endian order).
  SourceDigest(std::uint64_t k0, std::uint64_t k1);

  // Raw bytes, unframed: the caller frames what could run together.
  SourceDigest& Add(std::span<const std::byte> bytes);
  // A number, in as few units as it needs.
  SourceDigest& Add(std::uint64_t value);
  // The length, then the units (UTF-16LE).
  SourceDigest& Add(std::u16string_view text);
  SourceDigest& Add(const SourceKey& key) { return Add(key.high).Add(key.low); }

  // The digest of everything added so far; the digest may go on taking input.
  SourceKey Key() const;

 private:
  static constexpr std::size_t kBufferBytes = 512;

  SourceDigest& AddUnits(std::span<const char16_t> units);
  // Room for `bytes` more in the buffer, flushing it when needed; false when it cannot hold them.
  bool Reserve(std::size_t bytes);
  void PutUnit(char16_t unit);  // two bytes, little-endian; the caller has reserved them
  void Flush();                 // compresses the buffer's whole words

  std::array<std::uint64_t, 4> state_;
  std::array<std::byte, kBufferBytes> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t compressed_ = 0;  // bytes, mod 2^64
};

}  // namespace tolvane::core
