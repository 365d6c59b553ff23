/*
 * Finds where the text caret stands in a client document by asking a scripted client, and compares
 * the resulting rectangle. The answers are tried from best to worst: an empty range at the caret,
 * the character before it, then the line rectangle from the attributes, measured along the preedit
 * where possible. A second function corrects a caret that the client reports one line off. Marked
 * ranges count from the document start, while caret offsets and attribute indexes count from the
 * start of the preedit.
 */
#include "frontend/candidates/candidate_document_caret.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace tolvane {
namespace {

// The tables fill this by position, so the order of the fields matters.
struct Answers {
  std::optional<TextRange> marked;
  // Pairs the range asked for with the rectangle and the range the client claims to have measured;
  // the two ranges may differ.
  std::vector<std::pair<TextRange, CharacterRect>> rects;
  std::vector<std::pair<std::uint64_t, CharacterAttributes>> attributes;
  bool throws = false;
};

// Answers a question only on an exact match and returns nothing otherwise, so a case lists just
// the answers its client is able to give.
class FakeClient : public CandidateCaretClient {
 public:
  explicit FakeClient(Answers answers) : answers_(std::move(answers)) {}

  std::optional<TextRange> markedRange() override { return answers_.marked; }
  std::optional<CharacterRect> firstRectForRange(const TextRange& range) override {
    // Only the rectangle query throws; the marked range and the attributes still answer, which
    // lets the caret fall back to the line.
    if (answers_.throws)
      throw std::runtime_error("client failed");
    for (const auto& [asked, answer] : answers_.rects) {
      if (asked == range)
        return answer;
    }
    return std::nullopt;
  }
  std::optional<CharacterAttributes> attributesAt(std::uint64_t index) override {
    for (const auto& [asked, answer] : answers_.attributes) {
      if (asked == index)
        return answer;
    }
    return std::nullopt;
  }

 private:
  Answers answers_;
};

CharacterAttributes lineAt(PointRect rect, std::optional<bool> horizontal = std::nullopt,
                           bool measurable = false) {
  CharacterAttributes a{rect, horizontal, {}};
  // Without this the measuring function stays empty, as for a client that cannot measure. With it,
  // offset 3 lies 21 points along the line.
  if (measurable)
    a.measure = [](std::u16string_view, std::size_t index) { return 7.0 * index; };
  return a;
}

// The marked text covers 10 to 13 in the document, so caret 2 in the preedit is asked for as {12,
// 0}.
const TextRange kMarked{10, 3};
const PointRect kLine{30, 100, 0, 18};
// A line without height is passed over in favour of an earlier index, but at index 0 it is
// returned as it is.
const PointRect kFlat{30, 100, 0, 0};

struct CaretCase {
  const char* name;
  std::u16string preedit;
  // May lie past the end of the preedit: caret 9 in "abc" is treated as 3.
  std::uint64_t caret;
  Answers answers;
  PointRect expected;
};
// Where the empty range is refused, the right edge of the character before is used: 40 + 8 = 48,
// with width 0. Where the line is measured from index 0, three characters add 3 * 7 = 21 to x =
// 20, giving 41. A line break or an unknown orientation rules out measuring, so x stays 20.
const CaretCase kCaretCases[] = {
    {"empty range at the caret",
     u"abc",
     2,
     {kMarked, {{{12, 0}, {{50, 100, 0, 18}, {12, 0}}}}, {}, false},
     {50, 100, 0, 18}},
    {"a moved actual range falls to the character before",
     u"abc",
     2,
     {kMarked,
      {{{12, 0}, {{50, 100, 0, 18}, {12, 1}}}, {{11, 1}, {{40, 100, 8, 18}, {11, 1}}}},
      {},
      false},
     {48, 100, 0, 18}},
    {"a caret 2 points wide is no caret",
     u"abc",
     2,
     {kMarked,
      {{{12, 0}, {{50, 100, 2, 18}, {12, 0}}}, {{11, 1}, {{40, 100, 8, 18}, {11, 1}}}},
      {},
      false},
     {48, 100, 0, 18}},
    {"a caret inside a cluster uses the line",
     u"e\u0301x",
     1,
     {TextRange{10, 3}, {{{10, 1}, {{40, 100, 8, 18}, {10, 1}}}}, {{1, lineAt(kLine)}}, false},
     kLine},
    {"an empty marked range uses the line",
     u"abc",
     2,
     {TextRange{10, 0}, {{{12, 0}, {{50, 100, 0, 18}, {12, 0}}}}, {{2, lineAt(kLine)}}, false},
     kLine},
    {"a caret beyond the marked range uses the line",
     u"abcd",
     4,
     {kMarked,
      {{{14, 0}, {{50, 100, 0, 18}, {14, 0}}}},
      {{3, lineAt(kLine)}, {4, lineAt(kLine)}},
      false},
     kLine},
    {"a throwing client uses the line",
     u"abc",
     2,
     {kMarked, {}, {{2, lineAt(kLine)}}, true},
     kLine},
    {"the line start measured along the preedit",
     u"abc",
     9,
     {std::nullopt, {}, {{3, lineAt(kFlat)}, {0, lineAt({20, 100, 0, 18}, true, true)}}, false},
     {41, 100, 0, 18}},
    {"no measuring across a line break",
     u"a\nc",
     3,
     {std::nullopt, {}, {{0, lineAt({20, 100, 0, 18}, true, true)}}, false},
     {20, 100, 0, 18}},
    {"no measuring without the orientation",
     u"abc",
     3,
     {std::nullopt, {}, {{0, lineAt({20, 100, 0, 18}, std::nullopt, true)}}, false},
     {20, 100, 0, 18}},
    {"at index 0 the line is all there is",
     u"abc",
     0,
     {std::nullopt, {}, {{0, lineAt(kFlat)}}, false},
     kFlat},
    {"nothing at all", u"", 0, {}, {}},
};

TEST(CandidateDocumentCaret, UsesTheBestAnswerTheClientGives) {
  for (const CaretCase& c : kCaretCases) {
    FakeClient client(c.answers);
    EXPECT_EQ(TLCandidateDocumentCaret(client, c.preedit, c.caret), c.expected) << c.name;
  }
}

// The first marked character at y = 84 and the line at y = 102 differ by 18, exactly the line
// height, so the caret moves by the same amount from 82 to 100. An unknown orientation still
// allows the move. Vertical text, a difference of 0 or a first character at another x leaves the
// caret alone.
TEST(CandidateDocumentCaret, MovesACaretReportedOneLineOff) {
  const TextRange marked{10, 3};
  const PointRect caret{50, 82, 0, 18};
  // The first marked character sits exactly one line above the line rectangle.
  auto answers = [&](std::optional<bool> horizontal, PointRect first) {
    return Answers{
        marked, {{{10, 1}, {first, {10, 1}}}}, {{0, lineAt({10, 102, 0, 18}, horizontal)}}, false};
  };
  struct Case {
    const char* name;
    Answers answers;
    PointRect expected;
  } cases[] = {
      {"one line off", answers(std::nullopt, {10, 84, 8, 18}), {50, 100, 0, 18}},
      {"vertical text is left alone", answers(false, {10, 84, 8, 18}), caret},
      {"same line", answers(true, {10, 102, 8, 18}), caret},
      {"another column", answers(true, {20, 84, 8, 18}), caret},
  };
  for (Case& c : cases) {
    FakeClient client(c.answers);
    EXPECT_EQ(TLCandidateAlignDocumentLine(client, caret, marked, u"abc"), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tolvane
