#pragma once

// The training text of the character model: sentences of token ids, each with an integer
// weight. Tokens are Han characters; ids 0, 1 and 2 are "<unk>", "<s>" and "</s>".

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/open_data/weighted_words.h"

namespace tolvane::tools {

inline constexpr std::uint16_t kUnknownToken = 0;
inline constexpr std::uint16_t kStartToken = 1;
inline constexpr std::uint16_t kEndToken = 2;

// Maps characters to dense token ids, in order of first appearance.
class TokenVocabulary {
 public:
  TokenVocabulary();
  // The id of `c`, added when new. Throws std::length_error "Too many model tokens" past 65,536.
  std::uint16_t Intern(char32_t c);
  const std::vector<std::string>& Texts() const { return texts_; }  // UTF-8, by id

 private:
  std::unordered_map<char32_t, std::uint16_t> ids_;
  std::vector<std::string> texts_;
};

// Each sentence is <s> tokens… </s>.
struct TrainingSentence {
  std::vector<std::uint16_t> tokens;
  std::uint32_t weight = 1;
};

// A character-to-character map (traditional to simplified) applied to word lists.
using CharacterMap = std::unordered_map<char32_t, char32_t>;

// Unihan kSimplifiedVariant as a map; characters with several simplified forms take the first.
CharacterMap ReadSimplifiedVariants(const std::filesystem::path& unihanVariants);

// The maximal runs of Han characters of a UTF-8 line; other characters end a run.
std::vector<std::u32string> HanRuns(std::string_view line);

class TrainingCorpus {
 public:
  // Lines kept out of training: every `every`-th line with Han text goes to `test`, and the
  // line halfway between two of them to `calibration` (each may be null; `every` 0: none).
  struct HeldOut {
    std::uint32_t every = 0;
    std::ostream* test = nullptr;
    std::ostream* calibration = nullptr;
  };

  // Every run of two or more Han characters of the text becomes a sentence of the given weight,
  // except the held-out lines. Throws std::runtime_error "Cannot read training text".
  void AddRunningText(const std::filesystem::path& path, std::uint32_t weight,
                      const HeldOut& heldOut);

  // Word occurrences in proportion to their counts, about `characterBudget` characters in all
  // and every word at least once, shuffled and cut into sentences of 2 to 10 words. Words with
  // characters other than Han are skipped; `map` rewrites characters first.
  void AddWordList(const std::vector<WeightedWord>& words, std::uint64_t characterBudget,
                   const CharacterMap& map, std::uint64_t seed);

  const std::vector<TrainingSentence>& Sentences() const { return sentences_; }
  TokenVocabulary& Vocabulary() { return vocabulary_; }
  const TokenVocabulary& Vocabulary() const { return vocabulary_; }
  std::uint64_t TokenCount() const { return tokenCount_; }

  // The sentence of a Han run, interning its characters.
  TrainingSentence Sentence(const std::u32string& run, std::uint32_t weight);

 private:
  TokenVocabulary vocabulary_;
  std::vector<TrainingSentence> sentences_;
  std::uint64_t tokenCount_ = 0;
};

// A deterministic generator (splitmix64), so the same inputs train the same model.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // Uniform in [0, bound).
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

 private:
  std::uint64_t state_;
};

}  // namespace tolvane::tools
