#pragma once

// Small model files written byte for byte for the reader tests, with the codes and weights
// spelled out so that tests compute the expected probabilities by hand.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temporary_folder.h"

namespace tolvane::core::testing {

using TempFolder = test_support::TemporaryFolder;

std::filesystem::path WriteFile(const std::filesystem::path& path,
                                std::span<const std::byte> bytes);

void PutLittleEndian(std::vector<std::byte>& bytes, std::size_t at, std::uint64_t value,
                     std::size_t width);

// One order-n group: its context (n−1 ids, oldest first), back-off code and entries
// {next id, probability code}.
struct FivegramGroup {
  std::vector<std::uint16_t> context;
  std::uint64_t backoffCode = 0;
  std::vector<std::pair<std::uint16_t, std::uint64_t>> entries;
};

// Stored quantisation integers of one order.
struct FivegramQuantisation {
  std::int32_t probabilityMinimum = 0;
  std::uint32_t probabilityStep = 0;
  std::int32_t backoffMinimum = 0;
  std::uint32_t backoffStep = 0;
};

struct FivegramFile {
  std::uint32_t version = 2;
  std::uint32_t indexStride = 2;
  std::vector<std::string> texts;  // UTF-8, id = position
  std::vector<std::uint64_t> unigramCodes;
  std::uint16_t unknownId = 0;
  std::uint16_t startId = 1;
  std::uint16_t endId = 2;
  std::array<FivegramQuantisation, 5> quantisation{};
  std::array<std::vector<FivegramGroup>, 4> groups;  // orders 2 … 5
  std::size_t spareVocabularyBytes = 0;              // zero bytes after the last entry
};

// The bytes of the file; groups are sorted into their blocks here.
std::vector<std::byte> WriteFivegram(const FivegramFile& file);

// A three-letter model "<unk> <s> </s> 甲 乙 丙" with groups of every order; see the .cpp.
FivegramFile SampleFivegram();

// An "NRSKNM01" image from its five sections (key → value), written in ascending key order.
struct NgramImage {
  std::map<std::uint32_t, float> unigrams;
  std::map<std::uint64_t, float> bigrams;
  std::map<std::uint32_t, float> contextWeights;
  std::map<std::uint64_t, float> trigrams;
  std::map<std::uint64_t, float> pairWeights;
};

std::vector<std::byte> WriteNgramImage(const NgramImage& image);

// A small deterministic generator, so every run sees the same cases.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Below(std::uint64_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state_ >> 33) % n;
  }

 private:
  std::uint64_t state_;
};

// A language model of three tokens, different for every triple and free of any structure.
double HashTransition(std::u16string_view older, std::u16string_view last,
                      std::u16string_view next);

}  // namespace tolvane::core::testing
