/*
 * Drives the model behind the settings window without showing a window, using a data root of its
 * own and a recording host that notes messages, beeps and closes. Edits go into a draft; save()
 * refuses invalid values at once and otherwise commits in the background, so the tests wait for it
 * and then read the result through a fresh catalog. Other tests let a second catalog write in
 * between, to check how changes merge. The rest cover the checkpoint file that carries an unsaved
 * draft into a later model, at the end even from a process that was killed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "catalog/settings/shortcut_rules.h"
#include "settings_window/model/settings_checkpoint.h"
#include "settings_window_fixture.h"

namespace tolvane::settings_window::testing {
namespace {

// The order of the fields matters: the model uses the catalog and the host, and the catalog uses
// the files of the root. Members are destroyed in reverse, so the model goes first and the data
// root last.
class SettingsSave : public ::testing::Test {
 protected:
  DataRoot root_;
  std::unique_ptr<catalog::TolvaneSchemaCatalog> catalog_ = root_.makeCatalog();
  RecordingHost host_;
  SettingsWindowModel model_{catalog_.get(), host_};

  void SetUp() override { model_.reloadPreferences(); }
};

TEST_F(SettingsSave, AnInvalidValueWritesNothingAndSaysWhy) {
  catalog::SettingsDocument conflicting = catalog::TLDefaultShortcuts();
  // The copy includes the enabled flag, so two actions now claim the same combination.
  conflicting["recent"] = conflicting["charset"];
  struct Case {
    const char* key;
    Settings value;
    const char* message;
  } cases[] = {
      {"maxCodeLength", "abc", "请检查“最大码长”的取值。"},
      {"maxCodeLength", 120, "请检查“最大码长”的取值。"},
      {"pageSize", 11, "请检查“每页候选个数”的取值。"},
      {"fontSize", 500, "字号应为 3 至 200 之间的数字。"},
      {"fontSize", "大", "字号应为 3 至 200 之间的数字。"},
      {"shortcuts", conflicting, "启用的快捷键发生冲突，请在“按键”中修改。"},
  };
  const std::string before = root_.configBytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    model_.reloadPreferences();
    model_.draft().set(c.key, c.value);
    // The host is shared by the cases, so the beep is checked as an increase by one rather than as
    // a total.
    const int beeps = host_.beeps;
    model_.save(false);
    // A refused value never starts the background commit, so the model is idle as soon as save()
    // returns and no wait is needed.
    EXPECT_FALSE(model_.busy());
    EXPECT_EQ(host_.lastStatus(), c.message);
    EXPECT_EQ(host_.beeps, beeps + 1);
    EXPECT_EQ(model_.draft().value(c.key), c.value) << "the draft keeps the user's value";
  }
  EXPECT_EQ(root_.configBytes(), before);
}

// The settings accept 1 and 0 for a boolean; the window reads a stored 1 as the catalog does.
TEST_F(SettingsSave, StoredNumbersForBooleansShowAsTheCatalogReadsThem) {
  // With code display and hiding both off, the vertical flag decides the preset. Comparing true
  // and 1 shows that the number does not fall through to another layout.
  for (const Settings& vertical : {Settings(true), Settings(1)}) {
    model_.draft().set("showCode", false);
    model_.draft().set("hideCandidates", false);
    model_.draft().set("vertical", vertical);
    EXPECT_EQ(model_.draft().layoutPreset(), 4u) << vertical.dump();
  }
  model_.draft().set("ordinaryCharacterSet", "常用字");
  model_.draft().set("sentenceCharacterSet", "全字集");
  // characterSet(true) gives the sentence set while this switch is on and the ordinary set while
  // it is off. The two sets differ here, so the result shows which way 1 and 0 were read.
  model_.draft().set("sentenceAutomatic", 1);
  EXPECT_EQ(model_.draft().characterSet(true), "全字集");
  model_.draft().set("sentenceAutomatic", 0);
  EXPECT_EQ(model_.draft().characterSet(true), "常用字");
}

TEST_F(SettingsSave, SavedValuesAreReadBackByAFreshCatalog) {
  model_.draft().set("pageSize", 8);
  model_.draft().setText("maxCodeLength", "6", true);
  // One preset stands for three settings. The read-back below expects preset 5 as hideCandidates
  // true, showCode true and vertical false.
  model_.draft().pickLayout(5);  // "仅编码"
  model_.draft().pickCharacterSet("全字集");
  model_.save(false);
  ASSERT_TRUE(model_.busy());
  ASSERT_TRUE(WaitForSave(model_));
  // Another status follows the success message when the save ends, so the message is the last but
  // one.
  EXPECT_EQ(host_.statuses.at(host_.statuses.size() - 2), "设置已保存");
  EXPECT_TRUE(model_.draft().changes().empty());
  EXPECT_EQ(model_.dirtyState().line, "所有更改已保存");

  // A new catalog reads from the data root, so these values must have reached the disk and cannot
  // come from the memory of the window's catalog.
  const auto reread = root_.makeCatalog()->settingsSnapshot();
  EXPECT_EQ(reread["pageSize"], 8);
  EXPECT_EQ(reread["maxCodeLength"], 6);
  EXPECT_EQ(reread["hideCandidates"], true);
  EXPECT_EQ(reread["showCode"], true);
  EXPECT_EQ(reread["vertical"], false);
  EXPECT_EQ(reread["ordinaryCharacterSet"], "全字集");
  EXPECT_EQ(reread["sentenceCharacterSet"], "全字集");
}

TEST_F(SettingsSave, AFallbackFontNameLongerThan256UnitsSurvivesASave) {
  // The name is 301 characters long with its "#", clearly past 256, so a cut at that length would
  // show in the comparison.
  const std::string longName = "#" + std::string(300, 'F');
  model_.draft().set("fontSequence", Settings::array({"#LXGWWenKaiGBScreen", longName}));
  model_.save(false);
  ASSERT_TRUE(WaitForSave(model_));
  EXPECT_EQ(root_.makeCatalog()->settingsSnapshot()["fontSequence"],
            Settings::array({"#LXGWWenKaiGBScreen", longName}));
}

TEST_F(SettingsSave, EditsOfAnotherWriterMergeWithTheWindowsSave) {
  // The window changes one shortcut and the page size; another process meanwhile changes another
  // shortcut and the code length. Both survive.
  model_.draft().restoreShortcut("recent");
  model_.draft().set("pageSize", 9);

  auto other = root_.makeCatalog();
  catalog::SettingsDocument shortcuts = other->settingsSnapshot()["shortcuts"];
  shortcuts["charset"]["enabled"] = false;
  platform::Error error;
  ASSERT_TRUE(other->commitChanges({{"shortcuts", shortcuts}, {"maxCodeLength", 7}}, &error))
      << error.message;

  // Both sides changed the one "shortcuts" value, so the merge has to go action by action. Writing
  // the window's whole object would switch "charset" back on, and keeping the other writer's
  // object would lose "recent".
  model_.save(false);
  ASSERT_TRUE(WaitForSave(model_));
  const auto merged = root_.makeCatalog()->settingsSnapshot();
  EXPECT_EQ(merged["pageSize"], 9);
  EXPECT_EQ(merged["maxCodeLength"], 7);
  EXPECT_EQ(merged["shortcuts"]["recent"]["enabled"], true);
  EXPECT_EQ(merged["shortcuts"]["charset"]["enabled"], false);
}

TEST_F(SettingsSave, AConflictingMergeFailsAndKeepsTheDraft) {
  // Both enable the same combination for different actions.
  model_.draft().restoreShortcut("recent");
  auto other = root_.makeCatalog();
  catalog::SettingsDocument shortcuts = other->settingsSnapshot()["shortcuts"];
  shortcuts["charset"] = shortcuts["recent"];
  // The flag is set explicitly because the copied entry may be switched off in the file, and a
  // disabled shortcut would not bring about the conflict.
  shortcuts["charset"]["enabled"] = true;
  ASSERT_TRUE(other->commitChanges({{"shortcuts", shortcuts}}, nullptr));

  model_.save(false);
  // WaitForSave tells that the save has ended, not that it succeeded, so a failed commit passes
  // this line too. The message and the remaining changes show the failure.
  ASSERT_TRUE(WaitForSave(model_));
  EXPECT_NE(host_.lastStatus().find("冲突"), std::string::npos) << host_.lastStatus();
  EXPECT_FALSE(model_.draft().changes().empty());
}

TEST_F(SettingsSave, ThreeLayoutKeysAndTheSkinPairAreCommittedTogether) {
  model_.draft().set("vertical", false);
  // Only "vertical" was edited, yet the plan also carries the other two layout keys, so that a
  // commit writes the layout as a whole. Settings outside that group, such as the skin, stay out.
  const CommitPlan layout = PlanCommit(model_.draft().changes(), model_.draft().draft());
  EXPECT_TRUE(layout.changes.contains("showCode"));
  EXPECT_TRUE(layout.changes.contains("hideCandidates"));
  EXPECT_FALSE(layout.changes.contains("skin"));

  model_.reloadPreferences();
  model_.draft().pickSkin("builtin", "星夜");
  model_.draft().set("schema", "桐整句");
  const CommitPlan skin = PlanCommit(model_.draft().changes(), model_.draft().draft());
  EXPECT_EQ(skin.changes["builtinTheme"], "星夜");
  // Choosing a built-in theme also commits an empty "skin", so no earlier skin stays stored beside
  // the new theme.
  EXPECT_EQ(skin.changes["skin"], "");
  // The schema travels in a field of its own and must not appear among the ordinary changes.
  EXPECT_EQ(skin.schema, "桐整句");
  EXPECT_FALSE(skin.changes.contains("schema"));
}

TEST_F(SettingsSave, ACheckpointedDraftComesBackInANewWindow) {
  model_.draft().set("pageSize", 7);
  model_.draft().setText("maxCodeLength", "12x", true);  // reported only when saving
  model_.setSection(3);
  ASSERT_TRUE(model_.checkpointMaintenance());
  ASSERT_TRUE(std::filesystem::exists(root_.checkpoint()));

  // The second model shares nothing with the first but the files under the root, so whatever it
  // shows has come through the checkpoint.
  auto catalog = root_.makeCatalog();
  RecordingHost host;
  SettingsWindowModel reopened(catalog.get(), host);
  reopened.reloadPreferences();
  // Restoring comes after reloadPreferences(), since the draft is laid over the settings just
  // read. The invalid "12x" comes back unchanged, because values are checked only on saving.
  reopened.restoreMaintenanceDraft();
  EXPECT_EQ(reopened.draft().value("pageSize"), 7);
  EXPECT_EQ(reopened.draft().value("maxCodeLength"), "12x");
  EXPECT_EQ(reopened.section(), 3u);
  EXPECT_EQ(host.lastStatus(), "已恢复维护前的草稿，请检查后保存。");
}

TEST_F(SettingsSave, ACheckpointAnswersWithoutWritingWhenNothingIsAtStake) {
  // True means that nothing stands in the way of maintenance, not that a file was written. Without
  // changes, or with the window hidden, the answer is true and no checkpoint appears.
  EXPECT_TRUE(model_.checkpointMaintenance()) << "no changes";
  model_.draft().set("pageSize", 7);
  host_.shown = false;
  EXPECT_TRUE(model_.checkpointMaintenance()) << "hidden";
  EXPECT_FALSE(std::filesystem::exists(root_.checkpoint()));
  host_.shown = true;
  // An open sheet or a running save makes the model answer false even though the draft has
  // changes.
  host_.sheet = true;
  EXPECT_FALSE(model_.checkpointMaintenance()) << "a sheet is open";
  host_.sheet = false;
  model_.save(false);
  ASSERT_TRUE(model_.busy());
  EXPECT_FALSE(model_.checkpointMaintenance()) << "a save runs";
  ASSERT_TRUE(WaitForSave(model_));
}

TEST_F(SettingsSave, MalformedOrStaleCheckpointsAreIgnoredOrFiltered) {
  struct Case {
    const char* name;
    std::string file;
    bool restored;
  } cases[] = {
      {"version 2", R"({"version":2,"changes":{"pageSize":3},"baseline":{}})", false},
      {"changes not an object", R"({"version":1,"changes":[1],"baseline":{}})", false},
      {"not JSON", "{", false},
      {"unknown key dropped", R"({"version":1,"changes":{"gone":1,"pageSize":3},"baseline":{}})",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the draft of the previous case, so a page size of 3 can only come from the file
    // written for this one.
    model_.reloadPreferences();
    std::filesystem::create_directories(root_.checkpoint().parent_path());
    std::ofstream(root_.checkpoint(), std::ios::trunc) << c.file;
    model_.restoreMaintenanceDraft();
    // The comparison yields a bool that must equal the expected one: rejected files must leave
    // some value other than 3. In the last case the unknown key is filtered out while the known
    // one beside it is still restored.
    EXPECT_EQ(model_.draft().value("pageSize") == 3, c.restored);
    EXPECT_FALSE(model_.draft().draft().contains("gone"));
  }
}

TEST_F(SettingsSave, AChangeMadeDuringMaintenanceIsAConflict) {
  model_.draft().set("pageSize", 7);
  ASSERT_TRUE(model_.checkpointMaintenance());
  ASSERT_TRUE(root_.makeCatalog()->commitChanges({{"pageSize", 4}}, nullptr));
  model_.reloadDiscarding();
  EXPECT_FALSE(std::filesystem::exists(root_.checkpoint())) << "the reload button discards it";

  // The file is built by hand with three different values: the baseline is 5, the draft holds 7
  // and the settings now hold 4. Because 4 differs from the baseline, the restore warns, but it
  // still keeps the user's 7.
  ASSERT_TRUE(WriteSettingsCheckpoint(
      root_.checkpoint(),
      [] {
        SettingsDraft draft;
        // reset() sets the baseline and must come first; only the set() after it counts as a
        // change.
        draft.reset({{"pageSize", 5}});
        draft.set("pageSize", 7);
        return draft;
      }(),
      0));
  model_.restoreMaintenanceDraft();
  EXPECT_EQ(model_.draft().value("pageSize"), 7);
  EXPECT_EQ(host_.lastStatus(), "已恢复草稿。部分设置在维护期间发生变化，请核对后保存。");
}

TEST_F(SettingsSave, ASuccessfulSaveRemovesTheCheckpoint) {
  model_.draft().set("pageSize", 6);
  ASSERT_TRUE(model_.checkpointMaintenance());
  model_.save(true);
  ASSERT_TRUE(WaitForSave(model_));
  EXPECT_FALSE(std::filesystem::exists(root_.checkpoint()));
  EXPECT_EQ(host_.closes, 1) << "a save asked to close closes once it succeeded";
}

}  // namespace
}  // namespace tolvane::settings_window::testing

namespace tolvane::settings_window::testing {
namespace {

// Starts the peer program on the same data root, waits for its one line of output, kills it and
// restores its draft here. The peer gets no chance to tidy up, so the draft must be complete on
// disk when it prints "ready".
TEST(SettingsCheckpointAcrossProcesses, ADraftComesBackAfterItsProcessWasKilled) {
  DataRoot root;
  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  const pid_t peer = ::fork();
  ASSERT_GE(peer, 0);
  if (peer == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::execl(TOLVANE_CHECKPOINT_PEER, TOLVANE_CHECKPOINT_PEER, root.path().c_str(), nullptr);
    ::_exit(127);
  }
  ::close(output[1]);
  std::string line;
  char c = 0;
  // Reading stops at the line's end or when the pipe closes. The parent has closed its own write
  // end, so a peer that fails to start gives an empty line instead of blocking this loop for good.
  while (::read(output[0], &c, 1) == 1 && c != '\n')
    line += c;
  ::close(output[0]);
  ::kill(peer, SIGKILL);
  int status = 0;
  ::waitpid(peer, &status, 0);
  // The checks wait until the peer has been killed and reaped, so a failure here leaves no process
  // behind.
  ASSERT_EQ(line, "ready");
  // Death by signal proves that the peer was still running and had not ended by itself.
  ASSERT_TRUE(WIFSIGNALED(status));

  auto catalog = root.makeCatalog();
  RecordingHost host;
  SettingsWindowModel model(catalog.get(), host);
  model.reloadPreferences();
  model.restoreMaintenanceDraft();
  EXPECT_EQ(model.draft().value("pageSize"), 9);
  EXPECT_EQ(model.draft().value("fontSize"), "abc");
  EXPECT_EQ(model.draft().binding("addWord")["enabled"], true);
  EXPECT_EQ(model.section(), 2u);
  // The text in the number field is reported when saving, and nothing is written.
  model.save(false);
  EXPECT_EQ(host.lastStatus(), "字号应为 3 至 200 之间的数字。");
}

}  // namespace
}  // namespace tolvane::settings_window::testing
