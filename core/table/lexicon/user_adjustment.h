#pragma once

// The user's candidate adjustments ("用户调整.txt"), one record a line, applied in file order to
// assembled rows:
//   {添加}code TAB word   add the word (or move it to the end of the code)
//   {删除}code TAB word   delete every candidate committing the word
//   {置顶}code TAB word   put the word first (inserting it when absent)
//   {前移}code TAB word   move the word one place forward
// Codes are normalised, words are entry tokens ("display=>commit", escapes); words match by
// commit text. Malformed lines are ignored. Rows that lose every candidate stay, empty.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/table/lexicon/compact_lexicon.h"

namespace tolvane::core {

// Applies the file at `path` when it is a regular file (links followed); otherwise does nothing.
// Throws "Cannot open lexicon file" / "Cannot read lexicon file" and, for rows with two codes
// equal under ordinal case folding, std::invalid_argument "Duplicate adjustment code" before any
// line is applied.
void LoadAdjustmentFile(std::vector<AssembledRow>& rows, const std::filesystem::path& path,
                        bool custom);

// Whether `line` is a record that acts (a directive, a code and a word), whatever it finds.
bool IsAdjustmentRecord(std::u16string_view line);

// Applies adjustment records to `rows` (same failure as above).
void ApplyAdjustments(std::vector<AssembledRow>& rows, std::span<const std::u16string> lines);

// Applies custom rows "code TAB word": every matching candidate is removed and the word put
// first. Blank lines and lines starting with "#" are ignored.
void ApplyCustomRows(std::vector<AssembledRow>& rows, std::span<const std::u16string> lines);

}  // namespace tolvane::core
