/*
 * Parses "word count" lines into WeightedWord records. ReadWeightedWords runs
 * ParseWeightedWordLine over a file and keeps the lines it accepts, without merging repeated
 * words.
 */
#include "tools/open_data/weighted_words.h"

#include <charconv>
#include <fstream>
#include <stdexcept>

namespace tolvane::tools {

bool ParseWeightedWordLine(std::string_view line, WeightedWord& out) {
  constexpr std::string_view kBlanks = " \t\r";
  std::size_t wordEnd = line.find_first_of(kBlanks);
  // A line starting with a blank has no word, and a line without blanks has no count.
  if (wordEnd == 0 || wordEnd == std::string_view::npos) {
    return false;
  }
  std::size_t countStart = line.find_first_not_of(kBlanks, wordEnd);
  if (countStart == std::string_view::npos) {
    return false;
  }
  std::string_view rest = line.substr(countStart);
  std::uint64_t count = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
  // The end test comes first so that `*end` is never read past the line. "12 n" and "12" pass,
  // "12x" does not.
  bool countEnds = end == rest.data() + rest.size() || kBlanks.find(*end) != std::string_view::npos;
  if (error != std::errc() || !countEnds) {
    return false;
  }
  // `out` is written only after every check, so a rejected line leaves it unchanged.
  out.word.assign(line.substr(0, wordEnd));
  out.count = count;
  return true;
}

std::vector<WeightedWord> ReadWeightedWords(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("Cannot read word list");
  }
  std::vector<WeightedWord> words;
  std::string line;
  WeightedWord word;
  while (std::getline(in, line)) {
    if (ParseWeightedWordLine(line, word)) {
      words.push_back(word);
    }
  }
  if (in.bad()) {
    throw std::runtime_error("Cannot read word list");
  }
  return words;
}

}  // namespace tolvane::tools
