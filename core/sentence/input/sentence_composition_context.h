#pragma once

// The code of one sentence composition and the part of it already committed to the document,
// with the operations that commit a prefix or finish the composition.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::core {

// A prefix the automatic commit offers: the sentence text from the start of the composition
// (committed text included) and the raw code units it covers.
struct SentenceCommitProposal {
  std::u16string text;
  std::uint64_t codeLength = 0;
  double confidence = 0;
};

struct SentenceCompositionContext {
  std::u16string raw;              // the whole raw code, committed prefixes included
  std::u16string committedText;    // text committed so far from this composition
  std::uint64_t lockedLength = 0;  // leading units of raw that committedText covers
  std::uint64_t commitLength = 0;  // code length at the latest prefix commit

  // raw from lockedLength on; std::out_of_range when the invariant is broken.
  std::u16string_view Unlocked() const;

  // Commits the proposal's new part and returns it. Throws std::invalid_argument "Sentence
  // commit does not extend the active prefix" unless the proposal lies beyond the locked part.
  std::u16string ApplyPrefix(const SentenceCommitProposal& proposal);

  // The candidate's text after the committed part, or the unlocked code when it does not
  // extend the committed text.
  std::u16string CandidateSuffix(std::u16string_view candidate) const;

  // Text to commit for the rest of the composition (the candidate's suffix, or the unlocked
  // code without a candidate) followed by `suffix`; empties the context.
  std::u16string Finish(std::optional<std::u16string_view> candidate, std::u16string_view suffix);

  // The unlocked code; empties the context.
  std::u16string FinishLiteral();

  void Clear();
};

}  // namespace tolvane::core
