#include "platform/linux/ibus/compose_sequence.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform_fixture.h"

namespace tolvane::platform {
namespace {

using linux_ibus::ComposeLocale;
using linux_ibus::ComposeSequence;

// The process's compose table is the en_US.UTF-8 one with a sequence of the user's own added
// through XCOMPOSEFILE; HOME and XDG_CONFIG_HOME lie in a scratch folder, so the real home's
// ~/.XCompose cannot change what the tests see.
class ComposeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<testing::TempDir>();
    const auto file =
        folder_->write("XCompose", "include \"%L\"\n<Multi_key> <t> <v> : \"\u6816\u6850\"\n");
    setenv("HOME", folder_->path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder_->path().c_str(), 1);
    setenv("XCOMPOSEFILE", file.c_str(), 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<testing::TempDir> folder_;
};
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ComposeEnvironment);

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

struct Case {
  const char* name;
  std::vector<Key> keys;
  std::string consumed;  // one letter a key: y handled, n left to the application
  std::string committed;
  std::string pending;
};

TEST(ComposeSequence, KeysComposeAsTheLocalesTableSays) {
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
    ComposeSequence sequence;
    std::string consumed;
    std::string committed;
    for (const Key& key : c.keys) {
      const ComposeSequence::Outcome outcome =
          sequence.feed(key.keysym, key.release, key.accelerator);
      consumed += outcome.consumed ? 'y' : 'n';
      committed += outcome.commit;
    }
    EXPECT_EQ(consumed, c.consumed) << c.name;
    EXPECT_EQ(committed, c.committed) << c.name;
    EXPECT_EQ(sequence.pending(), c.pending) << c.name;
  }
}

TEST(ComposeSequence, ResetEndsAPendingSequenceWritingNothing) {
  ComposeSequence sequence;
  EXPECT_TRUE(sequence.feed(XKB_KEY_dead_acute, false).consumed);
  sequence.reset();
  EXPECT_EQ(sequence.pending(), "");
  const ComposeSequence::Outcome outcome = sequence.feed(XKB_KEY_e, false);
  EXPECT_FALSE(outcome.consumed);
  EXPECT_EQ(outcome.commit, "");
}

TEST(ComposeSequence, EachSequenceHasAStateOfItsOwn) {
  ComposeSequence first;
  ComposeSequence second;
  EXPECT_TRUE(first.feed(XKB_KEY_dead_acute, false).consumed);
  EXPECT_FALSE(second.feed(XKB_KEY_e, false).consumed);
  EXPECT_EQ(first.feed(XKB_KEY_e, false).commit, "\u00E9");
}

TEST(ComposeSequence, LocaleComesFromTheFirstOfLcAllLcCtypeAndLang) {
  struct Variable {
    const char* name;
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
  const std::vector<LocaleCase> cases = {
      {"fi_FI.UTF-8", "de_DE.UTF-8", "el_GR.UTF-8", "fi_FI.UTF-8"},
      {"", "de_DE.UTF-8", "el_GR.UTF-8", "de_DE.UTF-8"},
      {nullptr, nullptr, "el_GR.UTF-8", "el_GR.UTF-8"},
      {nullptr, "", "", "C"},
  };
  for (const LocaleCase& c : cases) {
    const char* values[] = {c.lcAll, c.lcCtype, c.lang};
    for (std::size_t i = 0; i < variables.size(); ++i) {
      if (values[i] != nullptr)
        setenv(variables[i].name, values[i], 1);
      else
        unsetenv(variables[i].name);
    }
    EXPECT_EQ(ComposeLocale(), c.locale) << c.lcAll << "|" << c.lcCtype << "|" << c.lang;
  }
  for (const Variable& variable : variables) {
    if (variable.saved)
      setenv(variable.name, variable.saved->c_str(), 1);
    else
      unsetenv(variable.name);
  }
}

}  // namespace
}  // namespace tolvane::platform
