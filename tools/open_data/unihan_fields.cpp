/*
 * Reads tab-separated Unihan lines and hands the wanted ones to a callback. ReadUnihanFields
 * splits a line at its first two tabs and parses the first column with ParseUnihanCodePoint; the
 * value is passed on raw, for the callback to cut up with SplitUnihanValue if it needs the items.
 */
#include "tools/open_data/unihan_fields.h"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace tolvane::tools {

std::optional<char32_t> ParseUnihanCodePoint(std::string_view text) {
  // Six to eight characters in all means four to six digits after "U+".
  if (!text.starts_with("U+") || text.size() < 6 || text.size() > 8) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const char* first = text.data() + 2;
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, value, 16);
  // from_chars stops quietly at the first non-digit, so `end != last` is what rejects text such as
  // "U+4E0G".
  if (error != std::errc() || end != last || value > 0x10FFFF) {
    return std::nullopt;
  }
  return static_cast<char32_t>(value);
}

std::vector<std::string_view> SplitUnihanValue(std::string_view value) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  while (start < value.size()) {
    std::size_t end = value.find(' ', start);
    if (end == std::string_view::npos) {
      end = value.size();
    }
    // Neighbouring, leading or trailing spaces give empty pieces, which are dropped here.
    if (end > start) {
      items.push_back(value.substr(start, end - start));
    }
    start = end + 1;
  }
  return items;
}

void ReadUnihanFields(const std::filesystem::path& path, std::span<const std::string_view> fields,
                      const std::function<void(const UnihanEntry&)>& entry) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("Cannot read Unihan file");
  }
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary mode, so a CRLF ending leaves its '\r' on the line.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    std::string_view view(line);
    std::size_t tab1 = view.find('\t');
    std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : view.find('\t', tab1 + 1);
    if (view.starts_with('#') || tab2 == std::string_view::npos) {
      continue;
    }
    std::string_view field = view.substr(tab1 + 1, tab2 - tab1 - 1);
    bool wanted = false;
    for (std::string_view f : fields) {
      wanted = wanted || f == field;
    }
    std::optional<char32_t> codePoint = ParseUnihanCodePoint(view.substr(0, tab1));
    if (wanted && codePoint) {
      // `field` and `value` are views into `line`, which the next getline overwrites; a callback
      // must copy what it wants to keep.
      entry(UnihanEntry{*codePoint, field, view.substr(tab2 + 1)});
    }
  }
  if (in.bad()) {
    throw std::runtime_error("Cannot read Unihan file");
  }
}

}  // namespace tolvane::tools
