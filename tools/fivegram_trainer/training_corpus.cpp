/*
 * Turns running text and counted word lists into weighted sentences of token ids. AddRunningText
 * cuts each line into Han runs, while AddWordList rewrites words through a CharacterMap, repeats
 * them by count and joins them in random order. Both paths end in Sentence, which interns
 * characters in the one vocabulary the corpus owns. Ids follow first appearance, so the order of
 * the Add calls decides which id a character gets.
 */
#include "tools/fivegram_trainer/training_corpus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "platform/text/utf8.h"
#include "tools/open_data/han_ideograph.h"
#include "tools/open_data/unihan_fields.h"

namespace tolvane::tools {

// The state only steps by a constant and the mixing works on a copy, so the sequence depends on
// the seed alone; unsigned arithmetic wraps by definition.
std::uint64_t SplitMix64::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The order must match kUnknownToken, kStartToken and kEndToken. None of the three enters ids_, so
// the first character interned gets id 3.
TokenVocabulary::TokenVocabulary() : texts_{"<unk>", "<s>", "</s>"} {}

std::uint16_t TokenVocabulary::Intern(char32_t c) {
  auto found = ids_.find(c);
  if (found != ids_.end()) {
    return found->second;
  }
  // Ids end at 65535, the largest uint16_t, which leaves room for 65,533 characters beside the
  // three markers. Known characters are still found when the table is full.
  if (texts_.size() >= 65536) {
    throw std::length_error("Too many model tokens");
  }
  auto id = static_cast<std::uint16_t>(texts_.size());
  ids_.emplace(c, id);
  texts_.push_back(platform::Utf8CodePoint(c));
  return id;
}

CharacterMap ReadSimplifiedVariants(const std::filesystem::path& unihanVariants) {
  constexpr std::array<std::string_view, 1> kFields{"kSimplifiedVariant"};
  CharacterMap map;
  ReadUnihanFields(unihanVariants, kFields, [&](const UnihanEntry& entry) {
    std::vector<std::string_view> items = SplitUnihanValue(entry.value);
    if (!items.empty()) {
      if (auto target = ParseUnihanCodePoint(items.front())) {
        // emplace keeps the earlier target when a character is listed twice.
        map.emplace(entry.codePoint, *target);
      }
    }
  });
  return map;
}

std::vector<std::u32string> HanRuns(std::string_view line) {
  std::vector<std::u32string> runs;
  std::u32string run;
  // An ill-formed byte becomes U+FFFD, which ends a Han run.
  for (char32_t c : platform::DecodeLenientUtf8CodePoints(line)) {
    if (IsHanIdeograph(c)) {
      run.push_back(c);
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      // A moved-from string has no promised content, so it must be cleared before the next run is
      // collected.
      run.clear();
    }
  }
  if (!run.empty()) {
    runs.push_back(std::move(run));
  }
  return runs;
}

TrainingSentence TrainingCorpus::Sentence(const std::u32string& run, std::uint32_t weight) {
  TrainingSentence sentence;
  sentence.weight = weight;
  sentence.tokens.reserve(run.size() + 2);
  sentence.tokens.push_back(kStartToken);
  for (char32_t c : run) {
    sentence.tokens.push_back(vocabulary_.Intern(c));
  }
  sentence.tokens.push_back(kEndToken);
  return sentence;
}

void TrainingCorpus::AddRunningText(const std::filesystem::path& path, std::uint32_t weight,
                                    const HeldOut& heldOut) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("Cannot read training text");
  }
  std::string line;
  std::uint64_t hanLines = 0;
  while (std::getline(in, line)) {
    std::vector<std::u32string> runs = HanRuns(line);
    if (runs.empty()) {
      continue;
    }
    ++hanLines;
    if (heldOut.every != 0) {
      const std::uint64_t place = hanLines % heldOut.every;
      std::ostream* out = place == 0                   ? heldOut.test
                          : place == heldOut.every / 2 ? heldOut.calibration
                                                       : nullptr;
      if (out != nullptr) {
        *out << line << '\n';
        continue;
      }
    }
    for (const std::u32string& run : runs) {
      if (run.size() >= 2) {
        sentences_.push_back(Sentence(run, weight));
        // Counts weighted characters without the two markers: a run of 4 at weight 3 adds 12.
        tokenCount_ += run.size() * weight;
      }
    }
  }
  if (in.bad()) {
    throw std::runtime_error("Cannot read training text");
  }
}

void TrainingCorpus::AddWordList(const std::vector<WeightedWord>& words,
                                 std::uint64_t characterBudget, const CharacterMap& map,
                                 std::uint64_t seed) {
  std::vector<std::u32string> texts;
  std::vector<std::uint64_t> counts;
  double characters = 0;
  for (const WeightedWord& word : words) {
    std::u32string text = platform::DecodeStrictUtf8CodePoints(word.word).value_or(U"");
    for (char32_t& c : text) {
      if (auto found = map.find(c); found != map.end()) {
        c = found->second;
      }
    }
    // Text that failed strict decoding arrives here empty. The check follows the mapping, so it
    // judges the replaced characters.
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsHanIdeograph)) {
      continue;
    }
    characters += static_cast<double>(word.count) * static_cast<double>(text.size());
    texts.push_back(std::move(text));
    counts.push_back(word.count);
  }
  // Also catches a list whose counts are all zero, which would make the division below
  // meaningless.
  if (texts.empty() || characters <= 0) {
    return;
  }
  const double scale = static_cast<double>(characterBudget) / characters;
  SplitMix64 random(seed);
  std::vector<std::uint32_t> occurrences;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    double expected = static_cast<double>(counts[i]) * scale;
    // Random rounding keeps the average right: 2.3 expected copies become 3 when the draw is at
    // least 0.7 and 2 otherwise. The minimum of one copy below can push the total past the budget.
    auto copies = static_cast<std::uint64_t>(std::floor(expected + random.Unit()));
    occurrences.insert(occurrences.end(), std::max<std::uint64_t>(copies, 1),
                       static_cast<std::uint32_t>(i));
  }
  // Fisher-Yates shuffle from the back: each step fixes position i - 1 with a pick from the first
  // i entries.
  for (std::size_t i = occurrences.size(); i > 1; --i) {
    std::swap(occurrences[i - 1], occurrences[random.Below(i)]);
  }
  std::size_t at = 0;
  while (at < occurrences.size()) {
    std::size_t wordsInSentence = 2 + random.Below(9);
    std::u32string run;
    // The last sentence takes whatever is left, so it can hold fewer words than drawn, even one.
    for (std::size_t k = 0; k < wordsInSentence && at < occurrences.size(); ++k, ++at) {
      run += texts[occurrences[at]];
    }
    // Weight 1, because the number of copies already carries the word's count.
    sentences_.push_back(Sentence(run, 1));
    tokenCount_ += run.size();
  }
}

}  // namespace tolvane::tools
