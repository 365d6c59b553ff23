#pragma once

// Character frequencies from a word-frequency dictionary in the layout "word count [tag]", one
// word a line (the open segmenter dictionary): each character counts the words it occurs in.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvane::tools {

using CharacterFrequencies = std::unordered_map<char32_t, std::uint64_t>;

// Adds one dictionary line (ParseWeightedWordLine) to `frequencies`: every character occurrence
// of the word adds the word's count. Lines without a word and a decimal count are skipped.
void AddWordFrequencyLine(std::string_view line, CharacterFrequencies& frequencies);

// All lines of a dictionary file. Throws std::runtime_error "Cannot read frequency dictionary".
CharacterFrequencies ReadCharacterFrequencies(const std::filesystem::path& path);

// `members` ordered by frequency, most frequent first, then by code point; each once.
std::u32string OrderByFrequency(std::vector<char32_t> members,
                                const CharacterFrequencies& frequencies);

}  // namespace tolvane::tools
