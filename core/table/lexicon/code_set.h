#pragma once

// A set of codes compared case-insensitively (by FoldOrdinalCode). Copies share one map until
// one of them adds a code (copy on write), so a shared set is never changed under a reader.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/table/lexicon/source_digest.h"

namespace tolvane::core {

// A folded code -> the code as first added.
using FoldedCodeMap = std::unordered_map<std::u16string, std::u16string>;

class CodeSet {
 public:
  CodeSet() = default;
  // Takes a map already keyed by FoldOrdinalCode, as bulk builders make it.
  explicit CodeSet(FoldedCodeMap codes) : map_(std::make_shared<FoldedCodeMap>(std::move(codes))) {}

  // Inserts `code` unless its folded form is present; the first spelling added is kept.
  void Add(std::u16string_view code);
  bool Contains(std::u16string_view code) const;
  std::size_t Size() const { return map_ ? map_->size() : 0; }
  // The codes as added, sorted ascending unit by unit.
  std::vector<std::u16string> Keys() const;
  // Takes the pooled map derived from the sources `key` names; false, changing nothing, when no
  // live set holds one (FindSharedTable).
  bool TakeShared(const SourceKey& key);
  // Takes an equal map that other sets already share in place of its own, and pools the result
  // under `key` (ShareEqualTable).
  void Share(const SourceKey& key);

 private:
  std::shared_ptr<FoldedCodeMap> map_;
};

}  // namespace tolvane::core
