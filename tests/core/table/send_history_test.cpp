#include "core/table/output/send_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/table/output/chinese_punctuation.h"
#include "core/table/output/pass_through_text.h"

namespace tolvane::core {
namespace {

TEST(SendHistoryTest, AppendSplitsIntoClusters) {
  SendHistory history;
  history.Append(u"你e\u0301👍🏽");
  EXPECT_EQ(history.entries, (std::vector<std::u16string>{u"你", u"e\u0301", u"👍🏽"}));
}

TEST(SendHistoryTest, LastWordAndVisibleCount) {
  SendHistory history;
  history.Append(u"你好吗？");
  EXPECT_EQ(history.LastWord(3), u"好吗？");
  EXPECT_EQ(history.LastWord(9), u"你好吗？");
  EXPECT_EQ(history.LastWord(0), u"");
  EXPECT_EQ(history.LastWord(-1), u"");
  EXPECT_EQ(history.VisibleCount(), 4u);

  history.Append(u"abcdefghijklmnopqrstu");  // 25 entries in all
  EXPECT_EQ(history.VisibleCount(), 20u);
  EXPECT_EQ(history.LastWord(25), u"bcdefghijklmnopqrstu");
}

TEST(SendHistoryTest, PassThroughRecordsWhatTheKeyTypes) {
  struct Case {
    std::int32_t key;
    bool shift, control, alt, win, capsLock;
    std::u16string_view recorded;
  };
  const Case cases[] = {
      {65, true, false, false, false, false, u"A"},
      {65, true, false, false, false, true, u"a"},
      {65, false, false, false, false, true, u"A"},
      {65, false, false, false, false, false, u"a"},
      {65, false, true, false, false, false, u""},
      {65, false, false, true, false, false, u""},
      {65, false, false, false, true, false, u""},
      {50, true, false, false, false, false, u"@"},
      {48, false, false, false, false, false, u"0"},
      {105, false, false, false, false, false, u"9"},
      {32, false, false, false, false, false, u" "},
      {222, true, false, false, false, false, u"\""},
      {220, false, false, false, false, false, u"\\"},
      {192, true, false, false, false, false, u"~"},
      {112, false, false, false, false, false, u""},
      {13, false, false, false, false, false, u""},
  };
  for (const Case& c : cases) {
    SendHistory history;
    history.AppendPassThrough(c.key, c.shift, c.control, c.alt, c.win, c.capsLock);
    EXPECT_EQ(history.LastWord(5), c.recorded) << "key " << c.key;
  }
}

// Quotation marks as a user types them: each emitted mark is committed into the history.
TEST(SendHistoryTest, QuotationMarksPair) {
  struct Case {
    const char* name;
    std::u16string_view script;  // "Q" double mark, "q" single mark, "<" Backspace, else text
    std::u16string_view expected;
  };
  const Case cases[] = {
      {"alternate", u"QQQ", u"“”“"},
      {"single alternate", u"qq", u"‘’"},
      {"kinds are independent", u"QqQq", u"“‘”’"},
      {"colon opens", u"说：Q", u"说：“"},
      {"colon opens even when open", u"Q说：Q", u"“说：“"},
      {"ascii colon opens", u"a:Q", u"a:“"},
      {"deleted opening gives closing", u"Q<Q", u"”"},
      {"deleted closing gives opening", u"QQ<Q", u"““"},
      {"pairing goes on after a deletion", u"Q<QQ", u"”“"},
      {"other deletion keeps alternation", u"Qa<Q", u"“”"},
      {"deletion after colon rule", u"说：Q<Q", u"说：”"},
  };
  for (const Case& c : cases) {
    SendHistory history;
    for (const char16_t step : c.script) {
      if (step == u'Q' || step == u'q') {
        history.Append(history.EmitQuote(step == u'Q'));
      } else if (step == u'<') {
        history.Backspace();
      } else {
        history.Append(std::u16string(1, step));
      }
    }
    EXPECT_EQ(history.LastWord(20), c.expected) << c.name;
  }
}

TEST(SendHistoryTest, BackspaceOnEmptyHistoryDoesNothing) {
  SendHistory history;
  history.Backspace();
  EXPECT_TRUE(history.entries.empty());
  EXPECT_EQ(history.EmitQuote(true), u"“");
}

TEST(ChinesePunctuationTest, PlainKeys) {
  struct Case {
    std::int32_t key;
    bool english, slashIsDunhao;
    std::optional<std::u16string> expected;
  };
  const Case cases[] = {
      {186, false, true, u"；"},        {186, true, true, u";"},
      {187, false, true, u"="},         {188, false, true, u"，"},
      {188, true, true, u","},          {189, false, true, u"-"},
      {190, false, true, u"。"},        {190, true, true, u"."},
      {191, false, true, u"、"},        {191, false, false, u"/"},
      {191, true, true, u"/"},          {192, false, true, u"·"},
      {192, true, true, u"`"},          {219, false, true, u"【"},
      {220, false, true, u"、"},        {220, true, true, u"\\"},
      {221, false, true, u"】"},        {221, true, true, u"]"},
      {222, false, true, std::nullopt}, {65, false, true, std::nullopt},
      {49, false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    OutputState state;
    EXPECT_EQ(ResolveChineseSymbol(c.key, c.english, c.slashIsDunhao, state), c.expected)
        << "key " << c.key;
  }
}

TEST(ChinesePunctuationTest, FullStopReadsAndClearsDigitState) {
  OutputState state;
  state.endsWithDigit = true;
  EXPECT_EQ(ResolveChineseSymbol(190, false, true, state), u".");
  EXPECT_FALSE(state.endsWithDigit);
  EXPECT_EQ(ResolveChineseSymbol(190, false, true, state), u"。");

  state.endsWithDigit = true;
  EXPECT_EQ(ResolveChineseSymbol(190, true, true, state), u".");
  EXPECT_FALSE(state.endsWithDigit);

  state.endsWithDigit = true;
  EXPECT_EQ(ResolveChineseSymbol(188, false, true, state), u"，");
  EXPECT_TRUE(state.endsWithDigit);
}

TEST(ChinesePunctuationTest, ShiftedKeys) {
  struct Case {
    std::int32_t key;
    std::optional<std::u16string> chinese, english;
  };
  const Case cases[] = {
      {48, u"）", u")"},
      {49, u"！", u"!"},
      {50, u"@", u"@"},
      {52, u"￥", u"$"},
      {54, u"……", u"^"},
      {57, u"（", u"("},
      {187, u"+", u"+"},
      {188, u"《", u"<"},
      {189, u"——", u"_"},
      {190, u"》", u">"},
      {191, u"？", u"?"},
      {186, u"：", u":"},
      {192, u"~", u"~"},
      {219, u"{", u"{"},
      {220, u"|", u"|"},
      {221, u"}", u"}"},
      {222, std::nullopt, std::nullopt},
      {65, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveShiftChineseSymbol(c.key, false), c.chinese) << "key " << c.key;
    EXPECT_EQ(ResolveShiftChineseSymbol(c.key, true), c.english) << "key " << c.key;
  }
}

TEST(ChinesePunctuationTest, PunctuationKeys) {
  struct Case {
    std::int32_t key;
    bool plain, shifted;
  };
  const Case cases[] = {
      {222, true, true},   {186, true, true},   {192, true, true},   {219, true, true},
      {221, true, true},   {49, false, true},   {48, false, true},   {65, false, false},
      {193, false, false}, {218, false, false}, {223, false, false}, {32, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsChinesePunctuationKey(c.key, false), c.plain) << "key " << c.key;
    EXPECT_EQ(IsChinesePunctuationKey(c.key, true), c.shifted) << "key " << c.key;
  }
}

}  // namespace
}  // namespace tolvane::core
