#pragma once

// Unihan data files: lines "U+XXXX TAB field TAB value", "#" comments.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::tools {

struct UnihanEntry {
  char32_t codePoint = 0;
  std::string_view field;
  std::string_view value;
};

// "U+4E00" -> U+4E00; none for anything that is not "U+" and four to six hexadecimal digits.
std::optional<char32_t> ParseUnihanCodePoint(std::string_view text);

// Calls `entry` for every line whose field is one of `fields`, in file order. Comments and
// malformed lines are skipped. Throws std::runtime_error "Cannot read Unihan file" when the
// file cannot be read.
void ReadUnihanFields(const std::filesystem::path& path, std::span<const std::string_view> fields,
                      const std::function<void(const UnihanEntry&)>& entry);

// The blank-separated items of a value ("U+842C U+4E07", "hǎo hào").
std::vector<std::string_view> SplitUnihanValue(std::string_view value);

}  // namespace tolvane::tools
