#pragma once

// The settings record of the sentence decoder, and how its text options are read.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/sentence/sentence_lattice_settings.h"
#include "core/table/lexicon/character_set.h"

namespace tolvane::core {

struct RuntimeSentenceSettings {
  SentenceLatticeSettings lattice;
  SentenceIsolationSettings isolation;
  // The most frequent characters (by the default character ranks) that take part in sentences
  // only under their optimal code.
  std::int32_t optimalLimit = 1500;
  std::unordered_set<std::u16string> whitelist;  // exempt from optimalLimit; one cluster each
  bool boundaryScoring = true;  // score sentence start and end; required by a five-gram model
  std::shared_ptr<const CharacterSet> characterFilter;  // when set, only passing candidates
};

// The members of a full-code whitelist text: the trimmed text cut into grapheme clusters, every
// cluster that is not entirely white space once.
std::unordered_set<std::u16string> ParseSentenceWhitelist(std::u16string_view text);

}  // namespace tolvane::core
