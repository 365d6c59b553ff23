#include "tools/table_data/pinyin_dictionary.h"

#include "core/table/text/text_primitives.h"

namespace tolvane::tools {

namespace {

std::vector<std::u16string_view> SplitAtTabs(std::u16string_view line) {
  std::vector<std::u16string_view> fields;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t tab = std::min(line.find(u'\t', start), line.size());
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  return fields;
}

// The syllables written together in lower case; empty unless they are ASCII letters and spaces.
std::u16string JoinSyllables(std::u16string_view syllables) {
  std::u16string code;
  for (char16_t unit : syllables) {
    if (unit >= u'A' && unit <= u'Z') {
      code.push_back(static_cast<char16_t>(unit - u'A' + u'a'));
    } else if (unit >= u'a' && unit <= u'z') {
      code.push_back(unit);
    } else if (unit != u' ') {
      return {};
    }
  }
  return code;
}

}  // namespace

std::optional<core::LexiconRow> ParsePinyinLine(std::u16string_view line) {
  std::u16string_view trimmed = core::TrimText(line);
  if (trimmed.empty() || trimmed.front() == u'#') {
    return std::nullopt;
  }
  std::vector<std::u16string_view> fields = SplitAtTabs(trimmed);
  if (fields.size() < 2) {
    return std::nullopt;
  }
  core::LexiconRow row{JoinSyllables(core::TrimText(fields[1])),
                       core::ParseLexiconEntryToken(fields[0]), 0};
  if (row.code.empty() || row.text.empty()) {
    return std::nullopt;
  }
  if (fields.size() >= 3 && !core::ParseIntegerToken(fields[2], row.weight, u"+", u"-")) {
    row.weight = 0;
  }
  return row;
}

std::vector<core::LexiconRow> ReadPinyinDictionary(const std::filesystem::path& path) {
  std::vector<core::LexiconRow> rows;
  bool inBody = false;
  core::ReadLexiconLines(
      path,
      [&](std::u16string_view line) {
        if (!inBody) {
          inBody = core::TrimText(line) == u"...";
        } else if (std::optional<core::LexiconRow> row = ParsePinyinLine(line)) {
          rows.push_back(std::move(*row));
        }
      },
      core::TextBomPolicy::Standard);
  return rows;
}

}  // namespace tolvane::tools
