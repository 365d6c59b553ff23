/*
 * Feeds keys to ComposeSequence and compares which ones it consumed, what it committed and what
 * stays pending. The compose table is made once per process from the environment, so the fixture
 * sets the variables before its first sequence, and cases that need another environment run in a
 * process of their own. ComposeLocale is tested by changing the locale variables in this process
 * and putting them back.
 */
#include "platform/linux/ibus/compose_sequence.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_log.h"
#include "platform_fixture.h"

namespace tolvane::platform {
namespace {

using linux_ibus::ComposeLocale;
using linux_ibus::ComposeSequence;

// The process's compose table is the en_US.UTF-8 one with a sequence of the user's own added
// through XCOMPOSEFILE; HOME and XDG_CONFIG_HOME lie in a scratch folder, so the real home's
// ~/.XCompose cannot change what the tests see.
class ComposeSequenceTest : public ::testing::Test {
 protected:
  // Runs once, before the suite's first test. The variables have to be set before a
  // ComposeSequence is made here, since later changes would not reach a table that already exists.
  static void SetUpTestSuite() {
    folder_ = new testing::TempDir();
    // The include of "%L" brings in the locale's own table; without it the user's file would
    // replace that table, and the dead key cases would find nothing.
    const auto file =
        folder_->write("XCompose", "include \"%L\"\n<Multi_key> <t> <v> : \"\u6816\u6850\"\n");
    setenv("HOME", folder_->path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder_->path().c_str(), 1);
    setenv("XCOMPOSEFILE", file.c_str(), 1);
    // LC_ALL overrides LC_CTYPE and LANG, so the locale of whoever runs the tests does not matter.
    setenv("LC_ALL", "en_US.UTF-8", 1);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

 private:
  // Static because the suite's set-up has no fixture object; a pointer, so that the folder is made
  // and removed with the suite and not with the program.
  static inline testing::TempDir* folder_ = nullptr;
};

// A bare {keysym} in the tables below is a press without an accelerator modifier.
struct Key {
  std::uint32_t keysym;
  bool release = false;
  bool accelerator = false;
};
Key Release(std::uint32_t keysym) {
  return {keysym, true};
}
Key Accelerated(std::uint32_t keysym) {
  return {keysym, false, true};
}

// One run of keys through a fresh sequence. committed joins what all the keys wrote, while pending
// is what is left after the last one.
struct Case {
  const char* name;
  std::vector<Key> keys;
  std::string consumed;  // one letter a key: y handled, n left to the application
  std::string committed;
  std::string pending;
};

TEST_F(ComposeSequenceTest, KeysComposeAsTheLocalesTableSays) {
  // A sequence that fails still consumes the key that broke it: dead_acute then q writes "´q", and
  // the e after it passes as a plain letter. After the Compose key a mismatch writes nothing.
  // Modifiers, releases and accelerators pass to the application and leave the sequence as it was.
  // BackSpace takes back one key, so Multi_key, o, BackSpace shows "·" again, and with no key left
  // the sequence is over.
  const std::vector<Case> cases = {
      {"dead key and letter", {{XKB_KEY_dead_acute}, {XKB_KEY_e}}, "yy", "\u00E9", ""},
      {"dead key pending", {{XKB_KEY_dead_acute}}, "y", "", "\u00B4"},
      {"Compose sequence", {{XKB_KEY_Multi_key}, {XKB_KEY_o}, {XKB_KEY_c}}, "yyy", "\u00A9", ""},
      {"Compose key pending", {{XKB_KEY_Multi_key}}, "y", "", "\u00B7"},
      {"Compose key hidden once typed after", {{XKB_KEY_Multi_key}, {XKB_KEY_o}}, "yy", "", "o"},
      {"the user's own sequence",
       {{XKB_KEY_Multi_key}, {XKB_KEY_t}, {XKB_KEY_v}},
       "yyy",
       "\u6816\u6850",
       ""},
      {"two sequences",
       {{XKB_KEY_dead_acute}, {XKB_KEY_e}, {XKB_KEY_dead_grave}, {XKB_KEY_a}},
       "yyyy",
       "\u00E9\u00E0",
       ""},
      {"plain letter", {{XKB_KEY_a}}, "n", "", ""},
      {"dead key then a letter it does not take",
       {{XKB_KEY_dead_acute}, {XKB_KEY_q}, {XKB_KEY_e}},
       "yyn",
       "\u00B4q",
       ""},
      {"dead key then Return", {{XKB_KEY_dead_acute}, {XKB_KEY_Return}}, "yy", "\u00B4", ""},
      {"Compose sequence that matches nothing",
       {{XKB_KEY_Multi_key}, {XKB_KEY_Home}, {XKB_KEY_e}},
       "yyn",
       "",
       ""},
      {"Shift inside a sequence",
       {{XKB_KEY_dead_acute}, {XKB_KEY_Shift_L}, {XKB_KEY_E}, Release(XKB_KEY_Shift_L)},
       "ynyn",
       "\u00C9",
       ""},
      {"AltGr and Caps Lock inside a sequence",
       {{XKB_KEY_dead_acute}, {XKB_KEY_ISO_Level3_Shift}, {XKB_KEY_Caps_Lock}, {XKB_KEY_e}},
       "ynny",
       "\u00E9",
       ""},
      {"releases pass",
       {{XKB_KEY_dead_acute}, Release(XKB_KEY_dead_acute), {XKB_KEY_e}, Release(XKB_KEY_e)},
       "ynyn",
       "\u00E9",
       ""},
      {"accelerator inside a sequence",
       {{XKB_KEY_dead_acute}, {XKB_KEY_Control_L}, Accelerated(XKB_KEY_c), {XKB_KEY_e}},
       "ynny",
       "\u00E9",
       ""},
      {"Escape ends a sequence",
       {{XKB_KEY_dead_acute}, {XKB_KEY_Escape}, {XKB_KEY_e}},
       "yyn",
       "",
       ""},
      {"Escape alone passes", {{XKB_KEY_Escape}}, "n", "", ""},
      {"BackSpace takes back the only key",
       {{XKB_KEY_dead_acute}, {XKB_KEY_BackSpace}, {XKB_KEY_e}},
       "yyn",
       "",
       ""},
      {"BackSpace takes back the last key",
       {{XKB_KEY_Multi_key}, {XKB_KEY_o}, {XKB_KEY_BackSpace}},
       "yyy",
       "",
       "\u00B7"},
      {"sequence goes on after BackSpace",
       {{XKB_KEY_Multi_key}, {XKB_KEY_t}, {XKB_KEY_BackSpace}, {XKB_KEY_o}, {XKB_KEY_c}},
       "yyyyy",
       "\u00A9",
       ""},
      {"BackSpace alone passes", {{XKB_KEY_BackSpace}}, "n", "", ""},
  };
  for (const Case& c : cases) {
    // A new one for each case, because some cases end with keys still pending.
    ComposeSequence sequence;
    std::string consumed;
    std::string committed;
    for (const Key& key : c.keys) {
      const ComposeSequence::Outcome outcome =
          sequence.feed(key.keysym, key.release, key.accelerator);
      // Adds one letter per key, so "ynyn" tells which key went wrong and not just how many.
      consumed += outcome.consumed ? 'y' : 'n';
      committed += outcome.commit;
    }
    EXPECT_EQ(consumed, c.consumed) << c.name;
    EXPECT_EQ(committed, c.committed) << c.name;
    EXPECT_EQ(sequence.pending(), c.pending) << c.name;
  }
}

TEST_F(ComposeSequenceTest, ResetEndsAPendingSequenceWritingNothing) {
  ComposeSequence sequence;
  EXPECT_TRUE(sequence.feed(XKB_KEY_dead_acute, false).consumed);
  sequence.reset();
  EXPECT_EQ(sequence.pending(), "");
  // After the reset, e must pass as a plain letter; had the accent survived, it would be consumed
  // and write "é".
  const ComposeSequence::Outcome outcome = sequence.feed(XKB_KEY_e, false);
  EXPECT_FALSE(outcome.consumed);
  EXPECT_EQ(outcome.commit, "");
}

TEST_F(ComposeSequenceTest, EachSequenceHasAStateOfItsOwn) {
  ComposeSequence first;
  ComposeSequence second;
  EXPECT_TRUE(first.feed(XKB_KEY_dead_acute, false).consumed);
  // The table is shared by the process but the position in it is not: e passes through the second
  // sequence while the first still holds its accent.
  EXPECT_FALSE(second.feed(XKB_KEY_e, false).consumed);
  EXPECT_EQ(first.feed(XKB_KEY_e, false).commit, "\u00E9");
}

// In a process of its own (the table is made once a process): with LC_ALL `locale`, no Compose
// file of the user's and, when `withoutLocaleData`, no X locale data, dead_acute then e writes
// `committed`, and the system log has a line holding `logged`.
bool ComposesInFreshProcess(const char* locale, bool withoutLocaleData,
                            const std::string& committed, const std::string& logged) {
  std::vector<std::string> log;
  // Set before the sequence is made, because the lines looked for are logged while the table is
  // being built.
  SetSystemLogCapture([&log](const std::string& line) { log.push_back(line); });
  const testing::TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  // Names a file that was never written in the new folder, so no user's Compose file is found.
  setenv("XCOMPOSEFILE", (home.path() / "XCompose").c_str(), 1);
  setenv("LC_ALL", locale, 1);
  // Points the search for X locale data at a folder that has none, which leaves no table even for
  // the C locale.
  if (withoutLocaleData)
    setenv("XLOCALEDIR", home.path().c_str(), 1);
  ComposeSequence sequence;
  // Ends the capture once the table is made; the callback refers to the local log and must not
  // outlive it.
  SetSystemLogCapture({});
  const ComposeSequence::Outcome accent = sequence.feed(XKB_KEY_dead_acute, false);
  const ComposeSequence::Outcome letter = sequence.feed(XKB_KEY_e, false);
  const std::string written = accent.commit + letter.commit;
  // An empty expected text stands for having no table: both keys must then pass unconsumed.
  // Otherwise both must be consumed.
  const bool consumed = !committed.empty();
  const bool found = std::any_of(log.begin(), log.end(), [&logged](const std::string& line) {
    return line.find(logged) != std::string::npos;
  });
  // Goes to stderr, which the death test shows when the exit code is not the expected one; the
  // child has no other way to explain a failure.
  std::cerr << "wrote \"" << written << "\", consumed " << accent.consumed << letter.consumed
            << ", log:";
  for (const std::string& line : log)
    std::cerr << "\n  " << line;
  std::cerr << std::endl;
  return written == committed && accent.consumed == consumed && letter.consumed == consumed &&
         found;
}

TEST(ComposeSequence, ALocaleWithoutATableFallsBackToCAndNoTableAtAllPassesEveryKey) {
  // This style starts the test program anew for the child instead of only forking, so the child
  // does not inherit a compose table made by an earlier test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct FreshCase {
    const char* locale;
    bool withoutLocaleData;
    std::string committed, logged;
  };
  // An unknown locale still composes "é" through the fallback, and the log names it. Without
  // locale data nothing composes, and the log says that there is no table.
  const std::vector<FreshCase> cases = {
      {"xx_YY.UTF-8", false, "\u00E9", "locale xx_YY.UTF-8"},
      {"en_US.UTF-8", true, "", "no compose table;"},
  };
  for (const FreshCase& c : cases) {
    // _Exit carries the result out as the exit code, 0 for a pass, without running exit handlers
    // or static destructors in the child.
    EXPECT_EXIT(
        std::_Exit(
            ComposesInFreshProcess(c.locale, c.withoutLocaleData, c.committed, c.logged) ? 0 : 1),
        ::testing::ExitedWithCode(0), "")
        << c.locale;
  }
}

TEST(ComposeSequence, LocaleComesFromTheFirstOfLcAllLcCtypeAndLang) {
  struct Variable {
    const char* name;
    // Empty when the variable was not set, which differs from being set to "" and is restored
    // differently below.
    std::optional<std::string> saved;
  };
  std::vector<Variable> variables = {{"LC_ALL", {}}, {"LC_CTYPE", {}}, {"LANG", {}}};
  for (Variable& variable : variables)
    if (const char* value = std::getenv(variable.name))
      variable.saved = value;
  struct LocaleCase {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    std::string locale;
  };
  // A variable set to "" counts as unset: with LC_ALL empty, LC_CTYPE decides. When none of the
  // three holds a value the answer is "C".
  const std::vector<LocaleCase> cases = {
      {"fi_FI.UTF-8", "de_DE.UTF-8", "el_GR.UTF-8", "fi_FI.UTF-8"},
      {"", "de_DE.UTF-8", "el_GR.UTF-8", "de_DE.UTF-8"},
      {nullptr, nullptr, "el_GR.UTF-8", "el_GR.UTF-8"},
      {nullptr, "", "", "C"},
  };
  for (const LocaleCase& c : cases) {
    // In the same order as variables, since the loop pairs the two by index.
    const char* values[] = {c.lcAll, c.lcCtype, c.lang};
    for (std::size_t i = 0; i < variables.size(); ++i) {
      if (values[i] != nullptr)
        setenv(variables[i].name, values[i], 1);
      else
        unsetenv(variables[i].name);
    }
    EXPECT_EQ(ComposeLocale(), c.locale) << c.lcAll << "|" << c.lcCtype << "|" << c.lang;
  }
  // Puts the environment back, so that tests run later in this process see the locale they started
  // with.
  for (const Variable& variable : variables) {
    if (variable.saved)
      setenv(variable.name, variable.saved->c_str(), 1);
    else
      unsetenv(variable.name);
  }
}

}  // namespace
}  // namespace tolvane::platform
