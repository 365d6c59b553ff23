#include "core/table/lexicon/code_set.h"

#include <algorithm>

#include "core/table/lexicon/shared_tables.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {

void CodeSet::Add(std::u16string_view code) {
  if (!map_ || map_.use_count() > 1) {
    map_ = map_ ? std::make_shared<FoldedCodeMap>(*map_) : std::make_shared<FoldedCodeMap>();
  }
  map_->try_emplace(FoldOrdinalCode(code), code);
}

bool CodeSet::Contains(std::u16string_view code) const {
  return map_ && map_->contains(FoldOrdinalCode(code));
}

std::vector<std::u16string> CodeSet::Keys() const {
  std::vector<std::u16string> keys;
  if (map_) {
    keys.reserve(map_->size());
    for (const auto& [folded, code] : *map_) {
      keys.push_back(code);
    }
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

bool CodeSet::TakeShared(const SourceKey& key) {
  std::shared_ptr<FoldedCodeMap> shared = FindSharedTable<FoldedCodeMap>(key);
  if (!shared) {
    return false;
  }
  map_ = std::move(shared);
  return true;
}

void CodeSet::Share(const SourceKey& key) {
  if (!map_) {  // an empty set is pooled too, so that TakeShared finds it
    map_ = std::make_shared<FoldedCodeMap>();
  }
  map_ = ShareEqualTable(std::move(map_), key);
}

}  // namespace tolvane::core
