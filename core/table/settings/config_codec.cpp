#include "core/table/settings/config_codec.h"

#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/settings/config_bytes_writer.h"
#include "core/table/settings/private_folders.h"
#include "core/table/settings/utf8_text.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

constexpr std::u16string_view kConfigHeader = u"# tolvane.Core config";
constexpr std::u16string_view kLineEnd = u"\r\n";
constexpr std::u16string_view kLayoutKey = u"候选布局";
constexpr std::u16string_view kDefaultLayout = u"4";

// Position of each folded table key; the first position wins should two keys fold alike.
const std::unordered_map<std::u16string, std::size_t>& FoldedKeyPositions() {
  static const auto positions = [] {
    std::unordered_map<std::u16string, std::size_t> map;
    for (std::size_t i = 0; i < ConfigDefaults.size(); ++i) {
      map.emplace(FoldOrdinalCode(ConfigDefaults[i].first), i);
    }
    return map;
  }();
  return positions;
}

std::optional<std::size_t> TablePosition(std::u16string_view key) {
  const auto& positions = FoldedKeyPositions();
  const auto found = positions.find(FoldOrdinalCode(key));
  if (found == positions.end()) {
    return std::nullopt;
  }
  return found->second;
}

ConfigPairs DefaultPairs() {
  ConfigPairs pairs;
  pairs.reserve(ConfigDefaults.size());
  for (const auto& [key, value] : ConfigDefaults) {
    pairs.emplace_back(std::u16string(key), std::u16string(value));
  }
  return pairs;
}

// The (key, value) of one configuration line, or nothing for a comment, a blank line or a
// line without a key and separator.
std::optional<std::pair<std::u16string_view, std::u16string_view>> SplitConfigLine(
    std::u16string_view line) {
  std::size_t start = 0;
  while (start < line.size() && IsDotNetWhiteSpace(line[start])) {
    ++start;
  }
  line.remove_prefix(start);
  while (!line.empty() && (line.back() == u'\r' || line.back() == u'\n')) {
    line.remove_suffix(1);
  }
  if (line.empty() || line.front() == u'#') {
    return std::nullopt;
  }
  const std::size_t separator = line.find_first_of(u"\t ,");
  if (separator == std::u16string_view::npos || separator == 0) {
    return std::nullopt;
  }
  return std::pair{TrimText(line.substr(0, separator)), TrimText(line.substr(separator + 1))};
}

bool IsLayoutValue(std::u16string_view value) {
  return value.size() == 1 && value[0] >= u'1' && value[0] <= u'5';
}

}  // namespace

std::vector<std::uint8_t> SerializeConfig(const ConfigPairs& pairs) {
  std::unordered_map<std::u16string, std::u16string_view> values;
  for (const auto& [key, value] : pairs) {
    values[FoldOrdinalCode(key)] = value;
  }
  std::u16string text(kConfigHeader);
  text += kLineEnd;
  for (const auto& entry : ConfigDefaults) {
    const auto found = values.find(FoldOrdinalCode(entry.first));
    if (found == values.end()) {
      continue;
    }
    text += entry.first;
    text += u'\t';
    text += found->second;
    text += kLineEnd;
  }
  return platform::EncodeUtf8Text(text, false);
}

ConfigPairs ParseConfigLines(std::span<const std::u16string> lines) {
  ConfigPairs pairs = DefaultPairs();
  for (const auto& line : lines) {
    const auto split = SplitConfigLine(line);
    if (!split) {
      continue;
    }
    if (const auto position = TablePosition(split->first)) {
      pairs[*position].second = std::u16string(split->second);
    }
  }
  auto& layout = pairs[*TablePosition(kLayoutKey)].second;
  if (!IsLayoutValue(layout)) {
    layout = std::u16string(kDefaultLayout);
  }
  return pairs;
}

ConfigPairs ReadConfigFile(const std::filesystem::path& path) {
  std::vector<std::u16string> lines;
  ReadLexiconLines(
      path, [&](std::u16string_view line) { lines.emplace_back(line); }, TextBomPolicy::Standard);
  return ParseConfigLines(lines);
}

void WriteConfigFile(const std::filesystem::path& path, const ConfigPairs& pairs) {
  WriteBytes(path, SerializeConfig(pairs));
}

void EnsureConfigFile(const std::filesystem::path& path) {
  if (path.empty() || path.native().find('\0') != std::string::npos) {
    throw std::invalid_argument("Invalid configuration path");
  }
  if (path.has_parent_path()) {
    if (const std::error_code made = CreatePrivateFolders(path.parent_path()))
      throw std::filesystem::filesystem_error("Cannot create settings folder", path.parent_path(),
                                              made);
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    WriteConfigFile(path, DefaultPairs());
  }
}

}  // namespace tolvane::core
