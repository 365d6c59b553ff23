/*
 * Pins down the text form of the learning journal through the store's static functions, from
 * dates, fields and single rows to the parse of a whole text into surviving events and used ids.
 * Learn, Undo and Clear write rows as raw text instead of going through Store::row, which lets a
 * case hold a malformed column. IdsOf then reduces a parsed journal to its event ids in order,
 * while ErrorOf yields the message of a throw, so the exact wording of errors is tested too.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/learning/sentence_learning_store.h"
#include "learning_fixture.h"
#include "tests/support/error_of.h"

namespace tolvane::core {
namespace {

using Store = SentenceLearningStore;

using test_support::ErrorOf;

// The parameters are not in column order: a row holds operation, date, fragment, code, context,
// increment, policy, id and target, so id comes first here but eighth in the row. Values go in
// unescaped.
std::string Learn(std::string_view id, std::string_view fragment = "中国",
                  std::string_view code = "khlg", std::string_view context = "",
                  std::string_view increment = "1",
                  std::string_view policy = "macos-sentence-v1|test",
                  std::string_view target = "") {
  std::string line = "学习\t2024-01-02T03:04:05Z\t";
  for (std::string_view field : {fragment, code, context, increment, policy, id}) {
    line += field;
    line += '\t';
  }
  return line + std::string(target) + "\n";
}

// id is the undo's own; target is the id of the learning row it cancels.
std::string Undo(std::string_view id, std::string_view target) {
  return "撤销\t2024-01-02T03:04:05Z\t\t\t\t0\t\t" + std::string(id) + "\t" + std::string(target) +
         "\n";
}

// The filler would be refused in a learning row, as "here" exceeds two characters and 9 is above
// 3. A parse that accepts it shows that a clear is not checked on these columns.
std::string Clear(std::string_view id) {
  return "清空\t2024-01-02T03:04:05Z\tany\tthing\there\t9\t\t" + std::string(id) + "\t\n";
}

std::vector<std::string> IdsOf(const Store::Journal& journal) {
  std::vector<std::string> ids;
  for (const auto& event : journal.events)
    ids.push_back(event.id);
  return ids;
}

// Times are whole seconds since 1970 in UTC, from 0 to the last second of the year 9999. The third
// date is the leap day of 2000, a century year that has one.
TEST(LearningDate, FormatsAndReadsBackExactly) {
  EXPECT_EQ(Store::date(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(Store::date(253402300799), "9999-12-31T23:59:59Z");
  EXPECT_EQ(Store::date(951782400), "2000-02-29T00:00:00Z");
  for (const std::int64_t time : {0L, 951782400L, 1700000000L, 253402300799L}) {
    EXPECT_EQ(Store::readDate(Store::date(time)), time);
  }
  for (const std::int64_t time : {-1L, 253402300800L}) {
    EXPECT_EQ(ErrorOf([&] { Store::date(time); }), "Invalid learning timestamp");
  }
}

// Widths, separators and the closing Z are fixed, and fields do not roll over: 29 February 2023,
// hour 24 and minute 60 are refused.
TEST(LearningDate, RefusesLooseForms) {
  for (const char* text :
       {"2024-01-02T03:04:05", "2024-01-02T3:04:05Z", "2024-1-02T03:04:05Z", "2024-01-02 03:04:05Z",
        "1969-12-31T23:59:59Z", "2023-02-29T00:00:00Z", "2024-01-02T03:04:05Zx",
        "2024-13-01T00:00:00Z", "", "+024-01-02T03:04:05Z", "9999-12-31T24:00:00Z",
        "9999-12-31T23:60:00Z"}) {
    EXPECT_EQ(ErrorOf([&] { Store::readDate(text); }), "Invalid learning date") << text;
  }
  // A leap second is a well-formed field; past the last instant it is out of range instead.
  EXPECT_EQ(ErrorOf([] { Store::readDate("9999-12-31T23:59:60Z"); }), "Invalid learning timestamp");
}

TEST(LearningRow, WritesNineColumnsThatReadBack) {
  // The arguments run operation, id, time, fragment, code, context, increment, policy, target,
  // unlike the columns. The tab inside the policy is written as a backslash and t, so a raw tab in
  // the line is a column break.
  const std::string line = Store::row("学习", "n-1", 0, u"a\\b", u"xy", u"前", 2, u"p\tq", "");
  EXPECT_EQ(line, "学习\t1970-01-01T00:00:00Z\ta\\\\b\txy\t前\t2\tp\\tq\tn-1\t\n");
  const Store::Journal journal = Store::parse(line, true);
  ASSERT_EQ(journal.events.size(), 1u);
  const SentenceLearningEvent& event = journal.events[0];
  EXPECT_EQ(event.fragment, u"a\\b");
  EXPECT_EQ(event.policy, u"p\tq");
  EXPECT_EQ(event.context, u"前");
  EXPECT_EQ(event.increment, 2);
  EXPECT_EQ(event.time, 0);
}

// Failure leaves the output untouched, so the check for "kept" has to come before the first
// successful read. An escaped lone surrogate is refused here, although editableValue accepts it.
TEST(LearningReadField, ReportsFailureAsFalse) {
  std::u16string out = u"kept";
  EXPECT_FALSE(Store::readField("\\ud800", out));
  EXPECT_FALSE(Store::readField("\\s", out));
  EXPECT_FALSE(Store::readField(std::string(513, 'a'), out));
  EXPECT_EQ(out, u"kept");
  EXPECT_TRUE(Store::readField(std::string(512, 'a'), out));
  EXPECT_EQ(out.size(), 512u);
  EXPECT_TRUE(Store::readField("", out));
  EXPECT_EQ(out, u"");
}

TEST(LearningParse, RefusesBadRows) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Increments 0 and 4 frame the accepted range of 1 to 3. The row with 8200 letters reports its
  // length, so that is checked before the fields. In the last case the bad bytes follow a sound
  // row, yet the whole text is refused.
  const Case cases[] = {
      {"a\tb\n", "Invalid learning text row"},
      {Learn(""), "Invalid learning text row"},
      {Learn(std::string(129, 'i')), "Invalid learning text row"},
      {"学习\t2024-01-02T03:04:05\t中\tk\t\t1\tp\ti\t\n", "Invalid learning date"},
      {Learn("i", "中", "k", "", "0"), "Invalid learning increment"},
      {Learn("i", "中", "k", "", "4"), "Invalid learning increment"},
      {Learn("i", "中", "k", "", ""), "Invalid learning increment"},
      {Learn("i", "中", "k", "", "1a"), "Invalid learning increment"},
      {Learn("i", "中", "k", "", "40"), "Invalid learning increment"},
      {Learn("i", "{中}"), "Invalid learning text row"},
      {Learn("i", "中", ""), "Invalid learning text row"},
      {Learn("i", "中", "k", "一二三"), "Invalid learning text row"},
      {Learn("i", "中", "k", "", "1", ""), "Invalid learning text row"},
      {Learn("i", "中", "k", "", "1", "p", "t"), "Invalid learning text row"},
      {Learn("i", "中", "k\\q"), "Invalid learning text row"},
      {"学\t2024-01-02T03:04:05Z\t\t\t\t\t\ti\t\n", "Invalid learning operation"},
      {Undo("u", ""), "Invalid learning operation"},
      {Undo("u", std::string(129, 't')), "Invalid learning operation"},
      {"清空\t2024-01-02T03:04:05Z\t\t\t\t\t\tc\tt\n", "Invalid learning operation"},
      {Learn("i", std::string(8200, 'x')), "Learning text row too long"},
      {Learn("i") + "\xC0\x80\n", "Invalid learning UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    EXPECT_EQ(ErrorOf([&] { Store::parse(c.text, true); }), c.message);
  }
}

TEST(LearningParse, RowLengthLimitCountsBytesWithoutCarriageReturns) {
  // No sound row is this long, so below the limit the policy test fails instead.
  const std::size_t base = Learn("i", "中", "k", "", "1", "").size() - 1;
  // base is the row without policy and LF, here 40 bytes, so a length of 8192 takes 8152 letters.
  // A length below base would wrap around, as the subtraction is unsigned.
  const auto rowOf = [&](std::size_t length) {
    std::string line = Learn("i", "中", "k", "", "1", std::string(length - base, 'y'));
    line.pop_back();
    return line;
  };
  ASSERT_EQ(rowOf(8192).size(), 8192u);
  // With its two CRs the line has 8194 bytes, but it counts as 8192, passes the length test and
  // fails on the policy.
  EXPECT_EQ(ErrorOf([&] { Store::parse(rowOf(8192) + "\r\r\n", true); }),
            "Invalid learning text row");
  EXPECT_EQ(ErrorOf([&] { Store::parse(rowOf(8193) + "\n", true); }), "Learning text row too long");
  EXPECT_NO_THROW(Store::parse("# " + std::string(20000, 'z') + "\n", true));
}

TEST(LearningParse, ReadsOperationsInOrder) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> ids;
  };
  // An undo cancels its target from either side, but a clear also forgets earlier undos, so a
  // later row with that id survives. A row whose id is already used is skipped before its
  // operation is looked at, which is why the bogus one passes here.
  const Case cases[] = {
      {"header and BOMs",
       "\xEF\xBB\xBF\xEF\xBB\xBF" + std::string(Store::header()) + Learn("a"),
       {"a"}},
      {"CR LF and blank lines", "\r\n" + Learn("a") + "\r\n\n" + Learn("b"), {"a", "b"}},
      {"undo before its target", Undo("u", "b") + Learn("a") + Learn("b"), {"a"}},
      {"undo after its target", Learn("a") + Learn("b") + Undo("u", "a"), {"b"}},
      {"clear drops earlier", Learn("a") + Clear("c") + Learn("b"), {"b"}},
      {"undo before clear has no effect after it", Undo("u", "b") + Clear("c") + Learn("b"), {"b"}},
      {"duplicate id skipped before other checks",
       Learn("a") + "bogus\t2024-01-02T03:04:05Z\t\t\t\t\t\ta\tz\n",
       {"a"}},
      {"duplicate learning id keeps the first", Learn("a", "中") + Learn("a", "国"), {"a"}},
      {"retired policy carries no learning",
       Learn("a", "中", "k", "", "1", "fusion-v1|x") +
           Learn("b", "中", "k", "", "1", "exact-correction-v1|y") + Learn("c"),
       {"c"}},
      {"leading zeros", Learn("a", "中", "k", "", "0003"), {"a"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IdsOf(Store::parse(c.text, true)), c.ids);
  }
  EXPECT_EQ(ErrorOf([] { Store::parse("bogus\t2024-01-02T03:04:05Z\t\t\t\t\t\ta\t\n", true); }),
            "Invalid learning operation");
  // Every row's date is read, also that of a row skipped for its id.
  EXPECT_EQ(ErrorOf([] { Store::parse(Learn("a") + "bogus\tnot-a-date\t\t\t\t\t\ta\t\n", true); }),
            "Invalid learning date");
  // A retired row still claims its id.
  const Store::Journal retired = Store::parse(Learn("a", "中", "k", "", "1", "fusion-v1|x"), true);
  EXPECT_TRUE(retired.events.empty());
  // Because used ids outlive their events, a later row with this id would be skipped as a
  // duplicate.
  EXPECT_TRUE(retired.ids.contains("a"));
}

TEST(LearningParse, IgnoresOnlyATornLastLine) {
  const std::string good = std::string(Store::header()) + Learn("a");
  const std::string torn = Learn("b").substr(0, 20);     // cut inside the fragment
  // Operation and tab take 7 bytes, date and tab 21, so the fragment starts at offset 28 and one
  // of the three bytes of 中 is left.
  const std::string cutUtf8 = Learn("b").substr(0, 29);  // cut inside a character
  struct Case {
    std::string text;
    std::size_t intact;
    std::vector<std::string> ids;
  };
  // A learning row may lack its LF, because it then ends in the tab after its id, which shows the
  // id is whole. An undo ends in its target without such a mark, so it is dropped. The extra 1 in
  // that sum is the longer id a-12.
  const Case cases[] = {
      {good + torn, good.size(), {"a"}},
      {good + cutUtf8, good.size(), {"a"}},
      {good + Learn("b").substr(0, Learn("b").size() - 1),
       good.size() + Learn("b").size() - 1,
       {"a", "b"}},  // a sound row without its LF stays
      {good + "# note", good.size() + 6, {"a"}},
      {good + Learn("a-1") + Learn("a-12") +
           Undo("u", "a-1").substr(0, Undo("u", "a-1").size() - 1),
       good.size() + 2 * Learn("a-1").size() + 1,
       {"a", "a-1", "a-12"}},  // an unterminated undo may be a cut one ("a-12" -> "a-1")
      {torn, 0, {}},
      {"\xEF\xBB\xBF" + torn, 3, {}},
  };
  for (const Case& c : cases) {
    // The bare torn texts are shorter than good, and substr throws for a start past the end, so
    // they are shown from 0.
    SCOPED_TRACE(c.text.substr(good.size() > c.text.size() ? 0 : good.size()));
    EXPECT_EQ(Store::intactLength(c.text), c.intact);
    EXPECT_EQ(IdsOf(Store::parse(c.text, true)), c.ids);
  }
  // A terminated bad row is an error, wherever it stands.
  EXPECT_EQ(ErrorOf([&] { Store::parse(good + torn + "\n", true); }), "Invalid learning text row");
}

TEST(LearningParse, TrimKeepsTheLastTenThousand) {
  std::string text;
  for (int i = 0; i < 10001; ++i)
    text += Learn("r" + std::to_string(i));
  EXPECT_EQ(Store::parse(text, false).events.size(), 10001u);
  const Store::Journal trimmed = Store::parse(text, true);
  ASSERT_EQ(trimmed.events.size(), 10000u);
  EXPECT_EQ(trimmed.events.front().id, "r1");
  // The trimmed event r0 still counts as a used id.
  EXPECT_EQ(trimmed.ids.size(), 10001u);
}

}  // namespace
}  // namespace tolvane::core
