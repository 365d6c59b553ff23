#include "core/table/lexicon/lexicon_metadata.h"

#include <algorithm>
#include <future>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/table/lexicon/shared_tables.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

struct SymbolFlags {
  bool semicolon = false;
  bool slash = false;
  bool bracket = false;
  bool startsWithA = false;
  bool zInside = false;
};

// A short-symbol code in folded form, with its spelling and candidate count.
struct SymbolCode {
  std::u16string_view folded;
  std::u16string_view code;
  std::size_t count;
};

bool IsZ(char16_t unit) {
  return unit == u'z' || unit == u'Z';
}

// Only "z" and "Z" fold to "Z", so the flags need no folding.
void NoteFlags(std::u16string_view code, SymbolFlags& flags) {
  flags.semicolon |= code.front() == u';';
  flags.slash |= code.front() == u'/';
  flags.bracket |= code.front() == u'[';
  flags.startsWithA |= code.front() == u'a' || code.front() == u'A';
  flags.zInside |= !IsZ(code.front()) && std::any_of(code.begin(), code.end(), IsZ);
}

void SetSymbolFlags(const SymbolFlags& flags, LexiconMetadata& metadata) {
  metadata.semicolonSymbol = flags.semicolon ? 1 : 0;
  metadata.slashSymbol = flags.slash ? 1 : 0;
  metadata.bracketSymbol = flags.bracket ? 1 : 0;
  metadata.zSymbol = !flags.zInside && flags.startsWithA ? 1 : 0;
}

bool IsShortSymbolCode(std::u16string_view code, const LexiconMetadata& metadata) {
  switch (code.front()) {
    case u';':
      return metadata.semicolonSymbol != 0;
    case u'/':
      return metadata.slashSymbol != 0;
    case u'[':
      return metadata.bracketSymbol != 0;
    default:
      return metadata.zSymbol != 0 && IsZ(code.front());
  }
}

// Adds the proper prefixes of `code`, longest first. The map stays closed under prefixes, so
// a prefix already present means its shorter ones are too, and the walk stops there. Prefixes
// of the folded code are the folded prefixes: no case pair beyond the Basic Multilingual Plane
// differs in its high surrogate, so even a cut through a pair folds alike.
void AddPrefixes(FoldedCodeMap& prefixes, std::u16string_view code, std::u16string_view folded) {
  for (std::size_t length = code.size() - 1; length > 0; --length) {
    if (!prefixes.try_emplace(std::u16string(folded.substr(0, length)), code.substr(0, length))
             .second) {
      break;
    }
  }
}

// Codes with one candidate that no other short-symbol code extends. Sorted folded codes put
// every extension of X right after X, so one look at the neighbours decides: O(n log n).
void CollectImmediateSymbolCodes(std::span<const AssembledRow> rows,
                                 std::span<const std::u16string> folded,
                                 LexiconMetadata& metadata) {
  std::vector<SymbolCode> symbols;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].code.empty() && IsShortSymbolCode(rows[i].code, metadata)) {
      symbols.push_back(SymbolCode{folded[i], rows[i].code, rows[i].candidates.size()});
    }
  }
  std::stable_sort(symbols.begin(), symbols.end(),
                   [](const SymbolCode& a, const SymbolCode& b) { return a.folded < b.folded; });
  FoldedCodeMap immediate;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const std::u16string_view code = symbols[i].folded;
    const bool extended = i + 1 < symbols.size() && symbols[i + 1].folded.starts_with(code);
    const bool repeated = i > 0 && symbols[i - 1].folded == code;
    if (symbols[i].count == 1 && !extended && !repeated) {
      immediate.try_emplace(std::u16string(code), symbols[i].code);
    }
  }
  metadata.immediateSymbolCodes = CodeSet(immediate);
}

// Each commit text with its longest code, the first among codes of equal length.
std::shared_ptr<const FlatTextMap> BuildTextCodes(std::span<const AssembledRow> rows) {
  std::vector<FlatTextMap::Pair> pairs;  // in row order
  for (const AssembledRow& row : rows) {
    if (row.code.empty()) {
      continue;
    }
    for (const std::u16string& candidate : row.candidates) {
      const std::u16string_view commit = CandidateCommitText(candidate);
      if (!commit.empty()) {
        pairs.emplace_back(commit, row.code);
      }
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<FlatTextMap::Pair> longest;
  for (const FlatTextMap::Pair& pair : pairs) {
    if (longest.empty() || longest.back().first != pair.first) {
      longest.push_back(pair);
    } else if (pair.second.size() > longest.back().second.size()) {
      longest.back().second = pair.second;
    }
  }
  pairs = {};
  return std::make_shared<const FlatTextMap>(longest);
}

// The values of every cluster of `entry` joined by "·"; empty unless every cluster has one.
std::u16string PerCharacterText(const std::u16string& entry, const FlatTextMap* map) {
  if (map == nullptr || entry.empty()) {
    return {};
  }
  const std::vector<std::uint64_t> starts = TextElementStarts(entry);
  std::u16string joined;
  std::u16string cluster;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : entry.size();
    cluster.assign(entry, starts[i], end - starts[i]);
    const std::optional<std::u16string_view> found = map->Find(cluster);
    if (!found || found->empty()) {
      return {};
    }
    if (i > 0) {
      joined += u'\u00B7';
    }
    joined += *found;
  }
  return joined;
}

// Each table's key names the rows and which table of them it is: the code sets are all of one
// type and must not be taken for one another.
struct MetadataKeys {
  SourceKey textCodes;
  SourceKey uniqueCodes;
  SourceKey codePrefixes;
  SourceKey immediateSymbolCodes;
};

SourceKey TableKey(std::u16string_view table, const SourceKey& rowsKey) {
  return SourceDigest().Add(table).Add(rowsKey).Key();
}

MetadataKeys KeysOf(const SourceKey& rowsKey) {
  return MetadataKeys{TableKey(u"text codes", rowsKey), TableKey(u"unique codes", rowsKey),
                      TableKey(u"code prefixes", rowsKey),
                      TableKey(u"immediate symbol codes", rowsKey)};
}

// All four tables of live metadata of the same rows, or false.
bool TakeSharedTables(const MetadataKeys& keys, LexiconMetadata& metadata) {
  std::shared_ptr<const FlatTextMap> textCodes = FindSharedTable<const FlatTextMap>(keys.textCodes);
  if (!textCodes || !metadata.uniqueCodes.TakeShared(keys.uniqueCodes) ||
      !metadata.codePrefixes.TakeShared(keys.codePrefixes) ||
      !metadata.immediateSymbolCodes.TakeShared(keys.immediateSymbolCodes)) {
    return false;
  }
  metadata.textCodes = std::move(textCodes);
  return true;
}

}  // namespace

LexiconMetadata::LexiconMetadata()
    : annotations(std::make_shared<const TextMap>()),
      splits(std::make_shared<const TextMap>()),
      textCodes(std::make_shared<const FlatTextMap>()) {}

LexiconMetadata BuildLexiconMetadata(std::span<const AssembledRow> rows) {
  // The text map is the largest product and independent of the rest.
  std::future<std::shared_ptr<const FlatTextMap>> textCodes =
      std::async(std::launch::async, [rows] { return BuildTextCodes(rows); });
  LexiconMetadata metadata;
  FoldedCodeMap prefixes;
  std::vector<std::u16string> folded(rows.size());
  SymbolFlags flags;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::u16string& code = rows[i].code;
    if (code.empty()) {
      continue;
    }
    folded[i] = FoldOrdinalCode(code);
    NoteFlags(code, flags);
    AddPrefixes(prefixes, code, folded[i]);
  }
  FoldedCodeMap unique;
  unique.reserve(
      static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const AssembledRow& row) {
        return row.candidates.size() == 1;
      })));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].code.empty() && rows[i].candidates.size() == 1 && !prefixes.contains(folded[i])) {
      unique.try_emplace(folded[i], rows[i].code);
    }
  }
  metadata.textCodes = textCodes.get();
  metadata.codePrefixes = CodeSet(prefixes);
  metadata.uniqueCodes = CodeSet(unique);
  SetSymbolFlags(flags, metadata);
  CollectImmediateSymbolCodes(rows, folded, metadata);
  return metadata;
}

LexiconMetadata BuildSharedLexiconMetadata(std::span<const AssembledRow> rows,
                                           const SourceKey& rowsKey) {
  const MetadataKeys keys = KeysOf(rowsKey);
  LexiconMetadata metadata;
  if (TakeSharedTables(keys, metadata)) {
    SymbolFlags flags;
    for (const AssembledRow& row : rows) {
      if (!row.code.empty()) {
        NoteFlags(row.code, flags);
      }
    }
    SetSymbolFlags(flags, metadata);
    return metadata;
  }
  metadata = BuildLexiconMetadata(rows);
  metadata.textCodes = ShareEqualTable(std::move(metadata.textCodes), keys.textCodes);
  metadata.uniqueCodes.Share(keys.uniqueCodes);
  metadata.codePrefixes.Share(keys.codePrefixes);
  metadata.immediateSymbolCodes.Share(keys.immediateSymbolCodes);
  return metadata;
}

std::u16string CandidateAnnotation(const std::u16string& entry, const LexiconMetadata& metadata,
                                   bool full, bool showSplits, bool showAnnotations) {
  if (CandidateCommitText(entry).size() != entry.size()) {
    return {};
  }
  std::u16string note;
  if (metadata.annotations) {
    note = metadata.annotations->Find(entry).value_or(std::u16string_view());
  }
  if (full) {
    std::u16string joined;
    for (const std::u16string& part : {PerCharacterText(entry, metadata.splits.get()),
                                       PerCharacterText(entry, metadata.textCodes.get()), note}) {
      if (part.empty()) {
        continue;
      }
      if (!joined.empty()) {
        joined += u" | ";
      }
      joined += part;
    }
    return joined;
  }
  std::u16string text = showSplits ? PerCharacterText(entry, metadata.splits.get()) : u"";
  if (showAnnotations && !note.empty()) {
    if (!text.empty()) {
      text += u' ';
    }
    text += note;
  }
  return text;
}

}  // namespace tolvane::core
