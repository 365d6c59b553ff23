#pragma once

// The probe sequence of the lexical prior's Bloom filter. Images are built and read with this
// one rule, so the builder of the embedded image includes it too.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tolvane::core {

struct LexicalPriorProbes {
  std::uint64_t first = 0;
  std::uint64_t step = 1;

  // The bit of probe p among `bitCount` bits; the stride grows by 97 with every probe.
  std::uint64_t Bit(std::uint64_t p, std::uint64_t bitCount) const {
    return (first + (step + 97 * p) * p) % bitCount;
  }
};

// The two hashes of a word's UTF-8 bytes.
inline LexicalPriorProbes LexicalPriorHash(std::span<const std::uint8_t> utf8) {
  constexpr std::uint64_t kModulus = 4294967291ULL;
  std::uint64_t h1 = 2166136261ULL;
  std::uint64_t h2 = 16777619ULL;
  for (std::uint8_t b : utf8) {
    h1 = (h1 * 131 + b + 17) % kModulus;
    h2 = (h2 * 137 + b + 53) % kModulus;
  }
  return {h1, h2 < 2 ? 1 : h2};
}

}  // namespace tolvane::core
