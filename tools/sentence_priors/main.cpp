// Writes the C++ definition of the embedded sentence data: the character rank text (20,000
// characters, most frequent first) and the "NRSLEX01" lexical prior over the 50,000 most frequent
// words of two to four characters. Frequencies come from the word-frequency dictionary; the
// essay word list ranks the characters the dictionary lacks, and the rest of the unified
// ideographs close the list in code-point order.
// Usage: tolvane_sentence_priors DICTIONARY ESSAY OUTPUT

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/sentence/lexical_prior_hash.h"
#include "platform/text/utf8.h"
#include "tools/open_data/character_frequencies.h"
#include "tools/open_data/han_ideograph.h"
#include "tools/open_data/weighted_words.h"

namespace {

using tolvane::tools::WeightedWord;

constexpr std::size_t kRankCount = 20000;
constexpr std::size_t kPriorWords = 50000;
constexpr std::uint32_t kPriorBits = 1200000;
constexpr std::uint32_t kPriorHashes = 10;
constexpr std::uint32_t kShortestWord = 2;
constexpr std::uint32_t kLongestWord = 4;

bool AllHan(const std::u32string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), tolvane::tools::IsHanIdeograph);
}

// Characters by summed word counts of one list, most frequent first, then by code point.
std::vector<char32_t> CharactersByFrequency(const std::vector<WeightedWord>& words) {
  std::unordered_map<char32_t, std::uint64_t> counts;
  for (const WeightedWord& word : words) {
    for (char32_t c : tolvane::platform::DecodeStrictUtf8CodePoints(word.word).value_or(U"")) {
      if (tolvane::tools::IsHanIdeograph(c)) {
        counts[c] += word.count;
      }
    }
  }
  std::vector<std::pair<char32_t, std::uint64_t>> sorted(counts.begin(), counts.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::vector<char32_t> out;
  for (const auto& [c, count] : sorted) {
    out.push_back(c);
  }
  return out;
}

std::vector<char32_t> RankedCharacters(const std::vector<WeightedWord>& dictionary,
                                       const std::vector<WeightedWord>& essay) {
  std::vector<char32_t> ranked;
  std::unordered_set<char32_t> seen;
  auto add = [&](char32_t c) {
    if (ranked.size() < kRankCount && seen.insert(c).second) {
      ranked.push_back(c);
    }
  };
  for (char32_t c : CharactersByFrequency(dictionary)) {
    add(c);
  }
  for (char32_t c : CharactersByFrequency(essay)) {
    add(c);
  }
  for (char32_t c = 0x4E00; c <= 0x9FFF && ranked.size() < kRankCount; ++c) {
    add(c);
  }
  return ranked;
}

std::string RankText(const std::vector<char32_t>& ranked) {
  std::string text =
      "# Han characters by frequency in open word-frequency data, most frequent first\n";
  for (char32_t c : ranked) {
    text += tolvane::platform::Utf8CodePoint(c);
    text += '\n';
  }
  return text;
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

std::vector<std::uint8_t> PriorImage(std::vector<WeightedWord> dictionary) {
  std::stable_sort(dictionary.begin(), dictionary.end(),
                   [](const WeightedWord& a, const WeightedWord& b) { return a.count > b.count; });
  std::vector<std::uint8_t> image(32 + kPriorBits / 8, 0);
  std::memcpy(image.data(), "NRSLEX01", 8);
  std::unordered_set<std::string> inserted;
  for (const WeightedWord& word : dictionary) {
    if (inserted.size() == kPriorWords) {
      break;
    }
    std::u32string codePoints =
        tolvane::platform::DecodeStrictUtf8CodePoints(word.word).value_or(U"");
    if (codePoints.size() < kShortestWord || codePoints.size() > kLongestWord ||
        !AllHan(codePoints) || !inserted.insert(word.word).second) {
      continue;
    }
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(word.word.data()),
                                        word.word.size());
    tolvane::core::LexicalPriorProbes probes = tolvane::core::LexicalPriorHash(bytes);
    for (std::uint32_t p = 0; p < kPriorHashes; ++p) {
      std::uint64_t bit = probes.Bit(p, kPriorBits);
      image[32 + bit / 8] |= static_cast<std::uint8_t>(1U << (bit % 8));
    }
  }
  PutU32(image, 8, 1);
  PutU32(image, 12, static_cast<std::uint32_t>(inserted.size()));
  PutU32(image, 16, kPriorBits);
  PutU32(image, 20, kPriorHashes);
  PutU32(image, 24, kShortestWord);
  PutU32(image, 28, kLongestWord);
  return image;
}

void WriteArray(std::ostream& out, const char* name, std::span<const std::uint8_t> bytes) {
  out << "alignas(8) constexpr unsigned char " << name << "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 24 == 0 ? "\n    " : "") << static_cast<unsigned>(bytes[i]) << ',';
  }
  out << "\n};\n\n";
}

void WriteSource(std::ostream& out, const std::string& rankText,
                 const std::vector<std::uint8_t>& prior) {
  out << "// Generated by tools/sentence_priors from open data; do not edit.\n"
         "#include \"core/sentence/embedded_sentence_data.h\"\n\n"
         "namespace tolvane::core {\n\nnamespace {\n\n";
  WriteArray(out, "kRankText",
             {reinterpret_cast<const std::uint8_t*>(rankText.data()), rankText.size()});
  WriteArray(out, "kLexicalPrior", prior);
  out << "}  // namespace\n\n"
         "std::span<const std::byte> EmbeddedLexicalPriorImage() {\n"
         "  return {reinterpret_cast<const std::byte*>(kLexicalPrior), sizeof kLexicalPrior};\n"
         "}\n\n"
         "std::span<const std::byte> EmbeddedCharacterRankText() {\n"
         "  return {reinterpret_cast<const std::byte*>(kRankText), sizeof kRankText};\n"
         "}\n\n}  // namespace tolvane::core\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: tolvane_sentence_priors DICTIONARY ESSAY OUTPUT\n";
    return 64;
  }
  try {
    std::vector<WeightedWord> dictionary = tolvane::tools::ReadWeightedWords(argv[1]);
    std::vector<WeightedWord> essay = tolvane::tools::ReadWeightedWords(argv[2]);
    std::vector<char32_t> ranked = RankedCharacters(dictionary, essay);
    if (ranked.size() != kRankCount) {
      std::cerr << "tolvane_sentence_priors: only " << ranked.size() << " characters found\n";
      return 1;
    }
    std::vector<std::uint8_t> prior = PriorImage(std::move(dictionary));
    std::filesystem::path output(argv[3]);
    std::filesystem::create_directories(output.parent_path());
    std::filesystem::path temporary = output;
    temporary += ".tmp";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      WriteSource(out, RankText(ranked), prior);
      if (!out.flush()) {
        std::cerr << "tolvane_sentence_priors: cannot write " << temporary << "\n";
        return 1;
      }
    }
    std::filesystem::rename(temporary, output);
  } catch (const std::exception& error) {
    std::cerr << "tolvane_sentence_priors: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
