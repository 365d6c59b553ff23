/*
 * Turns raw candidate text, notes and codes into what the views draw, and maps layout presets to
 * option values. Titles and notes go through the same escaping, so a line break inside a candidate
 * cannot split its row.
 */
#include "frontend/candidates/candidate_display_text.h"

#include "frontend/candidates/candidate_presentation.h"

namespace tolvane {

std::u16string TLMaskedCode(std::u16string_view code, std::u16string_view mask) {
  if (code.empty() || mask.empty())
    return std::u16string(code);
  return maskInputCode(code, mask);
}

std::u16string TLCandidateDisplayText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      // Skips the LF of a CR LF pair so that the pair gives one escape: "a", CR, LF, "b" becomes
      // a\nb with a single visible \n.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
        ++i;
      out += u"\\n";
    } else if (c == u'\t') {
      out += u"\\t";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::vector<std::u16string> TLCandidateDisplayNotes(const std::vector<std::u16string>& notes) {
  std::vector<std::u16string> out;
  out.reserve(notes.size());
  for (const std::u16string& note : notes)
    out.push_back(TLCandidateDisplayText(note));
  return out;
}

std::u16string TLCandidateTitle(std::u16string_view text, std::size_t index,
                                const std::vector<std::u16string>* labels, bool showIndex) {
  std::u16string title = TLCandidateDisplayText(text);
  // The first candidate stays unlabelled even when the caller supplies labels.
  if (index == 0 || !showIndex)
    return title;
  if (labels == nullptr)
    return title + ordinalLabel(index);
  // Labels are escaped before the superscript conversion, and an index past their end leaves the
  // title bare.
  if (index < labels->size())
    title += superscriptDigits(TLCandidateDisplayText((*labels)[index]));
  return title;
}

std::optional<CandidateLayoutChanges> TLCandidateLayoutChanges(long preset) {
  switch (preset) {
    case 1:
      return CandidateLayoutChanges{.vertical = false, .showCode = true, .hideCandidates = false};
    case 2:
      return CandidateLayoutChanges{.vertical = true, .showCode = true, .hideCandidates = false};
    case 3:
      return CandidateLayoutChanges{.vertical = false, .showCode = false, .hideCandidates = false};
    case 4:
      return CandidateLayoutChanges{.vertical = true, .showCode = false, .hideCandidates = false};
    case 5:
      return CandidateLayoutChanges{.vertical = false, .showCode = true, .hideCandidates = true};
    // An unknown preset yields nothing, which callers can tell apart from a preset that turns
    // options off.
    default:
      return std::nullopt;
  }
}

}  // namespace tolvane
