// Key sequences replayed on the built-in 五笔86 table through a whole table session.

#include <gtest/gtest.h>

#include "composition_fixture.h"
#include "core/table/composition/candidate_pages.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core::testing {
namespace {

// Expected texts name candidates of the table as {code.rank}, so that they hold for any
// candidate order the table's weights give; everything else is literal.
struct ReplayCase {
  const char* name;
  // Plain characters are single keys; names in braces such as {ESC} or {KP2} stand for keys
  // without a character of their own.
  std::u16string_view typed;
  std::u16string_view committed;
  std::u16string_view shown;  // the composition left open afterwards
};

// Copies literal text and replaces each {code.rank} by the commit text of that candidate. In
// "{hhgg.0}中" the dot is at 5 and the closing brace at 7, so the code is the four units from 1,
// the rank is 0, and copying resumes at 中.
std::u16string Expand(std::u16string_view pattern) {
  const CompactLexicon& lexicon = Wubi86Schema()->lexicon;
  std::u16string text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const std::size_t dot = pattern.find(u'.', i);
    const std::size_t close = pattern.find(u'}', i);
    // A brace counts as a reference only if a dot comes before the closing brace. A full stop
    // outside braces, as at the end of "{trnt.0}3.", is copied as it stands.
    if (pattern[i] != u'{' || dot == std::u16string_view::npos || close < dot) {
      text += pattern[i];
      continue;
    }
    const auto code = lexicon.Find(pattern.substr(i + 1, dot - i - 1));
    if (!code) {
      // The failure is recorded without leaving the test, since the fatal assertions cannot be
      // used in a function that returns a value.
      ADD_FAILURE() << "no such code in the table";
      return text;
    }
    // The rank is a single digit counted from 0, while the selection keys count from 1: typing
    // "wqiy2" is expected to give {wqiy.1}.
    const auto rank = static_cast<std::uint32_t>(pattern[dot + 1] - u'0');
    text += CandidateCommitText(lexicon.Candidate(*code, rank));
    // The loop's own increment then steps past the closing brace.
    i = close;
  }
  return text;
}

std::shared_ptr<const CompactLexicon> PinyinTable() {
  // Built once and shared by the replays. The order within a row matters: "`hao2" expects 号
  // because it stands second.
  static const auto pinyin = std::make_shared<const CompactLexicon>(MakeLexicon({
      {u"ni", {u"你", u"尼", u"泥"}},
      {u"hao", {u"好", u"号", u"浩"}},
  }));
  return pinyin;
}

// A new typist for each case keeps open codes and quotation mark pairing from reaching the next
// one. Both the committed text and the text still open are compared, so a key that leaves letters
// behind is noticed.
void Replay(const ReplayCase& c, const OrdinarySettings& settings, const SelectionKeys& keys) {
  SCOPED_TRACE(c.name);
  Typist typist(Wubi86Schema(), PinyinTable(), settings, keys);
  EXPECT_EQ(typist.Type(c.typed), Expand(c.committed));
  EXPECT_EQ(typist.Session().Composition().Surface(), Expand(c.shown));
}

TEST(Wubi86Replay, DefaultSettings) {
  // Some cases lean on the table's contents: "ggll" must have one candidate, "ygeg" at least two
  // and "rqyy" at least three, while "trnt" must have fewer than three for its 3 to be a plain
  // digit. In "hello " the fifth letter drops "hell", and the space then commits the first
  // candidate of "o".
  const ReplayCase cases[] = {
      {"unique four-letter code commits at once", u"ggll", u"一", u""},
      {"auto-commit twice in a row", u"ggllwqin", u"一您", u""},
      {"fifth letter commits the first candidate and starts again", u"hhggk", u"{hhgg.0}", u"k"},
      {"overflow then space", u"hhggk ", u"{hhgg.0}中", u""},
      {"code without candidates is dropped at the fifth letter", u"hello ", u"为", u""},
      {"space commits the first candidate", u"wqiy ", u"{wqiy.0}", u""},
      {"comma after a code", u"trnt,", u"{trnt.0}，", u""},
      {"full stop after a code", u"rqyy.", u"{rqyy.0}。", u""},
      {"semicolon takes the second candidate", u"ygeg;", u"{ygeg.1}", u""},
      {"quote takes the third candidate", u"rqyy'", u"{rqyy.2}", u""},
      {"digit beyond the page commits the first candidate and the digit", u"trnt3", u"{trnt.0}3",
       u""},
      {"full stop after a digit stays a full stop", u"trnt3.", u"{trnt.0}3.", u""},
      {"selection digit", u"wqiy2", u"{wqiy.1}", u""},
      {"Escape drops the code", u"wqiy{ESC}", u"", u""},
      {"Enter commits the letters", u"wqiy{ENTER}", u"wqiy", u""},
      {"Backspace edits the code", u"wqiz{BS}y ", u"{wqiy.0}", u""},
      {"shifted key after a code", u"trnt!", u"{trnt.0}！", u""},
      {"double quotation marks pair", u"\"wqiy \"", u"“{wqiy.0}”", u""},
      {"single quotation marks pair", u"'wqiy '", u"‘{wqiy.0}’", u""},
      {"reverse lookup by pinyin", u"`ni ", u"你", u""},
      {"reverse lookup with a selection key", u"`hao2", u"号", u""},
      {"backquote commits the code's candidate and enters lookup", u"wq`hao ", u"{wq.0}好", u""},
      {"lookup stays open while typing", u"`ha", u"", u"·ha"},
      {"backquote on the bare marker types it", u"``", u"·", u""},
      {"amount in capital numerals", u"S1234.56 ", u"壹仟贰佰叁拾肆元伍角陆分", u""},
      {"plain upper-case entry", u"Abc!", u"Abc!", u""},
  };
  const OrdinarySettings settings = DefaultSettings();
  const SelectionKeys keys(DefaultSelectionBindings());
  for (const ReplayCase& c : cases) {
    Replay(c, settings, keys);
  }
}

TEST(Wubi86Replay, PagingSelectsFromTheShownPage) {
  const auto schema = Wubi86Schema();
  const OrdinarySettings settings = DefaultSettings();
  const SelectionKeys keys(DefaultSelectionBindings());
  // The nine candidates of "wwww" fill two pages of five.
  const CandidatePage second = ReadCandidatePage(schema->lexicon, u"wwww", 1, settings.pageSize);
  // Guards the reads of candidates[0] and candidates[1] below. Page numbers start at 0, so page 1
  // begins with rank 5 of the code.
  ASSERT_GE(second.candidates.size(), 2U);
  const struct {
    std::u16string_view typed;
    std::u16string expected;
  } cases[] = {
      {u"wwww]2", std::u16string(CandidateCommitText(second.candidates[1]))},
      {u"wwww]]]] ", std::u16string(CandidateCommitText(second.candidates[0]))},
      {u"wwww][ ", Expand(u"{wwww.0}")},
      {u"wwww]{BS}w ", Expand(u"{wwww.0}")},
  };
  for (const auto& c : cases) {
    Typist typist(schema, PinyinTable(), settings, keys);
    EXPECT_EQ(typist.Type(c.typed), c.expected) << std::string(c.typed.begin(), c.typed.end());
  }

  // In mixed input the page shown when the group closes fixes the group's text.
  OrdinarySettings mixed = settings;
  // The fifth letter v closes the group "wwww" while its second page is shown, so the group
  // becomes that page's first candidate, not rank 0. Nothing is committed yet, and v stays as the
  // start of the next group.
  mixed.mixedInput = true;
  Typist typist(schema, PinyinTable(), mixed, keys);
  EXPECT_EQ(typist.Type(u"wwww]v"), u"");
  EXPECT_EQ(typist.Session().Composition().Surface(),
            std::u16string(CandidateCommitText(second.candidates[0])) + u"v");
}

TEST(Wubi86Replay, ReboundSelectionKeys) {
  // The keypad picks the candidates; the main-row digits are left unbound.
  const SelectionKeys keys({{1, {97}},
                            {2, {98}},
                            {3, {99}},
                            {4, {}},
                            {5, {}},
                            {6, {}},
                            {7, {}},
                            {8, {}},
                            {9, {}},
                            {10, {}}});
  const ReplayCase cases[] = {
      {"keypad picks the second", u"trnt{KP2}", u"{trnt.1}", u""},
      {"keypad picks the first", u"wqiy{KP1}", u"{wqiy.0}", u""},
      {"an unbound digit follows the first candidate", u"trnt2", u"{trnt.0}2", u""},
      {"a keypad choice beyond the page adds its digit", u"trnt{KP3}", u"{trnt.0}3", u""},
  };
  for (const ReplayCase& c : cases) {
    Replay(c, DefaultSettings(), keys);
  }
}

TEST(Wubi86Replay, MixedChineseAndEnglish) {
  OrdinarySettings settings = DefaultSettings();
  settings.mixedInput = true;
  const SelectionKeys keys(DefaultSelectionBindings());
  // The run is cut after every four letters: "wqiyHellvbg" becomes wqiy, Hell and vbg. While
  // typing, a closed group is shown as its candidate and the last group as letters, until a space
  // or punctuation mark resolves it too.
  const ReplayCase cases[] = {
      {"groups of four become their first candidates", u"wqiyvbg ", u"{wqiy.0}{vbg.0}", u""},
      {"a group without candidates stays letters", u"wqiyHellvbg ", u"{wqiy.0}Hell{vbg.0}", u""},
      {"punctuation commits the whole run", u"wqiyvbg,", u"{wqiy.0}{vbg.0}，", u""},
      {"Enter commits the letters as typed", u"wqiyvb{ENTER}", u"wqiyvb", u""},
      {"the run is shown decoded", u"wqiyvbg", u"", u"{wqiy.0}vbg"},
  };
  for (const ReplayCase& c : cases) {
    Replay(c, settings, keys);
  }
}

}  // namespace
}  // namespace tolvane::core::testing
