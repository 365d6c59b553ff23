#pragma once

// Reading a sentence lexicon back in the tests.

#include <string>
#include <string_view>
#include <vector>

#include "core/sentence/sentence_lexicon.h"

namespace tolvane::core::testing {

// The texts stored under a code, in order; empty when the code is no entry.
std::vector<std::u16string> TextsOf(const SentenceLexicon& lexicon, std::u16string_view code);

}  // namespace tolvane::core::testing
