/*
 * Checks ordinary code input, where letters build a code and other keys select, page, commit or
 * clear. Most tests are tables of typed keys, the committed text and the code still on show, run
 * through a typing session by one helper. Small schemas are built so that each code brings out one
 * rule, and settings are changed for a whole table at a time. The last test calls the composition
 * directly, to tell a key it declines from one it looks at without handling.
 */
#include "core/table/composition/ordinary_composition.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "composition_fixture.h"
#include "core/table/composition/candidate_transition.h"
#include "core/table/keys/virtual_keys.h"

namespace tolvane::core::testing {
namespace {

std::shared_ptr<const SchemaLexicon> SmallSchema() {
  // Built on the first call and then shared; it is const, so no test can change it for another.
  // "kong" exists but has no candidates, which is not the same as an unknown code.
  static const auto schema = MakeSchema({
      {u"ab", {u"甲", u"乙", u"丙"}},
      {u"abc", {u"丁"}},
      {u"abcd", {u"戊"}},
      {u"sh", {u"3号"}},
      {u"dy", {u"第3"}},
      {u"jc", {u"{添加}"}},
      {u"yc", {u"{隐藏候选}"}},
      {u"xs", {u"显示\u001E提交"}},
      {u"kong", {}},
  });
  return schema;
}

// Short symbols: ";" starts codes, ";a" commits at once, "/" and "[" start codes too.
std::shared_ptr<const SchemaLexicon> SymbolSchema() {
  // ";" has its own candidate but is also the start of ";a", so it has to wait for another key,
  // while ";a" leads no further and can commit at once.
  static const auto schema = MakeSchema({
      {u"ab", {u"甲", u"乙"}},
      {u"cd", {u"丙"}},
      {u";", {u"①"}},
      {u";a", {u"②"}},
      {u"/a", {u"÷"}},
      {u"[a", {u"〔"}},
  });
  return schema;
}

std::shared_ptr<const CompactLexicon> NoPinyin() {
  static const auto empty = std::make_shared<const CompactLexicon>(MakeLexicon({}));
  return empty;
}

struct SessionCase {
  const char* name;
  std::u16string_view typed;
  std::u16string_view committed;
  // The code left in the composition after the last key; it is empty once everything has been
  // committed or dropped.
  std::u16string_view shown;
};

void RunCases(const std::shared_ptr<const SchemaLexicon>& schema, const OrdinarySettings& settings,
              std::span<const SessionCase> cases) {
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case, because output state carries over from key to key: a full stop
    // after 第3 stays ".", while after 3号 it becomes "。".
    Typist typist(schema, NoPinyin(), settings, SelectionKeys(DefaultSelectionBindings()));
    EXPECT_EQ(typist.Type(c.typed), c.committed);
    EXPECT_EQ(typist.Session().Composition().Surface(), c.shown);
  }
}

TEST(OrdinaryComposition, KeysOnASmallTable) {
  const SessionCase cases[] = {
      {"unique full-length code commits at once", u"abcd", u"戊", u""},
      {"space on a code without candidates commits nothing", u"kong ", u"", u""},
      {"selection digit on an empty page commits nothing", u"kong1", u"", u""},
      {"comma after candidates", u"ab,", u"甲，", u""},
      {"comma without candidates drops the code", u"kong,", u"", u""},
      {"full stop after a candidate ending in a digit", u"dy.", u"第3.", u""},
      {"full stop after a candidate not ending in a digit", u"sh.", u"3号。", u""},
      {"Enter commits the raw letters", u"ab{ENTER}", u"ab", u""},
      {"shifted digit while composing", u"ab!", u"甲！", u""},
      {"shifted letter while composing appends it", u"aB", u"", u"ab"},
      {"commit text of a display entry", u"xs ", u"提交", u""},
      {"action macro alone opens the action and types nothing", u"jc ", u"", u""},
      {"action macro joined to punctuation types only the punctuation", u"jc,", u"，", u""},
      {"action macro joined to a digit types only the digit", u"yc5", u"5", u""},
      {"backquote without lookup commits the candidate and the marker", u"ab`", u"甲·", u""},
      {"Tab clears the code", u"ab{TAB}", u"", u""},
  };
  // Under the default settings a full-length code with a single candidate commits without a space,
  // and punctuation commits the first candidate ahead of itself. On a code with no candidates, the
  // comma is swallowed along with the code.
  RunCases(SmallSchema(), DefaultSettings(), cases);
}

TEST(OrdinaryComposition, SwitchedSettings) {
  OrdinarySettings settings = DefaultSettings();
  // With this off, "abcd" stays on show, and the next letter first commits 戊 and then starts a new
  // code.
  settings.maxCodeAutoCommit = false;
  settings.clearOnNoCode = false;
  settings.enterClear = true;
  settings.slashIsDunhao = false;
  const SessionCase cases[] = {
      {"without auto-commit the full code stays shown", u"abcd", u"", u"abcd"},
      {"a fifth letter after a code with candidates commits it", u"abcde", u"戊", u"e"},
      {"without clearing an empty code grows", u"kongx", u"", u"kongx"},
      {"Enter clears", u"ab{ENTER}", u"", u""},
  };
  RunCases(SmallSchema(), settings, cases);

  // Starts again from the defaults, so the switches above don't affect the paging cases.
  settings = DefaultSettings();
  // These keys replace the brackets, which page by default. "[" then counts as punctuation and
  // commits 甲 before typing 【.
  settings.pageKeys = u"- =";
  // The three candidates of "ab" make two pages, 甲乙 and 丙, so a second or third "=" has nowhere
  // further to go.
  settings.pageSize = 2;
  const SessionCase paged[] = {
      {"second page", u"ab= ", u"丙", u""},
      {"paging past the end stays on the last page", u"ab=== ", u"丙", u""},
      {"back to the first page", u"ab=- ", u"甲", u""},
      {"brackets are punctuation under other page keys", u"ab[", u"甲【", u""},
  };
  RunCases(SmallSchema(), settings, paged);
}

TEST(OrdinaryComposition, ShortSymbols) {
  const SessionCase cases[] = {
      {"semicolon starts a code", u";", u"", u";"},
      {"an immediate symbol code commits at once", u";a", u"②", u""},
      {"semicolon twice types the Chinese semicolon", u";;", u"；", u""},
      {"space on the semicolon code takes its candidate", u"; ", u"①", u""},
      {"semicolon after a single candidate commits it and starts a code", u"cd;", u"丙", u";"},
      {"semicolon after two candidates takes the second", u"ab;", u"乙", u""},
      {"slash twice types the enumeration comma", u"//", u"、", u""},
      {"bracket twice types the bracket even though brackets page", u"[[", u"【", u""},
      {"bracket code takes its candidate", u"[a", u"〔", u""},
  };
  // After a finished code the meaning of ";" depends on the number of candidates: with two it
  // takes the second, with one it commits that and opens a new code.
  RunCases(SymbolSchema(), DefaultSettings(), cases);

  // Without short symbols ";" after one candidate is punctuation.
  const SessionCase plain[] = {{"semicolon after a single candidate", u"abc;", u"丁；", u""}};
  // This schema has no code that starts with ";", so the key can't open one and types ； after the
  // candidate.
  RunCases(SmallSchema(), DefaultSettings(), plain);
}

TEST(OrdinaryComposition, DirectCalls) {
  const auto schema = SmallSchema();
  const OrdinarySettings settings = DefaultSettings();
  const SelectionKeys keys(DefaultSelectionBindings());
  const OutputContext context = TestContext();
  OutputState state;
  SendHistory history;

  OrdinaryComposition ordinary;
  // Only lowercase letters are accepted here; folding a shifted letter is up to the caller.
  EXPECT_THROW(ordinary.AppendLetter(u'A', *schema, settings, context), std::invalid_argument);
  // Nothing is being composed yet, so the shifted letter is declined with an empty result and not
  // taken as the start of a code.
  EXPECT_FALSE(
      ordinary.KeyDown(core::kVirtualKeyA, true, *schema, settings, keys, state, history, context));

  ordinary.Import(u"ab");
  // An empty result again, this time with a code present, and the code is left alone. The "ab`"
  // case above still commits 甲·, so that key is dealt with outside KeyDown.
  EXPECT_FALSE(ordinary.KeyDown(core::kVirtualKeyGrave, false, *schema, settings, keys, state,
                                history, context));
  EXPECT_EQ(ordinary.Code(), u"ab");

  OrdinarySettings keepTab = settings;
  keepTab.tabClear = false;
  const auto tab = ordinary.KeyDown(core::kVirtualKeyTab, false, *schema, keepTab, keys, state,
                                    history, context);
  // Stops here if the result is empty, since the next line dereferences it.
  ASSERT_TRUE(tab);
  EXPECT_FALSE(tab->handled);
  EXPECT_EQ(ordinary.Code(), u"ab");

  // Import replaces the current code: the state shows "xyz" and not "abxyz".
  ordinary.Import(u"xyz");
  const PostProcessResult shown = ordinary.State(u"");
  EXPECT_EQ(shown.composition, u"xyz");
  EXPECT_TRUE(shown.composing);
  // Import accepts a code that the schema doesn't know; its page is simply empty.
  EXPECT_EQ(ordinary.Page(*schema, settings).total, 0U);

  PinyinComposition pinyin;
  // 65 is the key of the letter A, which is not a symbol, so the call is refused with an
  // exception.
  EXPECT_THROW(CommitCandidateThenSymbol(65, false, u"甲", ordinary, pinyin, *schema, *NoPinyin(),
                                         settings, true, state, context, u"", false),
               std::invalid_argument);
}

}  // namespace
}  // namespace tolvane::core::testing
