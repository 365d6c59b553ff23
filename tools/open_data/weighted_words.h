#pragma once

// Weighted word lists, one "word count [tag]" a line, separated by blanks or tabs: the open
// segmenter dictionary (spaces) and the Rime essay (a tab).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::tools {

struct WeightedWord {
  std::string word;  // UTF-8 as in the file
  std::uint64_t count = 0;
};

// The word and count of one line; none when the line has no word or no decimal count after it.
bool ParseWeightedWordLine(std::string_view line, WeightedWord& out);

// Every well-formed line of the file, in file order. Throws std::runtime_error
// "Cannot read word list".
std::vector<WeightedWord> ReadWeightedWords(const std::filesystem::path& path);

}  // namespace tolvane::tools
