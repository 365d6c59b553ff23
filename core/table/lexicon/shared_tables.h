#pragma once

// Immutable tables shared by content. The built-in schemas are assembled from files that agree
// row for row, so the tables derived from them are equal; a process-wide pool per table type lets
// every schema hold one copy instead of one each.
//
// A table may be pooled under keys that name what it was derived from (SourceDigest): a load
// whose sources have a live table's key takes that table without building its own, and a table
// built anyway is compared by content only with live tables of its size.

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/table/lexicon/source_digest.h"

namespace tolvane::core {
namespace shared_tables_detail {

// The pool holds its tables, so a holder that copies on write (use count above one) never
// changes a pooled table in place; a table the pool alone still holds is let go at the next call.
template <typename Table>
struct Pool {
  struct Entry {
    std::shared_ptr<Table> table;
    std::vector<SourceKey> keys;  // of every source the table was found to be derived from
  };

  std::mutex mutex;
  std::vector<Entry> entries;

  // Never destroyed: a background load may still be running while the process exits.
  static Pool& Instance() {
    static auto* pool = new Pool;
    return *pool;
  }

  void ForgetUnheld() {
    std::erase_if(entries, [](const Entry& entry) { return entry.table.use_count() == 1; });
  }

  Entry* Find(const SourceKey& key) {
    for (Entry& entry : entries) {
      if (std::find(entry.keys.begin(), entry.keys.end(), key) != entry.keys.end()) {
        return &entry;
      }
    }
    return nullptr;
  }
};

}  // namespace shared_tables_detail

// The live pooled table derived from the sources `key` names, or null. O(live tables).
template <typename Table>
std::shared_ptr<Table> FindSharedTable(const SourceKey& key) {
  auto& pool = shared_tables_detail::Pool<Table>::Instance();
  const std::lock_guard lock(pool.mutex);
  pool.ForgetUnheld();
  const auto* entry = pool.Find(key);
  return entry != nullptr ? entry->table : nullptr;
}

// The live pooled table equal to `table`, or `table` itself, pooled from now on. `key`, when
// given, names the sources of `table`; a live table of the same key is taken without comparing,
// and the table returned is found under `key` from now on. O(n) per live table of the same size.
template <typename Table>
std::shared_ptr<Table> ShareEqualTable(std::shared_ptr<Table> table,
                                       const std::optional<SourceKey>& key = std::nullopt) {
  if (!table) {
    return table;
  }
  auto& pool = shared_tables_detail::Pool<Table>::Instance();
  const std::lock_guard lock(pool.mutex);
  pool.ForgetUnheld();
  if (key) {
    if (const auto* entry = pool.Find(*key)) {
      return entry->table;
    }
  }
  for (auto& entry : pool.entries) {
    if (entry.table->size() == table->size() && *entry.table == *table) {
      if (key) {
        entry.keys.push_back(*key);
      }
      return entry.table;
    }
  }
  pool.entries.push_back({table, key ? std::vector<SourceKey>{*key} : std::vector<SourceKey>{}});
  return table;
}

}  // namespace tolvane::core
