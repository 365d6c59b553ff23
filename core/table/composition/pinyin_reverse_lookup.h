#pragma once

#include <filesystem>
#include <memory>

#include "core/table/lexicon/compact_lexicon.h"

namespace tolvane::core {

// Pinyin reverse-lookup tables: the regular ".txt" files (any letter case) directly inside the
// folder "拼音反查码表" of a root, read as table files. Sub-folders and other entries are skipped.
CompactLexicon LoadPinyinLexicon(const std::filesystem::path& root);

// The process-wide shared lexicon of a root. It is loaded again when the tables' list, sizes or
// times changed, when `force` is set, or when every holder has dropped it: the cache keeps only
// weak pointers. Safe to call from several threads.
std::shared_ptr<const CompactLexicon> LoadSharedPinyinLexicon(const std::filesystem::path& root,
                                                              bool force);

}  // namespace tolvane::core
