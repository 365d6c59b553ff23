/*
 * Turns candidate text into output actions and checks how earlier output changes later output.
 * NormalizeOutputAction takes its random pick, clock, digit flag and last text from an
 * OutputContext, while OutputState overrides the last two with its own values. KeyPostProcessor
 * owns such a state and a history, and rewrites the result passed to Process in place. What one
 * key commits or passes through therefore decides what the next full stop becomes, so key order
 * matters within one processor and tests start with a new one.
 */
#include "core/table/output/output_action.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "composition_fixture.h"
#include "core/table/output/key_post_processor.h"
#include "core/table/output/output_state.h"

namespace tolvane::core {
namespace {

using testing::TestContext;

OutputContext ContextPicking(std::size_t pick) {
  OutputContext context = TestContext();
  // Ignores the number of options it is given, so a test can also return an index that is out of
  // range.
  context.random = [pick](std::size_t) { return pick; };
  return context;
}

TEST(NormalizeOutputActionTest, ExpandsMacros) {
  struct Case {
    std::u16string_view text;
    std::size_t pick;
    bool afterDigit;
    std::int32_t kind;
    std::u16string_view expected;
  };
  // Empty options are dropped before the pick: "{|x|}" with pick 0 gives "x", and "{|}" has no
  // option left and stays literal. A macro has to be the whole text, so "{添加}，" is plain text.
  // After a digit "。" changes but "，" does not. Clock fields are padded to two digits, as in
  // 09:05.
  const Case cases[] = {
      {u"{添加}", 0, false, kOutputAddWord, u""},
      {u"{加词}", 0, false, kOutputAddWord, u""},
      {u"{隐藏候选}", 0, false, kOutputHideCandidates, u""},
      {u"{a|b|c}", 1, false, kOutputText, u"b"},
      {u"{|x|}", 0, false, kOutputText, u"x"},
      {u"{|}", 0, false, kOutputText, u"{|}"},
      {u"{a|}", 0, false, kOutputText, u"a"},
      {u"。", 0, true, kOutputText, u"."},
      {u"。", 0, false, kOutputText, u"。"},
      {u"，", 0, true, kOutputText, u"，"},
      {u"{重复上屏}", 0, false, kOutputText, u"上次"},
      {u"{日期}", 0, false, kOutputText, u"2026年03月07日"},
      {u"{日期.}", 0, false, kOutputText, u"2026.03.07"},
      {u"{日期-}", 0, false, kOutputText, u"2026-03-07"},
      {u"{日期/}", 0, false, kOutputText, u"2026/03/07"},
      {u"{时分}", 0, false, kOutputText, u"09:05"},
      {u"{时分秒}", 0, false, kOutputText, u"09:05:00"},
      {u"{星期}", 0, false, kOutputText, u"星期六"},
      {u"{周}", 0, false, kOutputText, u"周六"},
      {u"{日期x}", 0, false, kOutputText, u"{日期x}"},
      {u"{添加}，", 0, false, kOutputText, u"{添加}，"},
      {u"你好", 0, false, kOutputText, u"你好"},
  };
  for (const Case& c : cases) {
    OutputContext context = ContextPicking(c.pick);
    context.afterDigit = c.afterDigit;
    context.lastText = u"上次";
    const OutputAction action = NormalizeOutputAction(c.text, context);
    // The pointer difference is the row number. It works because c refers to the array element
    // itself; a copy would break it.
    EXPECT_EQ(action.kind, c.kind) << "case " << (&c - cases);
    EXPECT_EQ(action.text, c.expected) << "case " << (&c - cases);
  }
}

TEST(NormalizeOutputActionTest, WeekShortUsesSundayFirst) {
  OutputContext context = TestContext();
  // Weekdays count from Sunday as 0, so Saturday is 6 and 7 is out of range.
  context.clock = [] { return OutputClock{2026, 3, 8, 23, 59, 59, 0, u"星期日"}; };
  EXPECT_EQ(NormalizeOutputAction(u"{周}", context).text, u"周日");
  EXPECT_EQ(NormalizeOutputAction(u"{时分秒}", context).text, u"23:59:59");
}

TEST(NormalizeOutputActionTest, RejectsBadRandomIndexAndClock) {
  // Two options allow the indexes 0 and 1. An index of 2 throws and is not wrapped round.
  EXPECT_THROW(NormalizeOutputAction(u"{a|b}", ContextPicking(2)), std::out_of_range);
  // Each row has one field out of range. The whole clock is checked, so a bad hour, second or
  // weekday throws even though the date macro prints none of them.
  const OutputClock bad[] = {
      {0, 3, 7, 9, 5, 0, 6, u""},     {2026, 13, 7, 9, 5, 0, 6, u""},
      {2026, 3, 0, 9, 5, 0, 6, u""},  {2026, 3, 7, 24, 5, 0, 6, u""},
      {2026, 3, 7, 9, 60, 0, 6, u""}, {2026, 3, 7, 9, 5, 60, 6, u""},
      {2026, 3, 7, 9, 5, 0, 7, u""},  {2026, 3, 7, -1, 5, 0, 6, u""},
  };
  for (const OutputClock& clock : bad) {
    OutputContext context = TestContext();
    context.clock = [clock] { return clock; };
    EXPECT_THROW(NormalizeOutputAction(u"{日期}", context), std::invalid_argument);
    // Texts that are no clock macro never read the clock.
    EXPECT_EQ(NormalizeOutputAction(u"{日期x}", context).text, u"{日期x}");
  }
}

TEST(OutputStateTest, RepeatBeforeAnyCommitGivesItsOwnName) {
  const OutputState state;
  // With nothing to repeat, the macro yields its name without the braces. That name is the initial
  // lastText, so the state needs no separate empty case.
  EXPECT_EQ(state.Normalize(u"{重复上屏}", TestContext()).text, u"重复上屏");
}

TEST(OutputStateTest, NormalizeUsesStateNotCallerContext) {
  OutputState state;
  // State and caller's context contradict each other on both values, so the results show which one
  // was used. With the caller's afterDigit the full stop would stay "。".
  state.endsWithDigit = true;
  state.lastText = std::u16string(u"甲");  // a literal's assign() warns falsely under GCC 12
  OutputContext context = TestContext();
  context.afterDigit = false;
  context.lastText = std::u16string(u"乙");
  EXPECT_EQ(state.Normalize(u"。", context).text, u".");
  EXPECT_EQ(state.Normalize(u"{重复上屏}", context).text, u"甲");
}

TEST(OutputStateTest, DigitEndingNeedsWholeLastCluster) {
  struct Case {
    std::u16string_view text;
    bool expected;
  };
  // ASCII and full-width digits count, other digits such as U+0661 do not. "3" followed by the
  // combining mark U+0301 is a single cluster and no longer a plain digit, so looking at code
  // units alone would give the wrong answer.
  const Case cases[] = {
      {u"3", true},   {u"abc9", true}, {u"３", true},  {u"3\u0301", false},
      {u"三", false}, {u"", false},    {u"9a", false}, {u"\u0661", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsOutputEndingWithDigit(c.text), c.expected);
}

// Key sequences through the post-processor: what a full stop types after digits and modifiers.
TEST(KeyPostProcessorTest, FullStopAfterDigit) {
  // A step with handled false and an empty commit stands for a key that passes through to the
  // application. The processor then has to judge from the key and its modifiers what was typed.
  struct Step {
    std::int32_t key;
    bool shift;
    bool handled;
    std::u16string_view commit;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::u16string_view expected;  // the last step's shaped commit
  };
  // The digit's effect lasts for one full stop: in the second row the first "。" becomes ".", which
  // is no digit, so the next stays "。". A lone Shift leaves the effect in place, but a digit key
  // pressed with Shift does not count as a digit.
  const Case cases[] = {
      {"after committed digit", {{51, false, true, u"3"}, {190, false, true, u"。"}}, u"."},
      {"second full stop",
       {{51, false, true, u"3"}, {190, false, true, u"。"}, {190, false, true, u"。"}},
       u"。"},
      {"full-width digit", {{51, false, true, u"３"}, {190, false, true, u"。"}}, u"."},
      {"digit and combining mark",
       {{51, false, true, u"3\u0301"}, {190, false, true, u"。"}},
       u"。"},
      {"passed-through digit", {{51, false, false, u""}, {190, false, true, u"。"}}, u"."},
      {"keypad digit", {{99, false, false, u""}, {190, false, true, u"。"}}, u"."},
      {"shift alone keeps it",
       {{51, false, true, u"3"}, {16, false, false, u""}, {190, false, true, u"。"}},
       u"."},
      {"letter clears it",
       {{51, false, true, u"3"}, {65, false, false, u""}, {190, false, true, u"。"}},
       u"。"},
      {"shifted digit is no digit", {{51, true, false, u""}, {190, false, true, u"。"}}, u"。"},
  };
  for (const Case& c : cases) {
    KeyPostProcessor processor;
    PostProcessResult result;
    for (const Step& step : c.steps) {
      // Process changes the result in place, so each step needs a new one. The last result
      // outlives the loop for the check below.
      result = PostProcessResult{};
      result.handled = step.handled;
      result.commit = std::u16string(step.commit);
      processor.Process(step.key, true, step.shift, false, false, false, false, result,
                        TestContext());
    }
    EXPECT_EQ(result.commit, c.expected) << c.name;
  }
}

TEST(KeyPostProcessorTest, ActionMacroLeavesNothingToCommit) {
  for (const std::u16string_view macro : {u"{添加}", u"{隐藏候选}"}) {
    KeyPostProcessor processor;
    // Starts with a composition under way, so the checks below show that the action macro clears
    // it.
    PostProcessResult result{true, std::u16string(macro), u"abc", true, kOutputText, false};
    processor.Process(32, true, false, false, false, false, false, result, TestContext());
    EXPECT_TRUE(result.commit.empty());
    EXPECT_NE(result.action, kOutputText);
    EXPECT_TRUE(result.composition.empty());
    EXPECT_FALSE(result.composing);
    // An action macro types no text, so it enters neither the history nor lastText, which keeps
    // its initial value. A later repeat can't replay the macro.
    EXPECT_TRUE(processor.history.entries.empty());
    EXPECT_EQ(processor.state.lastText, u"重复上屏");
  }
}

TEST(KeyPostProcessorTest, RecordsCommitsAndPassedKeys) {
  KeyPostProcessor processor;
  const auto process = [&](std::int32_t key, bool handled, std::u16string commit,
                           bool control = false) {
    PostProcessResult result;
    result.handled = handled;
    result.commit = std::move(commit);
    processor.Process(key, true, false, control, false, false, false, result, TestContext());
    return result;
  };
  process(32, true, u"你好");
  process(65, false, u"");        // "a" reaches the document
  process(67, false, u"", true);  // Ctrl+C types nothing
  process(8, false, u"");         // Backspace removes "a"
  // Expanded before it is recorded: the history gains "你好", not the macro's text. The "a" typed
  // and removed in between did not replace the text to repeat, since that comes from commits and
  // not from passed keys.
  process(32, true, u"{重复上屏}");
  EXPECT_EQ(processor.history.LastWord(10), u"你好你好");
  EXPECT_EQ(processor.state.lastText, u"你好");

  // A key release records nothing.
  PostProcessResult release;
  processor.Process(66, false, false, false, false, false, false, release, TestContext());
  EXPECT_EQ(processor.history.entries.size(), 4u);
}

}  // namespace
}  // namespace tolvane::core
