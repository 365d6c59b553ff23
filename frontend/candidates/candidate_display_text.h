#pragma once

// The string functions every candidate view uses to turn a candidate into display text. Line
// breaks and tabs become the visible escapes "\n" and "\t" so that each candidate stays one line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// maskInputCode on both when neither is empty; otherwise the code unchanged.
std::u16string TLMaskedCode(std::u16string_view code, std::u16string_view mask);

// CR LF, a lone CR and a lone LF become backslash "n"; a TAB becomes backslash "t".
std::u16string TLCandidateDisplayText(std::u16string_view text);

// TLCandidateDisplayText of every note, in order.
std::vector<std::u16string> TLCandidateDisplayNotes(const std::vector<std::u16string>& notes);

// The candidate's title: its display text, followed (for every candidate but the first, when
// showIndex) by its label in superscript digits. Without labels (null) the label is index + 1;
// with labels, labels[index] or nothing when the index lies beyond them.
std::u16string TLCandidateTitle(std::u16string_view text, std::size_t index,
                                const std::vector<std::u16string>* labels, bool showIndex);

// The input-option changes a candidate-layout preset (1 to 5) stands for.
struct CandidateLayoutChanges {
  bool vertical = false;
  bool showCode = false;
  bool hideCandidates = false;
  bool operator==(const CandidateLayoutChanges&) const = default;
};
std::optional<CandidateLayoutChanges> TLCandidateLayoutChanges(long preset);

}  // namespace tolvane
