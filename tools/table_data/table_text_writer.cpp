/*
 * Turns rows into table lines and writes the finished text to disk. FormatTable calls
 * FormatTableRow for each row, which escapes the text and proves the line by parsing it again; a
 * refused row is counted, not reported as an error. WriteTableFile is separate and takes whatever
 * text it is given.
 */
#include "tools/table_data/table_text_writer.h"

#include <filesystem>
#include <stdexcept>

#include "core/table/lexicon/lexicon_text_escape.h"
#include "core/table/settings/atomic_file_write.h"
#include "core/table/settings/utf8_text.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::tools {

std::u16string EscapeTableText(std::u16string_view entry) {
  return core::FormatLexiconEntryToken(entry);
}

std::optional<std::u16string> FormatTableRow(const core::LexiconRow& row, bool withWeight) {
  std::u16string line = row.code + u' ' + EscapeTableText(row.text);
  if (withWeight) {
    line.push_back(u' ');
    for (char c : std::to_string(row.weight)) {
      line.push_back(static_cast<char16_t>(c));
    }
  }
  if (row.code.empty() || line.find_first_of(u"\r\n") != std::u16string::npos) {
    return std::nullopt;  // a codeless line reads differently; a line break splits the line
  }
  core::LexiconLineParser parser(true, u"+", u"-");
  std::vector<core::LexiconRow> back = parser.Parse(line);
  // A line that parses into no row, several rows or a different row is refused, so a quoting
  // problem costs one row instead of corrupting the table.
  if (back.size() != 1 || back.front() != row) {
    return std::nullopt;
  }
  return line;
}

std::u16string FormatTable(std::u16string_view header, std::span<const core::LexiconRow> rows,
                           std::size_t& skipped, bool withWeight) {
  std::u16string text(header);
  for (const core::LexiconRow& row : rows) {
    if (std::optional<std::u16string> line = FormatTableRow(row, withWeight)) {
      text += *line;
      text += u'\n';
    } else {
      // Only ever incremented, so the caller sets the starting value and can total several tables
      // in one counter.
      ++skipped;
    }
  }
  return text;
}

void WriteTableFile(const std::filesystem::path& path, std::u16string_view text) {
  // A failure here throws std::filesystem::filesystem_error, which also derives from
  // std::runtime_error but has its own message.
  std::filesystem::create_directories(path.parent_path());
  if (!core::WriteFileAtomically(path, platform::EncodeUtf8Text(text, false))) {
    throw std::runtime_error("Cannot write table file " + path.string());
  }
}

}  // namespace tolvane::tools
