/*
 * Checks how a snapshot and a style turn into the text of the candidate window. Input codes are
 * masked element by element, line breaks and tabs are escaped, and each candidate line is put
 * together from text, superscript label and annotation. Label ranges and annotation starts are
 * offsets into the finished line, so they shift with whatever the escaping and the label add. The
 * helpers that give titles, notes and layout presets are checked on their own.
 */
#include "frontend/candidates/candidate_presentation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/candidates/candidate_display_text.h"

namespace tolvane {
namespace {

// A character's number modulo the count of mask elements picks its replacement: with two elements,
// z is 25 and takes the second, while ; is 26 and wraps to the first. K is 10 and takes the
// eleventh of twelve; the Kelvin sign folds to the same letter. White space, the ideographic space
// included, passes through, and an empty mask leaves the code readable.
TEST(MaskInputCode, MapsLettersCyclicallyAndKeepsWhiteSpace) {
  struct Case {
    std::u16string code, mask, expected;
  } cases[] = {
      {u"ab;z9", u"●", u"●●●●●"},
      {u"ab;z9", u"甲乙", u"甲乙甲乙甲"},                        // a b ; (26) z (25) 9 (0)
      {u"AbK\u212A", u"甲乙丙丁戊己庚辛壬癸子丑", u"甲乙子子"},  // upper case and Kelvin fold
      {u"ab c\td", u"●", u"●● ●\t●"},
      {u"a\u3000b", u"●", u"●\u3000●"},
      {u"ab", u"", u"ab"},
      {u"", u"●", u""},
      // A flag and an emoji with a skin tone are one element each, not two code points.
      {u"ab", u"🇨🇳👍🏽", u"🇨🇳👍🏽"},
      {u"b", u"👍🏽", u"👍🏽"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(maskInputCode(c.code, c.mask), c.expected)
        << std::string(c.code.begin(), c.code.end());
  }
}

// Splitting by code point would tear these apart: a line break pair, a flag made of two regional
// indicators, a letter with its combining accent, and a family joined by zero-width joiners each
// stay whole.
TEST(WordTextElements, SplitsExtendedClusters) {
  EXPECT_TRUE(wordTextElements(u"").empty());
  EXPECT_EQ(wordTextElements(u"a\r\nb"), (std::vector<std::u16string>{u"a", u"\r\n", u"b"}));
  EXPECT_EQ(wordTextElements(u"🇨🇳🇯🇵x"), (std::vector<std::u16string>{u"🇨🇳", u"🇯🇵", u"x"}));
  EXPECT_EQ(wordTextElements(u"e\u0301👨‍👩‍👧"),
            (std::vector<std::u16string>{u"e\u0301", u"👨‍👩‍👧"}));
}

// The display code is used when there is one, otherwise the raw input. The prefix stays in clear,
// so 2 leaves "ni" and masks three letters; a prefix of 99 is longer than the text and leaves
// nothing to mask.
TEST(DisplayComposition, MasksOnlyAfterThePrefix) {
  struct Case {
    std::u16string raw, displayCode;
    std::uint64_t prefix;
    std::u16string expected;
  } cases[] = {
      {u"xx", u"nihao", 2, u"ni●●●"},
      {u"xx", u"nihao", 99, u"nihao"},
      {u"abc", u"", 0, u"●●●"},
      {u"abc", u"", 1, u"a●●"},
  };
  CandidateStyle style;
  style.codeMask = u"●";
  for (const Case& c : cases) {
    Snapshot s;
    s.raw = c.raw;
    s.displayCode = c.displayCode;
    s.displayPrefixLength = c.prefix;
    EXPECT_EQ(displayComposition(s, style), c.expected);
  }
}

Snapshot snapshotOf(std::vector<Candidate> candidates) {
  Snapshot s;
  s.kind = kSnapshotKindTable;
  s.raw = u"ab";
  s.candidates = std::move(candidates);
  return s;
}

struct SecondLineCase {
  const char* name;
  Candidate candidate;
  bool useLabels, bracket, showAnnotations;
  CandidateStyle style;
  std::u16string expectedSecondLine;
  std::int32_t expectedAnnotationStart;
};
// The tested candidate stands second because the first gets no label. Annotation starts count
// UTF-16 units after escaping: 上, backslash, n, 下 and ² put the start at 5, the end of the line
// when no annotation follows. The tilde is stripped by default only outside brackets.
const SecondLineCase kSecondLineCases[] = {
    {"crlf is one escape", {u"上\r\n下", u"", u"", false}, false, false, true, {}, u"上\\n下²", 5},
    {"lone cr, lf and tab",
     {u"a\rb\nc\td", u"", u"", false},
     false,
     false,
     true,
     {},
     u"a\\nb\\nc\\td²",
     11},
    {"own label in superscript", {u"字", u"", u"x3", false}, true, false, true, {}, u"字x³", 3},
    {"tilde stripped by default", {u"的", u"~de", u"", false}, false, false, true, {}, u"的²de", 2},
    {"tilde kept when asked",
     {u"的", u"~de", u"", false},
     false,
     false,
     true,
     [] {
       CandidateStyle s;
       s.stripAnnotationTilde = false;
       return s;
     }(),
     u"的²~de",
     2},
    {"tilde kept inside brackets",
     {u"的", u"~de", u"", false},
     false,
     true,
     true,
     {},
     u"的²〔~de〕",
     2},
    {"empty bracketed annotation adds nothing",
     {u"的", u"", u"", false},
     false,
     true,
     true,
     {},
     u"的²",
     2},
    {"annotations held back", {u"的", u"de", u"", false}, false, false, false, {}, u"的²", 2},
    {"immediate annotation shows anyway",
     {u"的", u"de", u"", true},
     false,
     false,
     false,
     {},
     u"的²de",
     2},
    {"no index",
     {u"的", u"de", u"", false},
     false,
     false,
     true,
     [] {
       CandidateStyle s;
       s.showIndex = false;
       return s;
     }(),
     u"的de",
     1},
};

TEST(PresentCandidates, BuildsLinesLabelsAndAnnotations) {
  // Eleven candidates are enough to reach a label of two digits.
  std::vector<Candidate> eleven(11, Candidate{u"字", u"", u"", false});
  CandidatePresentation p = presentCandidates(snapshotOf(eleven), CandidateStyle{}, true, true);
  ASSERT_EQ(p.lines.size(), 11u);
  EXPECT_EQ(p.lines[0], u"字");  // the first candidate never carries a label
  EXPECT_EQ(p.lines[1], u"字²");
  EXPECT_EQ(p.lines[10], u"字¹¹");
  EXPECT_EQ(p.labelRanges[0], (LabelRange{1, 0}));
  // A range is start and length: the label begins after the one-unit text and is two units long,
  // so the annotation starts at 1 + 2 = 3.
  EXPECT_EQ(p.labelRanges[10], (LabelRange{1, 2}));
  EXPECT_EQ(p.annotationStarts[10], 3);
  for (const SecondLineCase& c : kSecondLineCases) {
    Snapshot s = snapshotOf({{u"首", u"", u"", false}, c.candidate});
    s.useLabels = c.useLabels;
    s.bracketAnnotations = c.bracket;
    CandidatePresentation q = presentCandidates(s, c.style, true, c.showAnnotations);
    ASSERT_EQ(q.lines.size(), 2u) << c.name;
    EXPECT_EQ(q.lines[1], c.expectedSecondLine) << c.name;
    EXPECT_EQ(q.annotationStarts[1], c.expectedAnnotationStart) << c.name;
  }
}

TEST(PresentCandidates, FillsCompositionAndCodeLines) {
  auto style = [](std::int32_t layout, bool showComposition, bool codeWhenEmpty, bool hide) {
    CandidateStyle s;
    s.layout = layout;
    s.showComposition = showComposition;
    s.codeWhenEmpty = codeWhenEmpty;
    s.hideCandidates = hide;
    return s;
  };
  // The code line is filled when there are no candidates and codeWhenEmpty is on, when the
  // composition is off, or in layout 7. Candidates that exist but are held back do not count as
  // none: their rows keep the code empty and report hidden, while rows without candidates report
  // hidden as false.
  struct Case {
    const char* name;
    CandidateStyle style;
    bool withCandidates, showCandidates;
    std::u16string composition, code;
    std::size_t lines;
    bool hidden;
  } cases[] = {
      {"default with candidates", style(6, true, true, false), true, true, u"a\\tb", u"", 1, false},
      {"no candidates: code too", style(6, true, true, false), false, true, u"a\\tb", u"a\\tb", 0,
       false},
      {"no candidates, codeWhenEmpty off", style(6, true, false, false), false, true, u"a\\tb", u"",
       0, false},
      {"composition off fills the code", style(6, false, false, false), false, true, u"", u"a\\tb",
       0, false},
      {"layout 7: code line only", style(7, true, true, false), true, true, u"", u"a\\tb", 1,
       false},
      {"hideCandidates", style(6, true, true, true), true, true, u"a\\tb", u"", 0, true},
      {"not yet revealed", style(6, true, true, false), true, false, u"a\\tb", u"", 0, true},
  };
  for (const Case& c : cases) {
    Snapshot s = snapshotOf({});
    s.raw = u"a\tb";
    if (c.withCandidates)
      s.candidates.push_back({u"甲", u"", u"", false});
    CandidatePresentation p = presentCandidates(s, c.style, c.showCandidates, true);
    EXPECT_EQ(p.composition, c.composition) << c.name;
    EXPECT_EQ(p.code, c.code) << c.name;
    EXPECT_EQ(p.lines.size(), c.lines) << c.name;
    EXPECT_EQ(p.candidatesHidden, c.hidden) << c.name;
    // Label ranges run parallel to the lines, so both must be empty together.
    EXPECT_EQ(p.labelRanges.size(), c.lines) << c.name;
  }
}

// The index counts from 0, so index 2 is labelled ³ and 9 is labelled ¹⁰. Once a label list is
// given it replaces the numbers: index 2 is past the end of two labels and gets none. Breaks in a
// label are escaped and its digits raised, so x, break, 1 becomes x\n¹.
TEST(CandidateTitle, LabelsEveryCandidateButTheFirst) {
  std::vector<std::u16string> two{u"a", u"b"};
  std::vector<std::u16string> withBreak{u"", u"x\r\n1"};
  struct Case {
    std::size_t index;
    const std::vector<std::u16string>* labels;
    bool showIndex;
    std::u16string expected;
  } cases[] = {
      {0, nullptr, true, u"字"},   {2, nullptr, true, u"字³"}, {2, &two, true, u"字"},
      {1, &two, true, u"字b"},     {2, nullptr, false, u"字"}, {1, &withBreak, true, u"字x\\n¹"},
      {9, nullptr, true, u"字¹⁰"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TLCandidateTitle(u"字", c.index, c.labels, c.showIndex), c.expected) << c.index;
}

TEST(CandidateDisplayText, EscapesBreaksAndMasksCodes) {
  EXPECT_EQ(TLCandidateDisplayText(u"a\r\n\r\nb\n\rc\td"), u"a\\n\\nb\\n\\nc\\td");
  // An empty note is kept, so that notes stay at the index of their candidate.
  EXPECT_EQ(TLCandidateDisplayNotes({u"x\ty", u""}), (std::vector<std::u16string>{u"x\\ty", u""}));
  EXPECT_EQ(TLMaskedCode(u"ab", u"●"), u"●●");
  EXPECT_EQ(TLMaskedCode(u"ab", u""), u"ab");
}

// Presets outside 1 to 5, negative ones included, give no value rather than a set of false flags.
TEST(CandidateLayoutChanges, CoversTheFivePresets) {
  struct Case {
    long preset;
    std::optional<CandidateLayoutChanges> expected;
  } cases[] = {
      {0, std::nullopt},
      {1, CandidateLayoutChanges{false, true, false}},
      {2, CandidateLayoutChanges{true, true, false}},
      {3, CandidateLayoutChanges{false, false, false}},
      {4, CandidateLayoutChanges{true, false, false}},
      {5, CandidateLayoutChanges{false, true, true}},
      {6, std::nullopt},
      {-1, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TLCandidateLayoutChanges(c.preset), c.expected) << c.preset;
}

}  // namespace
}  // namespace tolvane
