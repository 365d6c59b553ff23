#include "catalog/library/shared_side_tables.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace tolvane::catalog {
namespace {

static_assert(std::is_same_v<core::ConstructCodeMap, core::TextMap>,
              "construction codes and text metadata share one map type");
using Map = core::TextMap;

// The maps held by live schemas; a map is forgotten once no schema holds it.
class SideTableRegistry {
 public:
  std::shared_ptr<const Map> share(std::shared_ptr<const Map> map) {
    if (!map || map->empty()) {
      return map;
    }
    std::lock_guard lock(mutex_);
    std::erase_if(held_, [](const std::weak_ptr<const Map>& weak) { return weak.expired(); });
    for (const std::weak_ptr<const Map>& weak : held_) {
      std::shared_ptr<const Map> other = weak.lock();
      if (other == map) {
        return map;
      }
      if (other && other->size() == map->size() && *other == *map) {
        return other;
      }
    }
    held_.push_back(map);
    return map;
  }

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<const Map>> held_;
};

SideTableRegistry& Registry() {
  // Never destroyed: a schema still loading in the background may share its maps while the
  // process exits.
  static auto* registry = new SideTableRegistry;
  return *registry;
}

}  // namespace

void TLShareSideTables(core::SchemaLexicon& lexicon) {
  SideTableRegistry& registry = Registry();
  lexicon.constructCodes = registry.share(std::move(lexicon.constructCodes));
  lexicon.metadata.annotations = registry.share(std::move(lexicon.metadata.annotations));
  lexicon.metadata.splits = registry.share(std::move(lexicon.metadata.splits));
}

}  // namespace tolvane::catalog
