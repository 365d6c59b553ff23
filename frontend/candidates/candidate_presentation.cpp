/*
 * Turns a snapshot and a style into the text lines of the candidate window. presentCandidates
 * masks and escapes the typed code, puts it into the composition line, the code line or both, then
 * appends one line per candidate unless they are hidden. Label and annotation positions are
 * measured on the escaped text, so they index the finished lines directly.
 */
#include "frontend/candidates/candidate_presentation.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "core/table/text/text_primitives.h"
#include "frontend/candidates/candidate_display_text.h"

namespace tolvane {
namespace {

constexpr char16_t kSuperscriptDigits[] = u"⁰¹²³⁴⁵⁶⁷⁸⁹";
constexpr std::size_t kMaxWordLength = 2147483647;

// Line breaks and tabs as visible escapes, so each line stays one line.
std::u16string escape(std::u16string_view text) {
  return TLCandidateDisplayText(text);
}

// The mask element a code unit stands for: letters by alphabet position, ";" after "z".
std::size_t maskIndex(char16_t c) {
  if (c >= u'A' && c <= u'Z')
    c = static_cast<char16_t>(c - u'A' + u'a');
  else if (c == u'\u212A')  // Kelvin sign folds to "k"
    c = u'k';
  if (c >= u'a' && c <= u'z')
    return static_cast<std::size_t>(c - u'a');
  return c == u';' ? 26 : 0;
}

std::int32_t length32(const std::u16string& text) {
  return static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
}

// A plain annotation loses a leading "~" unless the style keeps it.
std::u16string_view applyTildeRule(std::u16string_view annotation, const CandidateStyle& style) {
  bool keep = !style.stripAnnotationTilde && style.keepAnnotationTilde;
  // Only one "~" goes: "~~ab" becomes "~ab".
  if (!keep && !annotation.empty() && annotation.front() == u'~')
    annotation.remove_prefix(1);
  return annotation;
}

void appendCandidateLine(CandidatePresentation& out, const Snapshot& snapshot,
                         const CandidateStyle& style, std::size_t index, bool showAnnotations) {
  const Candidate& candidate = snapshot.candidates[index];
  std::u16string line = escape(candidate.text);
  std::int32_t start = length32(line);
  // The first candidate has no label, so its range gets length 0; the second one, at index 1, gets
  // "²".
  if (index != 0 && style.showIndex) {
    line += snapshot.useLabels ? superscriptDigits(escape(candidate.label)) : ordinalLabel(index);
  }
  out.labelRanges.push_back({start, length32(line) - start});
  // Recorded even when the annotation is held back, so the three vectors keep one entry per line.
  out.annotationStarts.push_back(length32(line));
  if (showAnnotations || candidate.immediateAnnotation) {
    if (snapshot.bracketAnnotations) {
      if (!candidate.annotation.empty())
        line += u"〔" + escape(candidate.annotation) + u"〕";
    } else {
      line += escape(applyTildeRule(candidate.annotation, style));
    }
  }
  out.lines.push_back(std::move(line));
}

}  // namespace

std::u16string superscriptDigits(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'0' && c <= u'9')
      c = kSuperscriptDigits[c - u'0'];
  }
  return out;
}

std::u16string ordinalLabel(std::size_t index) {
  std::u16string out;
  // The decimal digits index the table directly: index 9 gives "10" and so "¹⁰".
  for (char c : std::to_string(index + 1))
    out.push_back(kSuperscriptDigits[c - '0']);
  return out;
}

std::vector<std::u16string> wordTextElements(std::u16string_view text) {
  if (text.size() > kMaxWordLength)
    throw std::length_error("Word too long");
  std::vector<std::uint64_t> starts = core::TextElementStarts(text);
  std::vector<std::u16string> elements;
  elements.reserve(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // An element ends where the next one starts, the last one at the end of the text.
    std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    elements.emplace_back(text.substr(starts[i], end - starts[i]));
  }
  return elements;
}

std::u16string maskInputCode(std::u16string_view code, std::u16string_view mask) {
  if (code.empty() || mask.empty())
    return std::u16string(code);
  std::vector<std::u16string> elements = wordTextElements(mask);
  // The remainder below needs at least one element.
  if (elements.empty())
    return std::u16string(code);
  std::u16string out;
  for (char16_t c : code) {
    // White space passes through unmasked. The element depends on the character, not on its
    // position: with three elements, "a" and "d" both take the first (3 % 3 = 0) and "z" the
    // second (25 % 3 = 1).
    if (core::IsDotNetWhiteSpace(c))
      out.push_back(c);
    else
      out += elements[maskIndex(c) % elements.size()];
  }
  return out;
}

std::u16string displayComposition(const Snapshot& snapshot, const CandidateStyle& style) {
  std::u16string_view source = snapshot.displayCode.empty() ? snapshot.raw : snapshot.displayCode;
  // Limited to the source length, as substr throws beyond it. With "abcd", a prefix of 2 and the
  // mask "*" the result is "ab**"; a prefix of 9 leaves everything readable.
  std::size_t n = static_cast<std::size_t>(
      std::min<std::uint64_t>(snapshot.displayPrefixLength, source.size()));
  return std::u16string(source.substr(0, n)) + maskInputCode(source.substr(n), style.codeMask);
}

CandidatePresentation presentCandidates(const Snapshot& snapshot, const CandidateStyle& style,
                                        bool showCandidates, bool showAnnotations) {
  CandidatePresentation out;
  out.candidatesHidden = style.hideCandidates || !showCandidates;
  // Masking comes before escaping; the other way round, the characters of an escape would be
  // masked too.
  std::u16string composition = escape(displayComposition(snapshot, style));
  if (style.layout == kCandidateLayoutCodeLine) {
    out.code = composition;
  } else {
    if (style.showComposition)
      out.composition = composition;
    // Tests the snapshot's own candidates, so hidden ones still count as present. When the
    // composition line is off, the code line takes over whatever codeWhenEmpty says.
    if (snapshot.candidates.empty() && (style.codeWhenEmpty || !style.showComposition))
      out.code = composition;
  }
  if (out.candidatesHidden)
    return out;
  for (std::size_t i = 0; i < snapshot.candidates.size(); ++i)
    appendCandidateLine(out, snapshot, style, i, showAnnotations);
  return out;
}

}  // namespace tolvane
