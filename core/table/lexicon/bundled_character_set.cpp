// Kept apart from character_set.cpp so that only users of the built-in set link its data.

#include "core/table/lexicon/character_set.h"
#include "core/table/lexicon/common_characters.h"

namespace tolvane::core {

std::shared_ptr<const CharacterSet> CharacterSet::Bundled() {
  static const std::shared_ptr<const CharacterSet> bundled =
      std::make_shared<const CharacterSet>(BundledCommonCharacters());
  return bundled;
}

}  // namespace tolvane::core
