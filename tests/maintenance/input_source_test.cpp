/*
 * Runs the registration, selection, state, removal and restore logic against the in-memory
 * FakeInputSources, whose worker() takes the place of a child run. Each test arranges the sources
 * and the current one, calls the function under test, then checks the returned Json, the fake's
 * sources or its call log. The state() helper builds both the earlier states passed in and the
 * states expected back.
 */
#include "maintenance/tool/input_source.h"

#include <gtest/gtest.h>

#include "input_source_fixture.h"
#include "maintenance/tool/installation.h"
#include "maintenance_fixture.h"

namespace tolvane::maintenance {
namespace {

constexpr const char* kEnglish = "xkb:us::eng";
constexpr const char* kGerman = "xkb:de::ger";

// Some tests compare this whole object with the result of TLSourceState, so the two must have
// exactly the same keys.
Json state(bool registered, bool enabled, bool selected, const std::string& current) {
  return {{"registered", registered},
          {"enabled", enabled},
          {"selected", selected},
          {"current", current}};
}

// The product is selected again only if the user has not moved on: with English as the temporary
// source, a current English leads back to the product, while a current German is left alone. The
// rows with 29 and 31 ticks lie on either side of the longest wait for a listing. In the late row
// the wish to select stays true although nothing was enabled, and that is the one row where
// needs_settings is true.
TEST(InputSourceTest, RegistrationReachesWhatTheRunBeforeHad) {
  const struct {
    const char* what;
    bool installed;       // the product was registered and enabled before
    std::string current;  // current source when registering
    Json before;
    std::string temporary;  // the source the run selected in the product's place
    bool fresh;
    int ticksUntilListed;
    bool enabled, selected, desiredSelected, needsSettings;
  } cases[] = {
      {"fresh install", false, kEnglish, state(false, false, false, kEnglish), "", true, 0, true,
       true, true, false},
      {"enabled, not selected", true, kEnglish, state(true, true, false, kEnglish), "", false, 0,
       true, false, false, false},
      {"selected, switched back", true, kEnglish, state(true, true, true, kProductSource), kEnglish,
       false, 0, true, true, true, false},
      {"user chose another meanwhile", true, kGerman, state(true, true, true, kProductSource),
       kEnglish, false, 0, true, false, false, false},
      {"disabled stays disabled", true, kEnglish, state(true, false, false, kEnglish), "", false, 0,
       false, false, false, false},
      {"listed within 3 s", false, kEnglish, state(false, false, false, kEnglish), "", true, 29,
       true, true, true, false},
      {"listed too late", false, kEnglish, state(false, false, false, kEnglish), "", true, 31,
       false, false, true, true},
  };
  for (const auto& c : cases) {
    test::FakeInputSources system;
    system.installProduct(true, c.current);
    system.installed.push_back({kGerman, "", true});
    // Cutting the list to its first entry drops German along with the product's pair, so German is
    // added again. The product can then appear only through the registration.
    if (!c.installed) {
      system.installed.resize(1);
      system.installed.push_back({kGerman, "", true});
    } else if (c.before["enabled"] == false) {
      // Entries 1 and 2 are the product's pair.
      system.installed[1].enabled = system.installed[2].enabled = false;
    }
    system.ticksUntilListed = c.ticksUntilListed;
    const Json result =
        TLRegisterInput(system, system.worker(), "/Tolvane.app", c.before, c.temporary, c.fresh);
    EXPECT_EQ(result["enabled"], c.enabled) << c.what;
    EXPECT_EQ(result["selected"], c.selected) << c.what;
    // This is the wish, not the outcome: the late row expects true here while "enabled" is false.
    EXPECT_EQ(result["desired_enabled"], c.fresh || c.before["enabled"] == true) << c.what;
    EXPECT_EQ(result["desired_selected"], c.desiredSelected) << c.what;
    EXPECT_EQ(result["needs_settings"], c.needsSettings) << c.what;
    EXPECT_TRUE(result["os_status"].is_number_integer()) << c.what;
  }
}

// The select call goes out only if the current source is still the expected one, is not already
// the product, and the product is enabled.
TEST(InputSourceTest, SelectingAStaleSourceSelectsNothing) {
  const struct {
    const char* what;
    std::string current, expected;
    bool enabled, selects;
  } cases[] = {
      {"expected still current", kEnglish, kEnglish, true, true},
      {"user switched meanwhile", kGerman, kEnglish, true, false},
      {"already selected", kProductSource, kProductSource, true, false},
      {"product disabled", kEnglish, kEnglish, false, false},
  };
  for (const auto& c : cases) {
    test::FakeInputSources system;
    system.installProduct(c.enabled, c.current);
    const Json result = TLSelectEnabledSource(system, c.expected);
    EXPECT_EQ(system.called(std::string("select:") + kProductSource), c.selects) << c.what;
    // Declining to select counts as success, so the status is 0 in all four rows.
    EXPECT_EQ(result["os_status"], 0) << c.what;
    EXPECT_EQ(result["current"], c.selects ? kProductSource : c.current) << c.what;
  }
}

TEST(InputSourceTest, StateNeedsBothProductSourcesEnabled) {
  test::FakeInputSources system;
  system.installProduct(true, kEnglish);
  EXPECT_EQ(TLSourceState(system), state(true, true, false, kEnglish));
  system.installed[1].enabled = false;
  EXPECT_EQ(TLSourceState(system), state(true, false, false, kEnglish));
  system.currentSource = std::string(kProgramIdentifier);
  EXPECT_EQ(TLSourceState(system)["selected"], true);
  // Only the layout is left, yet currentSource still names the program, so "selected" stays true
  // while "registered" turns false: it follows the current source, not the list.
  system.installed.resize(1);
  EXPECT_EQ(TLSourceState(system), state(false, false, true, std::string(kProgramIdentifier)));
}

TEST(InputSourceTest, RemovalWaitsForTheDesktopToForgetTheProduct) {
  test::FakeInputSources system;
  system.installProduct(true, kEnglish);
  int ticks = 0;
  system.onTick = [&] {
    if (++ticks == 3)
      system.installed.resize(1);
  };
  EXPECT_EQ(TLSourceStateAfterRemoval(system, system.worker()),
            state(false, false, false, kEnglish));
  // The sources vanish in the third tick, so exactly 3 shows that the wait ends as soon as they
  // are gone.
  EXPECT_EQ(ticks, 3);

  // A child run that fails ends the wait with the state known so far.
  system.installProduct(true, kEnglish);
  // The hook above is still attached and would remove the sources again at a third tick. A count
  // of 0 shows that the failed run ended the wait before any tick.
  ticks = 0;
  const SourceWorker failing = [](const std::vector<std::string>&) -> std::optional<Json> {
    return std::nullopt;
  };
  EXPECT_EQ(TLSourceStateAfterRemoval(system, failing)["registered"], true);
  EXPECT_EQ(ticks, 0);
}

// The earlier state has the product unregistered and English current, so undoing means selecting
// English and disabling the product, with no new registration for a path that does not exist.
TEST(InputSourceTest, RestoreAfterAFailedFirstInstallSwitchesBackAndDisables) {
  test::FakeInputSources system;
  system.installProduct(true, kProductSource);
  TLRestoreInput(system, system.worker(), "/nonexistent/Tolvane.app",
                 state(false, false, false, kEnglish), "");
  EXPECT_EQ(system.currentSource, kEnglish);
  EXPECT_TRUE(system.called(std::string("disable:") + kProductSource));
  EXPECT_FALSE(system.called("register"));
}

TEST(InputSourceTest, RestoreReRegistersAProgramThatIsStillThere) {
  test::TestHome home;
  const std::string program = home / "Tolvane.app";
  test::MakeProgram(program, "1.0");
  test::FakeInputSources system;
  // Both product sources are listed but disabled, so registering adds nothing to the list. The
  // final state is reached only if both are enabled before the product is selected.
  system.installProduct(false, kEnglish);
  TLRestoreInput(system, system.worker(), program, state(true, true, true, kProductSource),
                 kEnglish);
  EXPECT_TRUE(system.called("register"));
  EXPECT_EQ(TLSourceState(system), state(true, true, true, kProductSource));
}

}  // namespace
}  // namespace tolvane::maintenance
