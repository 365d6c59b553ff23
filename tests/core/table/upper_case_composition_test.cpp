/*
 * Follows entry that begins with a capital letter, from single keys to the committed text or
 * command. Start opens a composition, KeyDown extends or ends it, and the buffered text is treated
 * as an amount, a timer command or plain text. The later tests call the underlying classification,
 * numeric check and currency conversion directly, which explains many results of the key
 * sequences.
 */
#include "core/table/output/upper_case_composition.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "composition_fixture.h"
#include "core/table/keys/virtual_keys.h"
#include "core/table/output/upper_case_command.h"

namespace tolvane::core {
namespace {

using namespace std::literals;

using testing::Keys;

// Upper-case entry with a command handler that records the commands it is given.
struct Entry {
  // Declared before the composition so that it exists before, and outlives, the handler that
  // appends to it.
  std::vector<std::u16string> commands;
  // The handler captures this, so an Entry must not be copied or moved: the copy's handler would
  // go on appending to the first object's list.
  UpperCaseComposition composition{
      MakeUpperCaseServices([this](std::u16string_view text) { commands.emplace_back(text); })};

  // Types the keys (the first must be a capital letter); returns the last result.
  PostProcessResult Type(std::u16string_view typed, bool tabClear = true) {
    const auto keys = Keys(typed);
    // The first key goes to Start as a character and the rest to KeyDown. At least one key is
    // needed, as front is read unconditionally.
    PostProcessResult result = composition.Start(char16_t(keys.front().key));
    for (std::size_t i = 1; i < keys.size(); ++i) {
      // Each step overwrites the result, so callers see just the last key's outcome.
      result = composition.KeyDown(keys[i].key, keys[i].shift, tabClear);
    }
    return result;
  }
};

TEST(UpperCaseCompositionTest, KeySequences) {
  struct Case {
    std::u16string_view typed;
    std::u16string_view commit;
    std::u16string_view composition;
    bool composing;
    bool handled = true;
  };
  // A period or comma extends text that reads as a number and otherwise ends the entry. So "S1234"
  // and "Snan" take a period, but "S12,345" does not: its amount is converted and the period is
  // added to the commit. "Ds15," runs the timer command and commits just the comma.
  const Case cases[] = {
      {u"S1234.56 ", u"壹仟贰佰叁拾肆元伍角陆分", u"", false},
      {u"S1234.56{ENTER}", u"壹仟贰佰叁拾肆元伍角陆分", u"", false},
      {u"S12,345.", u"壹万贰仟叁佰肆拾伍元整.", u"", false},
      {u"S1234.5", u"", u"S1234.5", true},
      {u"Abc!", u"Abc!", u"", false},
      {u"AbC;", u"AbC;", u"", false},
      {u"Ab:", u"Ab:", u"", false},
      {u"Ab,", u"Ab,", u"", false},
      {u"A{BS}", u"", u"", false},
      {u"Abc{ESC}", u"", u"", false},
      {u"Abc{BS}", u"", u"Ab", true},
      {u"Abc{TAB}", u"", u"", false},
      {u"Ab{KP1}", u"", u"", false, false},
      {u"Snan.", u"", u"Snan.", true},
      {u"Snan. ", u"Snan.", u"", false},
      {u"S12.", u"", u"S12.", true},
      {u"S12.. ", u"S12..", u"", false},
      {u"Ds15,", u",", u"", false},
      {u"Ds15x ", u"Ds15x", u"", false},
      {u"S ", u"S", u"", false},
  };
  for (const Case& c : cases) {
    Entry entry;
    const PostProcessResult result = entry.Type(c.typed);
    const std::string name(c.typed.begin(), c.typed.end());
    EXPECT_EQ(result.handled, c.handled) << "case " << (&c - cases);
    EXPECT_EQ(result.commit, c.commit) << "case " << (&c - cases);
    EXPECT_EQ(result.composition, c.composition) << "case " << (&c - cases);
    EXPECT_EQ(result.composing, c.composing) << "case " << (&c - cases);
    EXPECT_EQ(result.action, kOutputText);
    // A key that is not taken reports composing as false, yet the composition stays open, hence
    // the second condition.
    EXPECT_EQ(entry.composition.Active(), c.composing || !c.handled);
  }
}

TEST(UpperCaseCompositionTest, KeypadDigitIsNotTaken) {
  Entry entry;
  entry.Type(u"Ab{KP1}");
  // The refused keypad digit must leave the text typed so far untouched.
  EXPECT_EQ(entry.composition.Buffer(), u"Ab");
}

TEST(UpperCaseCompositionTest, TimerCommandRunsHandlerAndCommitsNothing) {
  Entry entry;
  const PostProcessResult result = entry.Type(u"Ds15{ENTER}");
  EXPECT_TRUE(result.commit.empty());
  EXPECT_FALSE(result.composing);
  // The handler receives the buffered text without the Enter that ended it.
  EXPECT_EQ(entry.commands, std::vector<std::u16string>{u"Ds15"});

  Entry plain;
  // One letter after the digits makes this plain text, so the handler must not run.
  plain.Type(u"Ds15x{ENTER}");
  EXPECT_TRUE(plain.commands.empty());
}

TEST(UpperCaseCompositionTest, TabWithoutClearingIsNotTaken) {
  Entry entry;
  // With tabClear off, Tab is passed on and the buffer survives; with it on, the key sequences
  // above expect Tab to discard the entry.
  const PostProcessResult result = entry.Type(u"Ab{TAB}", false);
  EXPECT_FALSE(result.handled);
  EXPECT_EQ(entry.composition.Buffer(), u"Ab");
}

TEST(UpperCaseCompositionTest, Refusals) {
  const auto noop = [](std::u16string_view) {};
  EXPECT_THROW(UpperCaseComposition(UpperCaseServices{}), std::invalid_argument);
  EXPECT_THROW(MakeUpperCaseServices(nullptr), std::invalid_argument);
  EXPECT_THROW(MakeUpperCaseServices(nullptr, noop), std::invalid_argument);
  UpperCaseComposition composition{MakeUpperCaseServices(noop)};
  // KeyDown needs a composition opened by Start.
  EXPECT_THROW(composition.KeyDown(core::kVirtualKeyA, false, true), std::logic_error);
  EXPECT_THROW(composition.Start(u'a'), std::invalid_argument);
  // '@' is the character just before 'A', so this checks the lower edge of the accepted range.
  EXPECT_THROW(composition.Start(u'@'), std::invalid_argument);
  // The refused calls must not leave a half-opened composition behind.
  EXPECT_FALSE(composition.Active());
}

TEST(UpperCaseCommandTest, Classify) {
  struct Case {
    std::u16string_view text;
    std::int32_t expected;
  };
  // The first letter must be a capital, while the second letter of a timer may be either case.
  // Digits and commas may follow, and a period needs another digit or comma after it: "S.," is an
  // amount but "S12." is not. One trailing line feed is tolerated, two are not, and full-width
  // digits do not count.
  const Case cases[] = {
      {u"S12,345.50", kUpperCaseAmount}, {u"S.5", kUpperCaseAmount}, {u"S,", kUpperCaseAmount},
      {u"S5\n", kUpperCaseAmount},       {u"S.,", kUpperCaseAmount}, {u"Ds15", kUpperCaseTimer},
      {u"DS1.5", kUpperCaseTimer},       {u"Ds,", kUpperCaseTimer},  {u"S12.", kUpperCasePlain},
      {u"S1.2.3", kUpperCasePlain},      {u"Sabc", kUpperCasePlain}, {u"Ds", kUpperCasePlain},
      {u"S", kUpperCasePlain},           {u"S\n", kUpperCasePlain},  {u"S5\n\n", kUpperCasePlain},
      {u"ds15", kUpperCasePlain},        {u"Dx15", kUpperCasePlain}, {u"Ds15x", kUpperCasePlain},
      {u"S-5", kUpperCasePlain},         {u"S５", kUpperCasePlain},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyUpperCaseCommand(c.text), c.expected) << "case " << (&c - cases);
  }
}

TEST(UpperCaseCommandTest, NumericPrefix) {
  struct Case {
    std::u16string_view text;
    bool expected;
  };
  // Looser than the amount check: signs, exponents, surrounding blanks, "nan" and "-Infinity"
  // pass, but a comma does not. The sv suffix keeps embedded nulls in the text; trailing nulls are
  // accepted, and a null followed by a letter is refused.
  const Case cases[] = {
      {u"S12", true},        {u"S1234", true}, {u"S12,345", false}, {u"S.5", true},
      {u"S5.", true},        {u"S.", false},   {u"S", false},       {u"Snan", true},
      {u"S-Infinity", true}, {u"Sinf", false}, {u"S1e5", true},     {u"S1e", false},
      {u"S 12 ", true},      {u"S+1", true},   {u"S1\0\0"sv, true}, {u"S1\0x"sv, false},
      {u"Ds15", false},      {u"d15", true},   {u"A12", false},     {u"S1.2.3", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUpperCaseNumericPrefix(c.text), c.expected) << "case " << (&c - cases);
  }
}

TEST(UpperCaseCommandTest, CurrencyInCapitalNumerals) {
  struct Case {
    std::u16string_view text;
    std::u16string_view expected;
  };
  // Amounts are rounded to two decimals with halves going up, so 0.125 becomes 13 hundredths and
  // 0.004 becomes nothing. A run of zeros inside the number is written as a single 零, as in
  // 100005, and 整 closes only amounts without decimals. The largest amount accepted is 2^96 - 1;
  // one more gives the error text, as does input that is not an amount.
  const Case cases[] = {
      {u"S0", u""},
      {u"S0.05", u"伍分"},
      {u"S1.05", u"壹元零伍分"},
      {u"S10", u"壹拾元整"},
      {u"S100005", u"壹拾万零伍元整"},
      {u"S100000001", u"壹亿零壹元整"},
      {u"S1010000", u"壹佰零壹万元整"},
      {u"S1.5", u"壹元伍角"},
      {u"S1234.5", u"壹仟贰佰叁拾肆元伍角"},
      {u"S0.125", u"壹角叁分"},
      {u"S0.005", u"壹分"},
      {u"S0.004", u""},
      {u"S0.995", u"壹元整"},
      {u"S1,000,000", u"壹佰万元整"},
      {u"S100000000", u"壹亿元整"},
      {u"S10001", u"壹万零壹元整"},
      {u"S1001.01", u"壹仟零壹元零壹分"},
      {u"S007.10", u"柒元壹角"},
      {u"S.5", u"伍角"},
      {u"S,", u""},
      {u"S12\n", u"壹拾贰元整"},
      {u"S79228162514264337593543950335",
       u"柒穰玖仟贰佰贰拾捌秭壹仟陆佰贰拾伍垓壹仟肆佰贰拾陆京肆仟叁佰叁拾柒兆伍仟玖佰叁拾伍亿"
       u"肆仟叁佰玖拾伍万零叁佰叁拾伍元整"},
      {u"S79228162514264337593543950336", u"数字格式错误!"},
      {u"S112345678901234567890123456789", u"数字格式错误!"},
      // More digits than the mantissa holds: rounded half to even to the largest scale that fits.
      {u"S792281625142643375935439503.345",
       u"柒佰玖拾贰秭贰仟捌佰壹拾陆垓贰仟伍佰壹拾肆京贰仟陆佰肆拾叁兆"
       u"叁仟柒佰伍拾玖亿叁仟伍佰肆拾叁万玖仟伍佰零叁元叁角肆分"},
      // At two decimals this rounds up past the largest mantissa, so one decimal is kept.
      {u"S792281625142643375935439503.355",
       u"柒佰玖拾贰秭贰仟捌佰壹拾陆垓贰仟伍佰壹拾肆京贰仟陆佰肆拾叁兆"
       u"叁仟柒佰伍拾玖亿叁仟伍佰肆拾叁万玖仟伍佰零叁元肆角"},
      {u"S7922816251426433759354395033.5",
       u"柒仟玖佰贰拾贰秭捌仟壹佰陆拾贰垓伍仟壹佰肆拾贰京陆仟肆佰叁拾"
       u"叁兆柒仟伍佰玖拾叁亿伍仟肆佰叁拾玖万伍仟零叁拾叁元伍角"},
      {u"S7922816251426433759354395033.45",
       u"柒仟玖佰贰拾贰秭捌仟壹佰陆拾贰垓伍仟壹佰肆拾贰京陆仟肆佰叁拾"
       u"叁兆柒仟伍佰玖拾叁亿伍仟肆佰叁拾玖万伍仟零叁拾叁元肆角"},
      {u"S12.", u"数字格式错误!"},
      {u"Sabc", u"数字格式错误!"},
      {u"Ds15", u"数字格式错误!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertUpperCaseCurrency(c.text), c.expected) << "case " << (&c - cases);
  }
}

}  // namespace
}  // namespace tolvane::core
