#pragma once

// Reads a pinyin dictionary in the layout "text TAB syllables TAB weight" (syllables separated by
// spaces, after a front matter that ends with the line "...") into rows whose code is the
// syllables written together, as the reverse-lookup composition types them.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/table/lexicon/lexicon_text_format.h"

namespace tolvane::tools {

// One body line: {"nihao", 你好, 100} from "你好\tni hao\t100". None for comments, blank lines
// and lines without text and letters-only syllables.
std::optional<core::LexiconRow> ParsePinyinLine(std::u16string_view line);

// Every row of the file's body, in file order. Errors of reading the file propagate.
std::vector<core::LexiconRow> ReadPinyinDictionary(const std::filesystem::path& path);

}  // namespace tolvane::tools
