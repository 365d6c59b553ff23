#pragma once

// A native schema folder assembled into one lexicon. LoadSchemaLexicon reads the folder's table
// files in a fixed order, builds word codes for codeless rows from "构词.txt", applies the user's
// "用户调整.txt", collects the metadata and side files, and reads "补充语料.txt".
//
// File order depends on a locale-aware comparison of file names ("zh_CN"). The engines use the
// standard library only, so the platform's collation is handed in as a function object; the
// caller that makes it from a locale name reports a bad name as std::invalid_argument
// "Invalid lexicon locale". Without one, names are ordered by code point.

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/lexicon_metadata.h"
#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/lexicon/sentence_supplement.h"
#include "core/table/lexicon/word_code_construction.h"

namespace tolvane::core {

// Everything a schema's compositions and sentence data read. Immutable once shared; a patched
// copy shares the maps and supplements and owns its own lexicon image.
struct SchemaLexicon {
  CompactLexicon lexicon;
  std::shared_ptr<const ConstructCodeMap> constructCodes;
  LexiconMetadata metadata;
  std::shared_ptr<const std::vector<SentenceSupplementEntry>> supplements;
};

// Compares two file names: negative, zero or positive.
using FileNameCollation = std::function<int(std::u16string_view, std::u16string_view)>;

// The fallback collation: plain Unicode code-point order.
int CodePointCollation(std::u16string_view a, std::u16string_view b);

// The regular files (links followed) of `folder` ending in ".txt" or ".dict.yaml" (any case), in
// load order: the table named after the folder first, then by `collate`, then ".txt" before
// ".dict.yaml", then by path bytes. Directories, FIFOs and other special files are never listed.
// Errors of listing the folder propagate.
std::vector<std::filesystem::path> GetOrderedLexiconFiles(
    const std::filesystem::path& folder, const FileNameCollation& collate = CodePointCollation);

// Assembles a schema folder. An empty path gives the empty schema; a missing folder a schema
// without rows. File and image errors propagate; there is no partial result.
SchemaLexicon LoadSchemaLexicon(const std::filesystem::path& folder,
                                const FileNameCollation& collate = CodePointCollation);

// Groups coded rows by normalised code (case-insensitively), highest weight first with ties in
// input order, each text once per code at its best place. Rows whose code is blank are dropped.
// The result's codes are unique under CompactLexicon::Compare. O(n log n).
std::vector<AssembledRow> AssembleCodedRows(std::span<const LexiconRow> rows);

}  // namespace tolvane::core
