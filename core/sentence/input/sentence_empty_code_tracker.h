#pragma once

// The pending record of letters typed after a complete code: once the new letters can no longer
// continue the last word, the sentence of that code is proposed for commit.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/sentence/input/sentence_commit_tracker.h"

namespace tolvane::core {

// (code, committed text, text or none, flag) → whether a complete sentence candidate exists.
using SentenceCommitHook = std::function<bool(std::u16string_view, std::u16string_view,
                                              std::optional<std::u16string_view>, bool)>;
// Whether a code is a proper prefix of a sentence-lexicon code.
using SentenceProperPrefixTest = std::function<bool(std::u16string_view)>;
// Whether a code is itself a code of the sentence lexicon.
using SentenceCodeTest = std::function<bool(std::u16string_view)>;

class SentenceEmptyCodeTracker {
 public:
  struct Pending {
    std::u16string text;              // the candidate's sentence text when recorded
    std::u16string committedText;     // the composition's committed text then
    std::u16string code;              // the raw code then
    std::uint64_t lastWordStart = 0;  // where the candidate's last word begins
    bool onlyCandidate = false;       // it was the only candidate that qualified
  };

  // Called with the raw code after one more typed unit; may update or drop the record. When the
  // last word's code with the letters typed after it has become a complete code (`isCode`), the
  // typist chose that longer word: the record is dropped rather than the shorter word
  // committed. An empty `isCode` never drops.
  std::optional<SentenceCommitProposal> Append(const SentenceLatticeResult& result,
                                               const SentenceEarlyEvidence& evidence,
                                               const SentenceCommitContext& context,
                                               std::u16string_view raw, std::uint64_t minimumTail,
                                               const SentenceCommitHook& commitHook,
                                               const SentenceProperPrefixTest& properPrefix,
                                               const SentenceCodeTest& isCode = {});
  void Reset() { pending.reset(); }

  std::optional<Pending> pending;
};

}  // namespace tolvane::core
