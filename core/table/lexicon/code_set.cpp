/*
 * Stores codes in a flat sorted table and finds them by binary search on their folded form.
 * TableOf lays out the table from a map, and Add unpacks the table into such a map and builds a
 * fresh one. TakeShared and Share exchange tables with a pool, so a table is replaced and not
 * edited once it is in use.
 */
#include "core/table/lexicon/code_set.h"

#include <algorithm>

#include "core/table/lexicon/shared_tables.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

std::shared_ptr<CodeSet::Table> TableOf(const FoldedCodeMap& codes) {
  std::vector<const FoldedCodeMap::value_type*> sorted;
  sorted.reserve(codes.size());
  std::size_t units = 0;
  for (const auto& code : codes) {
    sorted.push_back(&code);
    units += code.first.size() * 2;
  }
  // Map order is arbitrary; sorting serves the search in Contains and gives equal maps equal
  // tables, which Share needs to find a match.
  std::sort(sorted.begin(), sorted.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  auto table = std::make_shared<CodeSet::Table>();
  table->pool.reserve(units);
  table->offsets.reserve(sorted.size());
  for (const auto* code : sorted) {
    table->offsets.push_back(static_cast<std::uint32_t>(table->pool.size()));
    table->pool.insert(table->pool.end(), code->first.begin(), code->first.end());
    table->pool.insert(table->pool.end(), code->second.begin(), code->second.end());
  }
  return table;
}

}  // namespace

std::u16string_view CodeSet::Table::Folded(std::size_t index) const {
  // An entry is two halves of equal length. For "ab" the pool holds "ABab", so offset 0 and end 4
  // give a folded length of 2.
  const std::size_t end = index + 1 < offsets.size() ? offsets[index + 1] : pool.size();
  return {pool.data() + offsets[index], (end - offsets[index]) / 2};
}

std::u16string_view CodeSet::Table::Spelling(std::size_t index) const {
  const std::u16string_view folded = Folded(index);
  return {folded.data() + folded.size(), folded.size()};
}

CodeSet::CodeSet(const FoldedCodeMap& codes) : table_(TableOf(codes)) {}

void CodeSet::Add(std::u16string_view code) {
  FoldedCodeMap codes;
  // The present codes go in first, so try_emplace keeps their spelling when the new code folds to
  // the same key.
  for (std::size_t i = 0; i < Size(); ++i)
    codes.try_emplace(std::u16string(table_->Folded(i)), table_->Spelling(i));
  codes.try_emplace(FoldOrdinalCode(code), code);
  table_ = TableOf(codes);
}

bool CodeSet::Contains(std::u16string_view code) const {
  if (!table_)
    return false;
  const std::u16string folded = FoldOrdinalCode(code);
  const Table& table = *table_;
  std::size_t low = 0;
  std::size_t high = table.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (table.Folded(middle) < folded) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // The search stops at the first entry not below the code, which may be the end of the table.
  return low < table.size() && table.Folded(low) == folded;
}

std::vector<std::u16string> CodeSet::Keys() const {
  std::vector<std::u16string> keys;
  keys.reserve(Size());
  for (std::size_t i = 0; i < Size(); ++i)
    keys.emplace_back(table_->Spelling(i));
  // Folded order is not spelling order: "a" precedes "B" in the table, but 'B' (0x42) is below 'a'
  // (0x61) here.
  std::sort(keys.begin(), keys.end());
  return keys;
}

bool CodeSet::TakeShared(const SourceKey& key) {
  std::shared_ptr<Table> shared = FindSharedTable<Table>(key);
  if (!shared) {
    return false;
  }
  table_ = std::move(shared);
  return true;
}

void CodeSet::Share(const SourceKey& key) {
  if (!table_) {  // an empty set is pooled too, so that TakeShared finds it
    table_ = std::make_shared<Table>();
  }
  table_ = ShareEqualTable(std::move(table_), key);
}

}  // namespace tolvane::core
