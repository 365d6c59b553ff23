#include "tools/open_data/character_frequencies.h"

#include <algorithm>
#include <clocale>
#include <cuchar>
#include <fstream>
#include <stdexcept>

#include "tools/open_data/weighted_words.h"

namespace tolvane::tools {

std::u32string DecodeUtf8CodePoints(std::string_view text) {
  // mbrtoc32 reads UTF-8 only under a UTF-8 locale; the generators use no other.
  static const bool utf8Locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  std::u32string out;
  if (!utf8Locale) {
    return out;
  }
  std::mbstate_t state{};
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    char32_t c = 0;
    std::size_t n = std::mbrtoc32(&c, p, static_cast<std::size_t>(end - p), &state);
    if (n == 0 || n > static_cast<std::size_t>(end - p)) {
      return {};
    }
    out.push_back(c);
    p += n;
  }
  return out;
}

void AddWordFrequencyLine(std::string_view line, CharacterFrequencies& frequencies) {
  WeightedWord word;
  if (!ParseWeightedWordLine(line, word)) {
    return;
  }
  for (char32_t c : DecodeUtf8CodePoints(word.word)) {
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
