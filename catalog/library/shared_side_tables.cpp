#include "catalog/library/shared_side_tables.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvane::catalog {
namespace {

// The maps of one type held by live schemas; a map is forgotten once no schema holds it.
template <typename Map>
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

template <typename Map>
SideTableRegistry<Map>& Registry() {
  // Never destroyed: a schema still loading in the background may share its maps while the
  // process exits.
  static auto* registry = new SideTableRegistry<Map>;
  return *registry;
}

}  // namespace

void TLShareSideTables(core::SchemaLexicon& lexicon) {
  lexicon.constructCodes =
      Registry<core::ConstructCodeMap>().share(std::move(lexicon.constructCodes));
  SideTableRegistry<core::TextMap>& texts = Registry<core::TextMap>();
  lexicon.metadata.annotations = texts.share(std::move(lexicon.metadata.annotations));
  lexicon.metadata.splits = texts.share(std::move(lexicon.metadata.splits));
}

}  // namespace tolvane::catalog
