// Settings commits, the guarded schema switch and skin removal of one process.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "catalog/profile/profile_files.h"
#include "catalog/schema_catalog/option_values.h"
#include "catalog/settings/selection_key_text.h"
#include "catalog/settings/shortcut_rules.h"
#include "platform/file_lock.h"
#include "platform/main_loop.h"
#include "platform/timer.h"
#include "profile_fixture.h"
#include "settings_fixture.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json = nlohmann::json;
using testing::ReadText;
using testing::SettingsNotices;
using testing::SettingsRoot;

// Each test runs on a fixture object of its own, so it has its own settings root. Catalogs made
// from one root work on the same files, which lets a test reopen what another catalog saved.
class SettingsCommitTest : public ::testing::Test {
 protected:
  // Reads the profile from disk again on every call, so a test can compare what was written with
  // what the catalog holds in memory. The result also covers the schema choice kept in
  // selection.json, given as a plain name without the "native:" prefix.
  json stored() const {
    platform::Error error;
    std::optional<SettingsDocument> document = TLReadProfile(root_.config(), &error);
    EXPECT_TRUE(document) << error.message;
    return document.value_or(json::object());
  }
  fs::path selectionFile() const { return root_.path() / "selection.json"; }

  SettingsRoot root_;
};

TEST_F(SettingsCommitTest, SchemaCommitsKeepTheSelectionBookkeeping) {
  auto catalog = root_.make();
  SettingsNotices notices(*catalog);
  struct Step {
    std::string schema, previous, ordinary;
  };
  const Step steps[] = {
      // A sentence schema is no ordinary one; the prior schema becomes the previous one.
      {"桐整句", "桐码单字", "桐码单字"},
      // The same schema again: a new revision, nothing else moves.
      {"桐整句", "桐码单字", "桐码单字"},
      {"五笔86", "桐整句", "五笔86"},
  };
  // Starts empty, so the first step also proves that a revision was written at all.
  std::string revision;
  int expectedNotices = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.schema);
    ASSERT_TRUE(catalog->saveSelection(step.schema));
    const json document = stored();
    EXPECT_EQ(document["schema"], step.schema);
    EXPECT_EQ(document["previousSchema"], step.previous);
    EXPECT_EQ(document["ordinarySchema"], step.ordinary);
    ASSERT_TRUE(document["selectionRevision"].is_string());
    EXPECT_NE(document["selectionRevision"], revision);
    revision = document["selectionRevision"];
    EXPECT_EQ(catalog->selectedName(), step.schema);
    EXPECT_EQ(catalog->previousSchemeName(), step.previous);
    EXPECT_EQ(catalog->lastOrdinaryName(), step.ordinary);
    EXPECT_EQ(catalog->selectionRevision(), revision);
    // Saving the same schema again still posts a notice, and no step posts more than one.
    EXPECT_EQ(notices.count(), ++expectedNotices);
  }
  // Other keys are not merged: a change replaces the stored value, the rest stays.
  ASSERT_TRUE(catalog->commitChanges({{"pageSize", 6}}, nullptr));
  EXPECT_EQ(stored()["pageSize"], 6);
  // A commit that does not touch the schema leaves the revision alone, so a caller that holds this
  // revision for a later guarded switch is not turned away by it.
  EXPECT_EQ(stored()["selectionRevision"], revision);
  EXPECT_EQ(catalog->inputOptions()["pageSize"], 6);
  EXPECT_EQ(catalog->settingsSnapshot()["pageSize"], 6);
  EXPECT_EQ(catalog->settingsSnapshot()["schema"], "五笔86");
}

// A settings file the program cannot read does not keep the user from saving: the save moves
// it aside, says so once, and writes the settings afresh.
TEST_F(SettingsCommitTest, ASaveOverAnUnreadableFileSetsItAside) {
  // The first line is readable and the JSON after the marker on the second is cut short. The
  // catalog still opens on such a file and reports the problem through settingsReadDiagnostic.
  root_.writeConfig("每页候选个数\t7\n# Tolvane.macOS {broken\n");
  auto catalog = root_.make();
  ASSERT_TRUE(catalog->settingsReadDiagnostic());
  platform::Error error;
  ASSERT_TRUE(catalog->commitChanges({{"pageSize", 6}}, &error)) << error.message;
  EXPECT_EQ(stored()["pageSize"], 6);
  const std::optional<std::string> notice = catalog->takeSettingsNotice();
  ASSERT_TRUE(notice);
  // Only the fixed start of the new file name is compared; the part after the dash is left open.
  EXPECT_NE(notice->find("config.txt.无法读取-"), std::string::npos) << *notice;
  EXPECT_FALSE(catalog->takeSettingsNotice()) << "each notice is shown once";
}

TEST_F(SettingsCommitTest, MultiLineFreeTextsAreCommittedAndReadBack) {
  auto catalog = root_.make();
  // A whitelist typed over several lines in the settings window, and a code mask with a break.
  const json changes = {{"sentenceFullCodeWhitelist", "的是\n了在\n"}, {"codeMask", "a\nb"}};
  platform::Error error;
  ASSERT_TRUE(catalog->commitChanges(changes, &error)) << error.message;
  for (const auto& [key, value] : changes.items()) {
    EXPECT_EQ(stored()[key], value) << key;
    EXPECT_EQ(catalog->inputOptions()[key], value) << key;
  }
  // A mask with a line break is not written under its readable label in the file, yet it is read
  // back, here and by a second catalog.
  EXPECT_EQ(ReadText(root_.config()).find("编码伪装"), std::string::npos);
  // This catalog starts from the files alone, so the value cannot come from the memory of the
  // first one.
  auto reopened = root_.make();
  EXPECT_EQ(reopened->inputOptions()["codeMask"], "a\nb");
  EXPECT_FALSE(reopened->settingsReadDiagnostic());
}

TEST_F(SettingsCommitTest, RefusedCommitsWriteNothing) {
  struct Case {
    const char* what;
    json trailer;
    json changes;
    std::string message;
  };
  const std::string invalid = "设置值无效，未保存。";
  // The cases up to the last are refused for the change itself. In the last one the change is
  // valid, but the stored font size of 250 would remain in the result, so the document is checked
  // as a whole after the change is applied. Its message is two texts joined, the second naming the
  // bad field.
  const Case cases[] = {
      {"a key no editor may write", json::object(), {{"ordinarySchema", "桐码单字"}}, invalid},
      {"an unknown schema", json::object(), {{"schema", "不存在"}}, invalid},
      {"a font size out of range", json::object(), {{"fontSize", 250}}, invalid},
      {"a skin leaving its folder", json::object(), {{"skin", "../b.ssf"}}, invalid},
      {"a user skin that is not there", json::object(), {{"skin", "@user/A/b.ssf"}}, invalid},
      {"an invalid option value", json::object(), {{"pageSize", 0}}, invalid},
      {"the previous schema equal to the current",
       json::object(),
       {{"previousSchema", "桐码单字"}},
       "当前方案与最近方案不能相同，未保存。"},
      {"a broken value left in the file",
       {{"fontSize", 250}},
       {{"pageSize", 6}},
       "保存后的配置仍包含无效字段，未写入。"
       "配置中以下字段无效，暂用已有值或默认值，原文件未改写：fontSize"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_.writeTrailer(c.trailer);
    // Taken before the catalog is made, so the comparison at the end would also show a rewrite
    // caused by opening the file.
    const std::string before = ReadText(root_.config());
    auto catalog = root_.make();
    platform::Error error;
    EXPECT_FALSE(catalog->commitChanges(c.changes, &error));
    EXPECT_EQ(error.domain, "TolvaneSettings");
    EXPECT_EQ(error.code, 2);
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(ReadText(root_.config()), before);
  }
}

// A user skin is accepted once the skin library finds its file, in either kind of commit.
TEST_F(SettingsCommitTest, AUserSkinIsCommittedWhenItsFileExists) {
  const fs::path file = root_.path() / "Skins" / "A" / "b.ssf";
  CatalogServices services;
  // The stub captures the path by reference, so the path is declared before the catalog and
  // outlives it. It knows exactly one name and answers nothing for others.
  services.skins.skinURL = [&](const std::string& name) {
    return name == "@user/A/b.ssf" ? std::optional<fs::path>(file) : std::nullopt;
  };
  auto catalog = root_.make(false, services);
  // The file appears only after the catalog was made, so the skin is looked up at the commit and
  // not taken from a list built at opening.
  fs::create_directories(file.parent_path());
  testing::WriteText(file, "skin");
  ASSERT_TRUE(catalog->commitChanges({{"skin", "@user/A/b.ssf"}}, nullptr));
  EXPECT_EQ(catalog->skinName(), "@user/A/b.ssf");
  // Completion and success are kept apart, so a refused commit ends the wait at once and then
  // fails the check on committed, instead of running into the time limit.
  bool done = false;
  bool committed = false;
  catalog->commitChangesAsync({{"skin", "@user/A/b.ssf"}, {"fontSize", 24}}, std::nullopt,
                              [&](bool success, std::optional<platform::Error>) {
                                done = true;
                                committed = success;
                              });
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return done; }, 10s));
  EXPECT_TRUE(committed);
  EXPECT_EQ(catalog->fontSize(), 24);
}

TEST_F(SettingsCommitTest, HidingTheCandidatesSwitchesBetweenTwoLayouts) {
  auto catalog = root_.make();
  // This start matches neither layout below. The first toggle turns vertical off and keeps
  // showCode on; the second turns vertical on and showCode off. Showing the candidates again
  // therefore does not bring back the showCode value from before.
  ASSERT_TRUE(catalog->commitChanges({{"vertical", true}, {"showCode", true}}, nullptr));
  const json hidden = {{"vertical", false}, {"showCode", true}, {"hideCandidates", true}};
  const json shown = {{"vertical", true}, {"showCode", false}, {"hideCandidates", false}};
  // The third round returns to the hidden layout, which shows that the two states alternate and do
  // not drift.
  for (const json& expected : {hidden, shown, hidden}) {
    SCOPED_TRACE(expected.dump());
    platform::Error error;
    ASSERT_TRUE(catalog->toggleHiddenCandidates(&error)) << error.message;
    const json document = stored();
    for (const auto& [key, value] : expected.items()) {
      EXPECT_EQ(document[key], value) << key;
    }
    EXPECT_EQ(catalog->vertical(), expected["vertical"].get<bool>());
    EXPECT_EQ(catalog->inputOptions()["hideCandidates"], expected["hideCandidates"]);
  }
}

json Binding(bool enabled, int code, std::uint64_t flags, const char* label) {
  return {{"enabled", enabled}, {"code", code}, {"flags", flags}, {"label", label}};
}

// Two editors that started from the same baseline: the second commit merges with the first.
TEST_F(SettingsCommitTest, CompoundValuesMergeWithWhatWasSavedMeanwhile) {
  auto catalog = root_.make();
  // Stands for what the editors saw when they opened. It is passed to the later commits unchanged,
  // although the file has moved on by then.
  const SettingsSnapshot baseline = catalog->settingsSnapshot();
  ASSERT_EQ(baseline["ordinarySelectionKeys"], "1234567890");

  // Starts from all shortcuts of the baseline and changes one, as an editor does that saves the
  // whole set. The merge has to find out which entry really changed.
  SettingsDocument first = baseline["shortcuts"];
  first["recent"] = Binding(true, 46, kControlFlag, "M");
  platform::Error error;
  ASSERT_TRUE(catalog->commitChangesWithSettingsBaseline(
      {{"ordinarySelectionKeys", "q234567890"}, {"shortcuts", first}}, &baseline, &error))
      << error.message;
  SettingsDocument second = baseline["shortcuts"];
  second["addWord"] = Binding(true, 24, kControlFlag, "=");
  ASSERT_TRUE(catalog->commitChangesWithSettingsBaseline(
      {{"ordinarySelectionKeys", "123456789p"}, {"shortcuts", second}}, &baseline, &error))
      << error.message;

  const json document = stored();
  // Against the baseline the first editor changed key 1 to q and the second changed key 10 to p,
  // which gives q23456789p. Groups are compared, not texts, because merged keys may be written
  // with spaces.
  EXPECT_EQ(TLSelectionKeyGroups(document["ordinarySelectionKeys"].get<std::string>()),
            TLSelectionKeyGroups("q23456789p"));
  EXPECT_EQ(document["shortcuts"]["recent"], first["recent"]);
  EXPECT_EQ(document["shortcuts"]["addWord"], second["addWord"]);
  EXPECT_EQ(catalog->shortcuts(), document["shortcuts"]);

  // A third editor binds "language" to the combination "recent" now has: nothing is written.
  SettingsDocument third = baseline["shortcuts"];
  // The change is valid against the baseline and collides only after the merge, when "recent" and
  // "language" would both have code 46 with the control flag. The error then carries the domain of
  // the shortcut merge and not the general settings domain.
  third["language"] = Binding(true, 46, kControlFlag, "M");
  const std::string before = ReadText(root_.config());
  EXPECT_FALSE(
      catalog->commitChangesWithSettingsBaseline({{"shortcuts", third}}, &baseline, &error));
  EXPECT_EQ(error.domain, "Tolvane.ShortcutMerge");
  EXPECT_EQ(ReadText(root_.config()), before);

  // Selection keys against a selection-keys baseline alone.
  ASSERT_TRUE(catalog->commitChangesWithSelectionBaseline({{"ordinarySelectionKeys", "1w34567890"}},
                                                          std::string("1234567890"), &error))
      << error.message;
  // The file held q23456789p. This edit changed only the second key, from 2 to w, so q and p from
  // the earlier commits stay.
  EXPECT_EQ(TLSelectionKeyGroups(stored()["ordinarySelectionKeys"].get<std::string>()),
            TLSelectionKeyGroups("qw3456789p"));
}

TEST_F(SettingsCommitTest, ABusySettingsLockRefusesWithTheWritersText) {
  int archived = 0;
  CatalogServices services;
  services.skins.archiveSkin = [&](const std::string&, platform::Error*) {
    ++archived;
    return std::optional<fs::path>(root_.path() / "archived.ssf");
  };
  auto catalog = root_.make(false, services);
  // The test holds the same lock file that the catalog uses. The attempts below are refused
  // although the holder lives in the same process.
  std::optional<platform::FileLock> held =
      platform::FileLock::TryAcquire(fs::path(root_.config()).concat(".lock"));
  ASSERT_TRUE(held);
  struct Case {
    const char* what;
    std::function<bool(platform::Error*)> attempt;
    int code;
    std::string message;
  };
  // Would let the switch go through, so the refusal can come only from the lock.
  const auto keep = [] { return true; };
  const std::string saving = "设置正在由其他进程保存或无法写入，请稍后重试。";
  // Plain commits and the toggle report code 3, while the schema switch and the skin removal
  // report code 4 with texts of their own.
  const Case cases[] = {
      {"commit",
       [&](auto* e) {
         return catalog->commitChanges({{"pageSize", 6}}, e);
       },
       3, saving},
      {"toggle", [&](auto* e) { return catalog->toggleHiddenCandidates(e); }, 3, saving},
      {"switch", [&](auto* e) { return catalog->saveSelection("桐整句", "桐码单字", keep, e); }, 4,
       "设置正在保存，请稍后再切换。"},
      {"skin removal",
       [&](auto* e) { return catalog->archiveSkin("@user/A/b.ssf", e).has_value(); }, 4,
       "设置或皮肤正在由其他进程修改，请稍后重试。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Error error;
    EXPECT_FALSE(c.attempt(&error));
    EXPECT_EQ(error.domain, "TolvaneSettings");
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.message, c.message);
  }
  // The lock is taken before the skin service is called, so a refused removal does not reach it.
  EXPECT_EQ(archived, 0);
  // Nothing wrote this file before, so its absence shows that no attempt created it.
  EXPECT_FALSE(fs::exists(root_.config()));
}

// The settings window's commit waits for the lock in the background: it succeeds once the
// holder lets go within the wait, and fails with the wait's text when the lock stays busy.
TEST_F(SettingsCommitTest, TheBackgroundCommitWaitsForTheLockAtMostTwoSeconds) {
  auto catalog = root_.make();
  SettingsNotices notices(*catalog);
  const fs::path lockPath = fs::path(root_.config()).concat(".lock");
  for (const bool release : {true, false}) {
    SCOPED_TRACE(release ? "released" : "kept");
    std::optional<platform::FileLock> held = platform::FileLock::TryAcquire(lockPath);
    ASSERT_TRUE(held);
    // An earlier apply error is put in place so that both outcomes can be seen: a successful
    // commit clears it, a failed one leaves it.
    catalog->setSettingsApplyError("常用字集准备失败。");
    // Serves as the completion flag and the outcome at once, as it stays empty until the callback
    // runs.
    std::optional<std::pair<bool, std::optional<platform::Error>>> result;
    catalog->commitChangesAsync({{"pageSize", 8}}, std::nullopt,
                                [&](bool success, std::optional<platform::Error> error) {
                                  result.emplace(success, std::move(error));
                                });
    // Declared outside the if, so that the timer still exists while the main loop runs below, and
    // after held, so that it is destroyed before the lock it refers to.
    platform::Timer letGo;
    if (release) {
      // 300 ms lies well inside the two-second wait. The release happens while the main loop runs,
      // so the wait for the lock must not block that loop.
      letGo = platform::Timer::OneShot(300ms, [&] { held.reset(); });
    }
    // The limit of 10 seconds leaves room for the full two-second wait of the second pass.
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return result.has_value(); }, 10s));
    EXPECT_EQ(result->first, release);
    if (release) {
      EXPECT_EQ(result->second, std::nullopt);
      EXPECT_EQ(catalog->inputOptions()["pageSize"], 8);
      EXPECT_EQ(catalog->settingsApplyError(), std::nullopt);
      EXPECT_EQ(notices.count(), 1);
    } else {
      ASSERT_TRUE(result->second);
      EXPECT_EQ(result->second->code, 3);
      EXPECT_EQ(result->second->message, "无法取得设置写锁（最多等待2秒），草稿已保留，请重试。");
      EXPECT_EQ(catalog->settingsApplyError(), "常用字集准备失败。");
    }
    // The second pass starts without the file that the first one wrote. Removing a file that is
    // not there is no error.
    fs::remove(root_.config());
  }
}

TEST_F(SettingsCommitTest, SelectionKeysAreSavedAndReadInTheBackground) {
  auto catalog = root_.make();
  SettingsNotices notices(*catalog);
  struct Case {
    std::optional<std::string> keys;
    std::string baseline;
    std::optional<std::string> result;
    int notices;
  };
  // Given keys are saved against the baseline, no keys means a read. The cases build on each other
  // in this order: the second reads what the first saved, and the third is refused because q is
  // bound twice.
  const Case cases[] = {
      {"q234567890", "1234567890", "q234567890", 1},
      {std::nullopt, "", "q234567890", 1},
      {"qq34567890", "1234567890", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.value_or("read"));
    bool done = false;
    std::optional<std::string> result;
    std::optional<platform::Error> failure;
    catalog->transferSelectionKeys(
        c.keys, c.baseline,
        [&](std::optional<std::string> text, std::optional<platform::Error> error) {
          done = true;
          result = std::move(text);
          failure = std::move(error);
        });
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return done; }, 10s));
    // Must stop the test on a mismatch, because the next lines dereference the result.
    ASSERT_EQ(result.has_value(), c.result.has_value());
    if (c.result) {
      EXPECT_EQ(TLSelectionKeyGroups(*result), TLSelectionKeyGroups(*c.result));
    } else {
      EXPECT_TRUE(failure);
    }
    // The counter runs across all cases, so it stays at 1 when neither the read nor the refused
    // save posts a notice.
    EXPECT_EQ(notices.count(), c.notices);
    EXPECT_EQ(TLSelectionKeyGroups(OptionText(catalog->inputOptions(), "ordinarySelectionKeys")),
              TLSelectionKeyGroups("q234567890"));
  }
}

TEST_F(SettingsCommitTest, AFailedRetireRestoresTheSelectionFileByteForByte) {
  // The spaces inside the braces are not what a JSON writer puts out by default, so a restore that
  // parsed the file and wrote it again would show up in the text comparison.
  const std::string handWritten = "{ \"schema\": \"native:桐码单字\", \"recent\": \"\" }";
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "file existed" : "no file");
    // Clears what the previous pass left behind, so that the second pass really starts without a
    // file.
    fs::remove(selectionFile());
    if (existed) {
      testing::WriteText(selectionFile(), handWritten);
    }
    auto catalog = root_.make();
    SettingsNotices notices(*catalog);
    bool staged = false;
    platform::Error error;
    EXPECT_FALSE(catalog->saveSelection(
        "桐整句", "桐码单字", std::nullopt,
        [&] {
          // The retire block runs when the new schema is already on disk but not yet final.
          // Returning false makes the catalog undo the write.
          staged = stored()["schema"] == "桐整句";
          return false;
        },
        &error));
    EXPECT_TRUE(staged);
    EXPECT_EQ(error.code, 4);
    EXPECT_EQ(error.message, "文档状态已改变，未切换方案；原方案设置已恢复。");
    // Without an earlier file the undo has to delete the new one; an empty or default file in its
    // place would fail here.
    EXPECT_EQ(fs::exists(selectionFile()), existed);
    if (existed) {
      EXPECT_EQ(ReadText(selectionFile()), handWritten);
    }
    EXPECT_EQ(catalog->selectedName(), "桐码单字");
    // A switch that was undone changes nothing for observers, so no notice goes out.
    EXPECT_EQ(notices.count(), 0);
  }
}

TEST_F(SettingsCommitTest, TheGuardedSwitchChecksWhatTheCallerSaw) {
  auto catalog = root_.make();
  ASSERT_TRUE(catalog->saveSelection("桐整句"));
  const std::string revision = catalog->selectionRevision();
  // Created after the first save, so that save does not count.
  SettingsNotices notices(*catalog);
  struct Case {
    const char* what;
    std::string expected;
    std::optional<std::string> revision;
    bool withRetire;
    std::string message;
  };
  // Each case spoils one argument of an otherwise acceptable call: the retire block, the schema
  // expected on disk or the revision. The last one refuses even though the expected schema
  // matches, since the same schema may have been chosen again in the meantime.
  const Case cases[] = {
      {"no retire block", "桐整句", revision, false, "方案切换正在进行。"},
      {"another selection on disk", "桐码单字", revision, true,
       "方案已被其他窗口修改，请重新选择。"},
      {"a newer selection", "桐整句", "旧的", true, "已有更新的方案选择，已取消此前的延迟切换。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Error error;
    // An empty function stands for a missing retire block, and the switch is refused for it.
    TolvaneSchemaCatalog::RetireBlock retire;
    if (c.withRetire) {
      retire = [] { return true; };
    }
    EXPECT_FALSE(catalog->saveSelection("五笔86", c.expected, c.revision, retire, &error));
    EXPECT_EQ(error.code, 4);
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(stored()["schema"], "桐整句");
  }

  // Inside the retire block a second switch is refused, and nothing is applied yet.
  std::string nested;
  std::string selectedInside;
  platform::Error error;
  // The revision from the start is still accepted here, as the refused attempts above did not
  // change it.
  ASSERT_TRUE(catalog->saveSelection(
      "桐码单字", "桐整句", revision,
      [&] {
        platform::Error inner;
        // The expected schema is the one already staged on disk, so the refusal is due to the
        // running switch and not to a mismatch.
        catalog->saveSelection(
            "五笔86", "桐码单字", [] { return true; }, &inner);
        nested = inner.message;
        // The catalog still reports the old schema at this point and takes over the new one only
        // after the block has returned true.
        selectedInside = catalog->selectedName();
        return true;
      },
      &error))
      << error.message;
  EXPECT_EQ(nested, "方案切换正在进行。");
  EXPECT_EQ(selectedInside, "桐整句");
  EXPECT_EQ(catalog->selectedName(), "桐码单字");
  EXPECT_EQ(catalog->previousSchemeName(), "桐整句");
  EXPECT_EQ(notices.count(), 1);
}

// A group left half published by a killed writer is completed before the switch keeps its
// rollback copy, so a failed retire goes back to what readers saw, not to the stale file.
TEST_F(SettingsCommitTest, AFailedRetireAfterAnInterruptedWriteKeepsTheJournalsSelection) {
  // This is the stale state: the selection file still names the schema from before the interrupted
  // write.
  testing::WriteText(selectionFile(), json{{"schema", "native:桐码单字"}, {"recent", ""}}.dump());
  const std::string pending =
      json{{"schema", "native:桐整句"}, {"recent", "native:桐码单字"}}.dump();
  // The journal maps a file name to the full text that file should get, so the selection document
  // is stored as a JSON string inside JSON.
  testing::WriteText(root_.path() / ".profile-pending.json",
                     json{{"selection.json", pending}}.dump());
  auto catalog = root_.make();
  // The catalog already reports the schema from the journal, which is why the switch below passes
  // it as the expected one.
  ASSERT_EQ(catalog->selectedName(), "桐整句");
  platform::Error error;
  EXPECT_FALSE(catalog->saveSelection(
      "桐码单字", "桐整句", std::nullopt, [] { return false; }, &error));
  EXPECT_EQ(error.message, "文档状态已改变，未切换方案；原方案设置已恢复。");
  // A rollback copy taken from the stale file would give 桐码单字 here.
  EXPECT_EQ(stored()["schema"], "桐整句");
  EXPECT_EQ(stored()["previousSchema"], "桐码单字");
  EXPECT_FALSE(fs::exists(root_.path() / ".profile-pending.json"));
}

TEST_F(SettingsCommitTest, TheSkinInUseIsNeverRemoved) {
  std::vector<std::string> archived;
  CatalogServices services;
  // Records each name and reports success without moving anything, so an empty list proves that
  // the catalog refused before it called the service.
  services.skins.archiveSkin = [&](const std::string& name, platform::Error*) {
    archived.push_back(name);
    return std::optional<fs::path>(root_.path() / "archived.ssf");
  };
  struct Case {
    const char* what;
    json trailer;
    std::string name;
    std::string message;  // empty: archived
  };
  // With the number 3 stored as skin, the catalog cannot tell which skin is in use, so it refuses
  // and does not assume that the named one is free.
  const Case cases[] = {
      {"the stored skin",
       {{"skin", "@user/A/a.ssf"}},
       "@user/A/a.ssf",
       "此皮肤正在使用，请先选择其他皮肤并保存。"},
      {"a stored skin that is no text", {{"skin", 3}}, "@user/A/a.ssf", "皮肤配置无效，未移除。"},
      {"another skin", {{"skin", "@user/A/a.ssf"}}, "@user/B/b.ssf", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stub writes to this one list in every round, so names from an earlier case have to go
    // first.
    archived.clear();
    root_.writeTrailer(c.trailer);
    // Made after the trailer is written, so the catalog opens with the stored skin of this case.
    auto catalog = root_.make(false, services);
    platform::Error error;
    const std::optional<fs::path> result = catalog->archiveSkin(c.name, &error);
    if (c.message.empty()) {
      EXPECT_EQ(result, root_.path() / "archived.ssf");
      EXPECT_EQ(archived, std::vector<std::string>{c.name});
    } else {
      EXPECT_EQ(result, std::nullopt);
      EXPECT_EQ(error.code, 4);
      EXPECT_EQ(error.message, c.message);
      EXPECT_TRUE(archived.empty());
    }
  }
}

}  // namespace
}  // namespace tolvane::catalog
