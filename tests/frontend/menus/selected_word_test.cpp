/*
 * Runs TLSelectedWord against a fake text client and checks when it returns the selected text and
 * when it returns nothing. Each row sets the text, the selection, the marked range and, if wanted,
 * a selection that changes between two reads. Ranges are a start and a length in UTF-16 units.
 */
#include "frontend/menus/selected_word.h"

#include <gtest/gtest.h>

namespace tolvane::frontend {
namespace {

using platform::TextRange;

// A client whose selection may move while it is read.
class SelectionClient : public platform::TextClient {
 public:
  std::optional<platform::SurroundingText> surrounding;
  TextRange selection;
  TextRange marked;
  std::optional<TextRange> selectionAfterRead;  // what a second selectedRange reports

  void insertText(std::u16string_view, TextRange) override {}
  void setMarkedText(std::u16string_view, TextRange, TextRange) override {}
  TextRange markedRange() const override { return marked; }
  TextRange selectedRange() const override {
    // The first call reports selection and later calls the moved range, if one is set. The counter
    // is mutable because the interface makes this method const, and it is never reset, so each
    // case needs a client of its own.
    if (reads_++ > 0 && selectionAfterRead)
      return *selectionAfterRead;
    return selection;
  }
  std::u16string markedText() const override { return u""; }
  std::optional<platform::ScreenRect> caretRect() const override { return std::nullopt; }
  std::optional<platform::SurroundingText> surroundingText() const override { return surrounding; }
  bool deleteBackward(std::u16string_view) override { return false; }
  bool isSecure() const override { return false; }
  void publishInputMenu(const platform::InputMenu&) override {}
  std::uint64_t identifier() const override { return 1; }

 private:
  mutable int reads_ = 0;
};

// The text has six units, with the word at 2 and 3. SIZE_MAX - 1 plus 4 wraps round to 2, which
// would pass a plain check of the end against the length. The marked range that overflows wraps to
// 0 and would seem to end before the selection. A marked range starting at 4 only touches a
// selection that ends there, so the word is still taken.
TEST(SelectedWord, TakesOnlyAStableSelectionOutsideTheMarkedText) {
  const std::u16string text = u"前 栖桐 后";
  const std::u16string long4096(4096, u'字');
  const std::u16string long4097(4097, u'字');
  struct Case {
    const char* what;
    std::u16string text;
    TextRange selection;
    TextRange marked;
    std::optional<TextRange> moved;
    std::optional<std::u16string> word;
  } cases[] = {
      {"plain", text, {2, 2}, {}, {}, u"栖桐"},
      {"untrimmed", text, {1, 4}, {}, {}, u" 栖桐 "},
      {"blank", text, {1, 1}, {}, {}, std::nullopt},
      {"empty", text, {2, 0}, {}, {}, std::nullopt},
      {"not found", text, {platform::kTextNotFound, 2}, {}, {}, std::nullopt},
      {"overflow", text, {SIZE_MAX - 1, 4}, {}, {}, std::nullopt},
      {"beyond the text", text, {4, 4}, {}, {}, std::nullopt},
      {"4096 units", long4096, {0, 4096}, {}, {}, long4096},
      {"4097 units", long4097, {0, 4097}, {}, {}, std::nullopt},
      {"overlaps marked", text, {2, 2}, {3, 3}, {}, std::nullopt},
      {"touches marked", text, {2, 2}, {4, 2}, {}, u"栖桐"},
      {"empty marked", text, {2, 2}, {2, 0}, {}, u"栖桐"},
      {"marked overflows", text, {2, 2}, {SIZE_MAX - 1, 2}, {}, std::nullopt},
      {"moved while read", text, {2, 2}, {}, TextRange{2, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    SelectionClient client;
    // Both numbers stay 0 while the selections differ from row to row, so the expected words can
    // come only from selectedRange().
    client.surrounding = platform::SurroundingText{c.text, 0, 0};
    client.selection = c.selection;
    client.marked = c.marked;
    client.selectionAfterRead = c.moved;
    EXPECT_EQ(TLSelectedWord(client), c.word) << c.what;
  }
  SelectionClient silent;
  silent.selection = {0, 2};
  EXPECT_EQ(TLSelectedWord(silent), std::nullopt) << "no surrounding text";
}

}  // namespace
}  // namespace tolvane::frontend
