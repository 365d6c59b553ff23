#pragma once

// A set of codes compared case-insensitively (by FoldOrdinalCode). The codes lie flat: one
// sorted list of fixed-size records over one pool holding each folded code and its spelling.
// Copies share one table until one of them adds a code (copy on write), so a shared set is
// never changed under a reader.

#include <cstddef>
#include <cstdint>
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
  // The folded codes ascending, each followed in the pool by its spelling (of equal length).
  struct Table {
    std::vector<char16_t> pool;
    std::vector<std::uint32_t> offsets;  // of each folded code; the pool's size closes the last

    std::size_t size() const { return offsets.size(); }
    std::u16string_view Folded(std::size_t index) const;
    std::u16string_view Spelling(std::size_t index) const;
    bool operator==(const Table&) const = default;
  };

  CodeSet() = default;
  // Takes a map already keyed by FoldOrdinalCode, as bulk builders make it.
  explicit CodeSet(const FoldedCodeMap& codes);

  // Inserts `code` unless its folded form is present; the first spelling added is kept. Makes
  // the table anew: bulk builders pass a map to the constructor instead.
  void Add(std::u16string_view code);
  bool Contains(std::u16string_view code) const;
  std::size_t Size() const { return table_ ? table_->size() : 0; }
  // The codes as added, sorted ascending unit by unit.
  std::vector<std::u16string> Keys() const;
  // Takes the pooled map derived from the sources `key` names; false, changing nothing, when no
  // live set holds one (FindSharedTable).
  bool TakeShared(const SourceKey& key);
  // Takes an equal map that other sets already share in place of its own, and pools the result
  // under `key` (ShareEqualTable).
  void Share(const SourceKey& key);

 private:
  std::shared_ptr<Table> table_;
};

}  // namespace tolvane::core
