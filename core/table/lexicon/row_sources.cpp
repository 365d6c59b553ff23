#include "core/table/lexicon/row_sources.h"

#include <cstdint>

namespace tolvane::core {

SourceKey AssembledRowsKey(std::span<const AssembledRow> rows) {
  SourceDigest digest;
  digest.Add(std::uint64_t{rows.size()});
  for (const AssembledRow& row : rows) {
    digest.Add(row.code).Add(std::uint64_t{row.candidates.size()});
    for (const std::u16string& candidate : row.candidates) {
      digest.Add(candidate);
    }
  }
  return digest.Key();
}

SourceKey LexiconRowsKey(std::span<const LexiconRow> rows) {
  SourceDigest digest;
  digest.Add(std::uint64_t{rows.size()});
  for (const LexiconRow& row : rows) {
    digest.Add(row.code).Add(row.text).Add(static_cast<std::uint64_t>(row.weight));
  }
  return digest.Key();
}

}  // namespace tolvane::core
