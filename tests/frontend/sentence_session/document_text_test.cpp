/*
 * Checks how the element before a position and the exact text of a range are read from a document
 * that reports a chosen text or none. Positions and lengths count UTF-16 units, so one visible
 * character may take several.
 */
#include "frontend/sentence_session/document_text.h"

#include <gtest/gtest.h>

#include "tests/frontend/session/session_fixture.h"

namespace tolvane::frontend::testing {
namespace {

// A document whose whole text the application reports, or none at all.
class ReportedText : public FakeTextClient {
 public:
  explicit ReportedText(std::optional<std::u16string> text) : text_(std::move(text)) {}
  std::optional<platform::SurroundingText> surroundingText() const override {
    if (!text_)
      return std::nullopt;
    return platform::SurroundingText{*text_, text_->size(), text_->size()};
  }

 private:
  std::optional<std::u16string> text_;
};

constexpr platform::TextRange kNone{};

TEST(DocumentTextTest, PreviousGraphemeIsOneWholeTextElement) {
  // Four emoji of two units and three joiners of one make 4 × 2 + 3 = 11. After a leading x the
  // element covers units 1 to 11 and ends at position 12.
  const std::u16string family = u"👨\u200D👩\u200D👧\u200D👦";  // 11 units
  const struct {
    const char* name;
    std::optional<std::u16string> text;
    std::size_t position;
    platform::TextRange expected;
  } cases[] = {
      {"letter", u"abc", 3, {2, 1}},
      {"inside the text", u"abc", 2, {1, 1}},
      {"start of the document", u"abc", 0, kNone},
      {"past the reported text", u"abc", 5, kNone},
      {"nothing reported", std::nullopt, 3, kNone},
      {"surrogate pair", u"a😀", 3, {1, 2}},
      {"combining mark", u"xe\u0301", 3, {1, 2}},
      {"joined emoji longer than a chunk", u"x" + family, 12, {1, 11}},
      {"joined emoji from the start of the document", family, 11, {0, 11}},
      {"two flags", u"🇨🇳🇯🇵", 8, {4, 4}},
      {"three flags", u"🇨🇳🇯🇵🇺🇸", 12, {8, 4}},
      {"an odd regional indicator pairs from the left", u"a🇨🇳🇯", 7, {5, 2}},
  };
  for (const auto& test : cases) {
    // In the last case a is unit 0 and the flag takes units 1 to 4, which leaves a lone indicator
    // at {5, 2}. Pairing from the right would give {3, 4}.
    const ReportedText client(test.text);
    EXPECT_EQ(TLPreviousGrapheme(client, test.position), test.expected) << test.name;
  }
}

TEST(DocumentTextTest, ExactTextOnlyForARangeInsideTheReportedText) {
  const ReportedText client(u"hello");
  EXPECT_EQ(TLExactDocumentText(client, {1, 3}), u"ell");
  EXPECT_EQ(TLExactDocumentText(client, {5, 0}), u"");
  // This range would end at 6 in a text of 5 units, so nothing is returned instead of a shortened
  // "lo".
  EXPECT_EQ(TLExactDocumentText(client, {3, 3}), std::nullopt);
  EXPECT_EQ(TLExactDocumentText(client, {platform::kTextNotFound, 1}), std::nullopt);
  EXPECT_EQ(TLExactDocumentText(ReportedText(std::nullopt), {0, 1}), std::nullopt);
}

}  // namespace
}  // namespace tolvane::frontend::testing
