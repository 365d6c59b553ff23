#pragma once

// The row sets of the built-in schemas, all made from one source table.

#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/table/lexicon/lexicon_text_format.h"
#include "tools/table_data/character_data.h"

namespace tolvane::tools {

// Rows with a code, grouped by code (case-insensitively, codes in order of first appearance),
// highest weight first within a code and ties in input order. Reading the result back assembles
// the same candidate order as the input, and the file reads code by code.
std::vector<core::LexiconRow> GroupByCode(std::span<const core::LexiconRow> rows);

// The rows whose commit text is one character (one grapheme cluster).
std::vector<core::LexiconRow> SingleCharacterRows(std::span<const core::LexiconRow> rows);

// Grouped single-character rows with each character's traditional forms put just before it,
// under the same code and weight; a form already listed under the code is not repeated.
std::vector<core::LexiconRow> TraditionalFirstRows(
    std::span<const core::LexiconRow> grouped,
    const std::unordered_map<char32_t, std::vector<char32_t>>& traditional);

// One construction row {code, character} per character: its longest code of at least two units,
// the higher weight and then the earlier row deciding between codes of equal length. Codes
// starting with "z" (symbols) never serve word construction.
std::vector<core::LexiconRow> ConstructionRows(std::span<const core::LexiconRow> rows);

// Side-file lines "character TAB readings" for the single characters of `rows` that have
// readings, in order of first appearance.
std::u16string FormatAnnotations(std::u16string_view header, std::span<const core::LexiconRow> rows,
                                 const std::unordered_map<char32_t, std::u16string>& readings);

}  // namespace tolvane::tools
