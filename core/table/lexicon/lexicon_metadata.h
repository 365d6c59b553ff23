#pragma once

// Lookup tables derived once from a schema's assembled rows, plus the maps of its side files
// (".注释" notes and ".拆分" splits). Read-only after a load; copies share the maps.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "core/table/lexicon/code_set.h"
#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/flat_text_map.h"
#include "core/table/lexicon/source_digest.h"

namespace tolvane::core {

// The side files' maps are read-only once loaded, so they lie flat like the derived tables.
using TextMap = FlatTextMap;

struct LexiconMetadata {
  // Six new empty maps and all flags 0.
  LexiconMetadata();

  std::shared_ptr<const TextMap> annotations;    // text -> note (".注释")
  std::shared_ptr<const TextMap> splits;         // text -> split (".拆分")
  std::shared_ptr<const FlatTextMap> textCodes;  // commit text -> its longest code
  CodeSet uniqueCodes;               // one candidate and no proper prefix of another code
  CodeSet codePrefixes;              // every proper prefix of every code
  CodeSet immediateSymbolCodes;      // short-symbol codes with one candidate and no extension
  std::uint8_t semicolonSymbol = 0;  // some code starts with ";"
  std::uint8_t slashSymbol = 0;      // some code starts with "/"
  std::uint8_t bracketSymbol = 0;    // some code starts with "["
  std::uint8_t zSymbol = 0;          // "z" starts symbol codes: no code holds "z" past its start
};

// Metadata of `rows` with empty annotations and splits. O(n log n) in the number of codes.
LexiconMetadata BuildLexiconMetadata(std::span<const AssembledRow> rows);

// BuildLexiconMetadata with tables shared among schemas, so that schemas of equal rows hold one
// copy: the tables of a live schema whose rows have `rowsKey` (AssembledRowsKey of `rows`) are
// taken without building any; otherwise each table is built and pooled (ShareEqualTable).
LexiconMetadata BuildSharedLexiconMetadata(std::span<const AssembledRow> rows,
                                           const SourceKey& rowsKey);

// The folder's ".拆分" files (splits, a later line wins) or ".注释" files (notes, later values
// appended after a space). Lines are "text value" cut at TAB and space, escapes decoded. Only
// regular files are read; a path that is empty or not a directory gives an empty map. Read
// errors propagate.
TextMap LoadTextMetadata(const std::filesystem::path& folder, bool splits);

// LoadTextMetadata shared among schemas: the map a live schema loaded from the same bytes of the
// same kind, taken without parsing, or the new map, pooled (ShareEqualTable).
std::shared_ptr<const TextMap> LoadSharedTextMetadata(const std::filesystem::path& folder,
                                                      bool splits);

// The annotation shown next to a candidate, empty when there is none. `full` joins the
// per-character splits, the per-character codes and the note with " | "; otherwise the splits
// (when `showSplits`) and the note (when `showAnnotations`) joined by a space. Entries with a
// separate commit text get none.
std::u16string CandidateAnnotation(const std::u16string& entry, const LexiconMetadata& metadata,
                                   bool full, bool showSplits, bool showAnnotations);

}  // namespace tolvane::core
