/*
 * Serialises numbers, texts and raw bytes into one byte stream and hashes it in 8-byte words. The
 * Add overloads collect bytes in a buffer, Flush compresses its whole words, and Key finishes a
 * copy of the state. The buffer's start always lies on a word boundary of the stream, so the key
 * depends on the bytes and their order, not on how calls split them or when a flush happened.
 */
#include "core/table/lexicon/source_digest.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>

namespace tolvane::core {
namespace {

constexpr std::size_t kWordBytes = 8;
// Both the first value that needs a second unit and the bit that marks a unit as continued.
constexpr std::uint64_t kMoreGroups = 0x8000;

struct KeyWords {
  std::uint64_t k0;
  std::uint64_t k1;
};

std::uint64_t RandomWord(std::random_device& device) {
  std::uint64_t word = 0;
  for (int i = 0; i < 2; ++i) {
    word = word << 32 | static_cast<std::uint32_t>(device());
  }
  return word;
}

// Initialised once, even when several threads arrive together. Keys can be compared only within
// one process, so they must not be stored for a later run.
const KeyWords& ProcessKey() {
  static const KeyWords key = [] {
    std::random_device device;
    return KeyWords{RandomWord(device), RandomWord(device)};
  }();
  return key;
}

using State = std::array<std::uint64_t, 4>;

void Round(State& v) {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13) ^ v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16) ^ v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21) ^ v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17) ^ v[2];
  v[2] = std::rotl(v[2], 32);
}

// The word goes into v[3] before the two rounds and into v[0] after them; both steps are part of
// the hash's definition.
void Compress(State& v, std::uint64_t word) {
  v[3] ^= word;
  Round(v);
  Round(v);
  v[0] ^= word;
}

// Leaves v changed on purpose: Key draws its second half from the state the first call left.
std::uint64_t Finish(State& v) {
  for (int i = 0; i < 4; ++i) {
    Round(v);
  }
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

std::uint64_t LittleEndianWord(const std::byte* bytes) {
  std::uint64_t word = 0;
  // Copying avoids any alignment demand on the bytes, and both branches yield the same word, so
  // the digest does not depend on the machine's byte order.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, bytes, kWordBytes);
  } else {
    for (std::size_t i = 0; i < kWordBytes; ++i) {
      word |= std::uint64_t(std::to_integer<std::uint8_t>(bytes[i])) << (8 * i);
    }
  }
  return word;
}

// Compresses the whole words of `bytes`; returns how many bytes that took.
std::size_t CompressWords(State& v, std::span<const std::byte> bytes) {
  const std::size_t whole = bytes.size() - bytes.size() % kWordBytes;
  for (std::size_t at = 0; at < whole; at += kWordBytes) {
    Compress(v, LittleEndianWord(bytes.data() + at));
  }
  return whole;
}

}  // namespace

SourceDigest::SourceDigest() : SourceDigest(ProcessKey().k0, ProcessKey().k1) {}

// The 128-bit variant's initial state: v1 is marked with 0xee.
SourceDigest::SourceDigest(std::uint64_t k0, std::uint64_t k1)
    : state_{k0 ^ 0x736f6d6570736575, k1 ^ 0x646f72616e646f6d ^ 0xee, k0 ^ 0x6c7967656e657261,
             k1 ^ 0x7465646279746573} {}

SourceDigest& SourceDigest::Add(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const std::size_t taken = std::min(bytes.size(), buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, bytes.data(), taken);
    buffered_ += taken;
    bytes = bytes.subspan(taken);
    // PutUnit can leave the buffer exactly full. The pass then copies 0 bytes and this flush makes
    // the room that lets the loop go on.
    if (buffered_ == buffer_.size()) {
      Flush();
    }
  }
  return *this;
}

// Values and lengths in groups of 15 bits, low first, the high bit marking that more follow:
// one unit for anything below 32,768, and no encoding is the prefix of another.
SourceDigest& SourceDigest::Add(std::uint64_t value) {
  if (value < kMoreGroups && Reserve(2)) {
    PutUnit(static_cast<char16_t>(value));
    return *this;
  }
  // Five groups of 15 bits hold any 64-bit value. For example, 100,000 becomes 0x86A0 and then
  // 0x0003.
  std::array<char16_t, 5> units{};
  std::size_t count = 0;
  for (; value >= kMoreGroups; value >>= 15) {
    units[count++] = static_cast<char16_t>(kMoreGroups | (value & (kMoreGroups - 1)));
  }
  units[count++] = static_cast<char16_t>(value);
  return AddUnits(std::span(units).first(count));
}

// Most texts are short: they go into the buffer unit by unit, with no call.
SourceDigest& SourceDigest::Add(std::u16string_view text) {
  // The size test comes first and keeps the byte count from overflowing. Up to 255 units can fit
  // with their length; longer texts take the path below, which must produce the same bytes.
  if (text.size() < kMoreGroups && Reserve(2 * (text.size() + 1))) {
    PutUnit(static_cast<char16_t>(text.size()));
    for (const char16_t unit : text) {
      PutUnit(unit);
    }
    return *this;
  }
  return Add(std::uint64_t{text.size()}).AddUnits(text);
}

// A flush can leave up to 7 bytes behind, so even a request no larger than the buffer may fail;
// callers then need a path that works in pieces.
bool SourceDigest::Reserve(std::size_t bytes) {
  if (buffer_.size() - buffered_ < bytes) {
    Flush();
  }
  return buffer_.size() - buffered_ >= bytes;
}

void SourceDigest::PutUnit(char16_t unit) {
  buffer_[buffered_++] = std::byte(unit & 0xFF);
  buffer_[buffered_++] = std::byte(unit >> 8);
}

SourceDigest& SourceDigest::AddUnits(std::span<const char16_t> units) {
  if constexpr (std::endian::native == std::endian::little) {
    return Add(std::as_bytes(units));
  }
  for (const char16_t unit : units) {
    const std::array<std::byte, 2> bytes{std::byte(unit & 0xFF), std::byte(unit >> 8)};
    Add(bytes);
  }
  return *this;
}

void SourceDigest::Flush() {
  const std::size_t taken = CompressWords(state_, std::span(buffer_).first(buffered_));
  // When no whole word was present, source and destination are the same, which memmove permits and
  // memcpy does not.
  std::memmove(buffer_.data(), buffer_.data() + taken, buffered_ - taken);
  buffered_ -= taken;
  compressed_ += taken;
}

// The standard padding: the last word holds the remaining bytes and the length's low byte.
SourceKey SourceDigest::Key() const {
  // Working on a copy leaves the digest itself untouched, so more input can follow.
  State v = state_;
  const std::size_t taken = CompressWords(v, std::span(buffer_).first(buffered_));
  // The shift keeps only the length's low byte, at the top of the word. At most 7 bytes remain, so
  // they never reach it: after 13 bytes, five fill the low end and the top byte is 13.
  std::uint64_t last = (compressed_ + buffered_) << 56;
  for (std::size_t i = taken; i < buffered_; ++i) {
    last |= std::uint64_t(std::to_integer<std::uint8_t>(buffer_[i])) << (8 * (i - taken));
  }
  v[3] ^= last;
  Round(v);
  Round(v);
  v[0] ^= last;
  v[2] ^= 0xee;
  SourceKey key;
  key.low = Finish(v);
  // Separates the second half from the first; it must follow the first Finish, or both halves
  // would change.
  v[1] ^= 0xdd;
  key.high = Finish(v);
  return key;
}

}  // namespace tolvane::core
