#pragma once

// A block of lines that the tool keeps in a file the user also edits, found by its first and
// last lines (its marks): written in place of an earlier block or after the user's lines, and
// taken out again, every other line left as it was.

#include <string>
#include <string_view>

namespace tolvane::maintenance {

// `text` with `block` (whole lines, the marks first and last) in place of an earlier block with
// the same marks, else after the last line.
std::string WithMarkedBlock(std::string_view text, std::string_view block);

// `text` without any block marked as `block` is; a block whose end mark is missing is kept.
std::string WithoutMarkedBlock(std::string_view text, std::string_view block);

}  // namespace tolvane::maintenance
