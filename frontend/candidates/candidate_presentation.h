#pragma once

// The text model of the candidate window: what it shows at one moment (`Snapshot`), the display
// options that shape it (`CandidateStyle`) and the lines it is made of (`CandidatePresentation`).
// Pure functions of their arguments. Lengths and offsets count UTF-16 units.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

struct Candidate {
  std::u16string text;
  std::u16string annotation;  // may be empty
  std::u16string label;       // its own index label, used when the snapshot's useLabels is set
  bool immediateAnnotation = false;  // shown even while annotations are held back
};

// Where the candidates come from.
inline constexpr std::int32_t kSnapshotKindUnset = 1;
inline constexpr std::int32_t kSnapshotKindTable = 2;
inline constexpr std::int32_t kSnapshotKindReverseLookup = 4;
inline constexpr std::int32_t kSnapshotKindSentence = 5;

struct Snapshot {
  bool useLabels = false;           // labels from each candidate, else the numbers 2, 3, …
  bool bracketAnnotations = false;  // "〔annotation〕", else appended plain
  std::int32_t kind = kSnapshotKindUnset;
  std::u16string raw;  // the typed code
  std::vector<Candidate> candidates;
  std::u16string displayCode;             // replaces raw when not empty
  std::uint64_t displayPrefixLength = 0;  // leading units of the code never masked
};

// Layout value that puts the composition into the code line only.
inline constexpr std::int32_t kCandidateLayoutCodeLine = 7;

struct CandidateStyle {
  std::int32_t layout = 6;
  bool codeWhenEmpty = true;  // without candidates the composition also fills the code line
  bool showIndex = true;
  bool showComposition = true;
  bool hideCandidates = false;
  std::u16string codeMask;  // empty: no masking
  // A plain annotation keeps a leading "~" only when strip is false and keep is true.
  bool stripAnnotationTilde = true;
  bool keepAnnotationTilde = true;
  std::uint32_t candidateDelayMs = 0;
  std::uint32_t annotationDelayMs = 0;
  bool animate = true;
  std::uint32_t animationMs = 85;  // duration of one window move
};

struct LabelRange {
  std::int32_t start = 0;
  std::int32_t length = 0;
  bool operator==(const LabelRange&) const = default;
};

struct CandidatePresentation {
  std::u16string composition;         // the composition line, or empty
  std::u16string code;                // the code line, or empty
  std::vector<std::u16string> lines;  // per shown candidate: text, index label, annotation
  bool candidatesHidden = false;
  std::vector<std::int32_t> annotationStarts;  // per line; the line length without annotation
  std::vector<LabelRange> labelRanges;         // per line; length 0 without a label
};

CandidatePresentation presentCandidates(const Snapshot& snapshot, const CandidateStyle& style,
                                        bool showCandidates, bool showAnnotations);

// The display code (or raw) with everything after displayPrefixLength masked by codeMask.
std::u16string displayComposition(const Snapshot& snapshot, const CandidateStyle& style);

// Replaces every non-space unit of the code by a mask element: the first element stands for
// "a", the second for "b" and so on cyclically (";" is index 26, other characters index 0).
std::u16string maskInputCode(std::u16string_view code, std::u16string_view mask);

// The extended grapheme clusters of the text, in order. Throws std::length_error "Word too long"
// for a text longer than 2147483647 units.
std::vector<std::u16string> wordTextElements(std::u16string_view text);

// Digits "0" to "9" replaced by their superscript forms; everything else unchanged.
std::u16string superscriptDigits(std::u16string_view text);

// The numbered label of the candidate at `index`: index + 1 in superscript digits.
std::u16string ordinalLabel(std::size_t index);

}  // namespace tolvane
