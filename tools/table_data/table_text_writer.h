#pragma once

// Writes table rows in the blank-separated table form "code text weight", escaping what the line
// grammar would otherwise read differently (blanks, backslashes, "#").

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/table/lexicon/lexicon_text_format.h"

namespace tolvane::tools {

// The token form of a candidate entry: escapes for "\", space, TAB, CR LF and "#", and a
// display/commit entry written as "display=>commit".
std::u16string EscapeTableText(std::u16string_view entry);

// The line "code text weight" ("code text" without the weight, for rows of weight 0), or none
// when the line would not read back as exactly this row (a code that is not code-like, a text
// the grammar cannot express such as a lone line break).
std::optional<std::u16string> FormatTableRow(const core::LexiconRow& row, bool withWeight = true);

// A header of "#" comment lines, then one line per row that can be written, each ending in LF.
// Rows that cannot be written are counted in `skipped`.
std::u16string FormatTable(std::u16string_view header, std::span<const core::LexiconRow> rows,
                           std::size_t& skipped, bool withWeight = true);

// Writes UTF-8 text (no byte-order mark) through a temporary file, creating the folder. Throws
// std::runtime_error "Cannot write table file" followed by the path.
void WriteTableFile(const std::filesystem::path& path, std::u16string_view text);

}  // namespace tolvane::tools
