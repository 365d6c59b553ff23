#pragma once

// Immutable tables shared by content. The built-in schemas are assembled from files that agree
// row for row, so the tables derived from them are equal; a process-wide pool per table type lets
// every schema hold one copy instead of one each.

#include <memory>
#include <mutex>
#include <vector>

namespace tolvane::core {

// The live pooled table equal to `table`, or `table` itself, pooled from now on. The pool holds
// its tables, so a holder that copies on write (use count above one) never changes a pooled
// table in place; a table the pool alone still holds is let go at the next call. O(n) per live
// table of the same size.
template <typename Table>
std::shared_ptr<Table> ShareEqualTable(std::shared_ptr<Table> table) {
  struct Pool {
    std::mutex mutex;
    std::vector<std::shared_ptr<Table>> tables;
  };
  static Pool pool;
  if (!table) {
    return table;
  }
  const std::lock_guard lock(pool.mutex);
  std::erase_if(pool.tables,
                [](const std::shared_ptr<Table>& held) { return held.use_count() == 1; });
  for (const std::shared_ptr<Table>& held : pool.tables) {
    if (held->size() == table->size() && *held == *table) {
      return held;
    }
  }
  pool.tables.push_back(table);
  return table;
}

}  // namespace tolvane::core
