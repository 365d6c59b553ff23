/*
 * Sums word counts into per-character frequencies and sorts character sets by them.
 * ReadCharacterFrequencies feeds each line of a file to AddWordFrequencyLine, and OrderByFrequency
 * then uses the finished map as its sort key.
 */
#include "tools/open_data/character_frequencies.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "platform/text/utf8.h"
#include "tools/open_data/weighted_words.h"

namespace tolvane::tools {

void AddWordFrequencyLine(std::string_view line, CharacterFrequencies& frequencies) {
  WeightedWord word;
  if (!ParseWeightedWordLine(line, word)) {
    return;
  }
  // A character occurring twice in a word gets the count twice; a word that is not valid UTF-8
  // adds nothing.
  for (char32_t c : platform::DecodeStrictUtf8CodePoints(word.word).value_or(U"")) {
    frequencies[c] += word.count;
  }
}

CharacterFrequencies ReadCharacterFrequencies(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("Cannot read frequency dictionary");
  }
  CharacterFrequencies frequencies;
  std::string line;
  while (std::getline(in, line)) {
    AddWordFrequencyLine(line, frequencies);
  }
  if (in.bad()) {
    throw std::runtime_error("Cannot read frequency dictionary");
  }
  return frequencies;
}

std::u32string OrderByFrequency(std::vector<char32_t> members,
                                const CharacterFrequencies& frequencies) {
  // unique() drops only neighbouring duplicates, so the sort must come first. It also sets the
  // code-point order that the stable sort below keeps among equal frequencies, including
  // characters missing from the map, which count as 0.
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  auto frequency = [&](char32_t c) {
    auto found = frequencies.find(c);
    return found == frequencies.end() ? 0 : found->second;
  };
  std::stable_sort(members.begin(), members.end(),
                   [&](char32_t a, char32_t b) { return frequency(a) > frequency(b); });
  return std::u32string(members.begin(), members.end());
}

}  // namespace tolvane::tools
