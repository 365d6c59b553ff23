/*
 * Flattens a lexicon lookup to plain texts, so tests can compare a code's candidates without ranks
 * or flags.
 */
#include "sentence_lexicon_fixture.h"

namespace tolvane::core::testing {

std::vector<std::u16string> TextsOf(const SentenceLexicon& lexicon, std::u16string_view code) {
  std::vector<std::u16string> texts;
  if (const auto list = lexicon.Find(code)) {
    for (const auto& candidate : *list)
      texts.push_back(candidate.text);
  }
  return texts;
}

}  // namespace tolvane::core::testing
