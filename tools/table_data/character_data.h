#pragma once

// What the tables take from Unihan: the readings of a character, shown as its annotation, and its
// traditional forms.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvane::tools {

struct CharacterData {
  // Mandarin readings with tone marks, most common first, joined by "," ("hǎo,hào").
  std::unordered_map<char32_t, std::u16string> readings;
  // Traditional forms of a simplified character, the character itself excluded.
  std::unordered_map<char32_t, std::vector<char32_t>> traditional;
};

// Readings from a Unihan readings file (kMandarin first, then kTGHZ2013, kXHC1983 and
// kHanyuPinyin) and traditional forms from a Unihan variants file (kTraditionalVariant).
CharacterData ReadCharacterData(const std::filesystem::path& readings,
                                const std::filesystem::path& variants);

// The readings of one Unihan value: "132.140:hǎo 133.010:hào" and "21028.010:hǎo,hào" give
// «hǎo», «hào»; a plain "hǎo" gives «hǎo».
std::vector<std::u16string> ReadingsOfValue(std::string_view value);

}  // namespace tolvane::tools
