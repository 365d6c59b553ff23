/*
 * Prepares data roots from small bundles made on the spot and checks what reaches the disk, what
 * is kept for the user and what is reported. The fixture writes a bundle with its manifest into a
 * temporary folder; a typical test prepares the root, edits or damages something, perhaps installs
 * another bundle version, then prepares again and compares. The baseline and the version stamp
 * under .tolvane carry state from one preparation to the next, so the order of these steps decides
 * the result. Cases that kill the process, limit its file sizes or run several at once use child
 * processes.
 */
#include "catalog/data_directory/data_directory_preparation.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

#include "catalog/data_directory/data_layout_support.h"
#include "catalog/profile/profile_files.h"
#include "catalog/profile/unreadable_profile.h"
#include "catalog_fixture.h"
#include "platform/file_lock.h"
#include "platform/sha256.h"
#include "platform/system_log.h"
#include "platform/user_notices.h"
#include "profile_fixture.h"
#include "tests/support/ordinary_account.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::ReadText;
using testing::TemporaryFolder;
using testing::Utf8Path;
using testing::WriteText;

const std::string kTable = "码表/桐码单字/桐码单字.txt";
const std::string kRules = "码表/桐码单字/构词.txt";
const std::string kSkin = "Skins/简约/a.ssf";

// A bundle with editable resources, and a data root to prepare from it.
class DataDirectory : public ::testing::Test {
 protected:
  // Only the bundle is written here. The root is left unprepared, so that a test can first lay
  // down files of its own.
  DataDirectory() {
    Install("1", {{kTable, "a\t啊\n"}, {kRules, "rules v1\n"}, {kSkin, "Skin v1"}});
  }

  fs::path Resources() const { return folder.path() / "Tolvane.app/Contents/Resources"; }
  fs::path Root() const { return folder.path() / "data"; }
  fs::path Config() const { return Root() / "config.txt"; }
  fs::path Data(std::string_view relative) const { return Root() / Utf8Path(relative); }

  // Installs the resources (data-root path to content) as bundle version `version`.
  void Install(const std::string& version, const std::map<std::string, std::string>& files) {
    // The manifest is built anew on each call: a file left out of `files` is gone from the
    // manifest, though its source from an earlier call stays in the bundle folder.
    json manifest = json::object();
    for (const auto& [destination, content] : files) {
      std::string source = destination.starts_with("码表/")
                               ? "Tables/" + destination.substr(std::string("码表/").size())
                               : destination;
      WriteText(Resources() / Utf8Path(source), content);
      // The digest is taken from the content just written, so source and manifest agree until a
      // test alters one of them.
      manifest[destination] = {{"source", source}, {"sha256", platform::Sha256Hex(content)}};
    }
    WriteText(Resources() / "editable-resources.json", manifest.dump());
    WriteText(Resources().parent_path() / "Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleVersion</key><string>" +
                  version + "</string></dict></plist>\n");
  }

  bool Prepare(platform::Error* error = nullptr) {
    platform::Error ignored;
    return TLPrepareDataDirectory(Resources(), Config(), error ? error : &ignored);
  }

  // A failed ASSERT here returns from this helper only; the calling test is marked as failed but
  // runs on.
  void PrepareOk() {
    platform::Error error;
    ASSERT_TRUE(Prepare(&error)) << error.message;
  }

  // Falls back to an empty object, since a function that returns a value cannot use ASSERT; the
  // caller's comparisons then fail instead of reading a missing document.
  json Settings() {
    platform::Error error;
    std::optional<SettingsDocument> document = TLReadProfile(Config(), &error);
    EXPECT_TRUE(document) << error.message;
    return document.value_or(json::object());
  }

  TemporaryFolder folder;
};

// A file replaced through a rename gets another inode, so an equal number before and after shows
// that it was not replaced. A write in place would not show, and a missing file gives 0.
ino_t Inode(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST_F(DataDirectory, FreshRootGetsResourcesDefaultsBaselineAndStamp) {
  PrepareOk();
  EXPECT_EQ(ReadText(Data(kTable)), "a\t啊\n");
  EXPECT_EQ(ReadText(Data(kSkin)), "Skin v1");
  json baseline = json::parse(ReadText(Data(".tolvane/baseline.json")));
  // The baseline maps each data-root path to the digest of the content installed there, which is
  // how a later upgrade can tell an untouched file from an edited one.
  EXPECT_EQ(baseline[kTable], platform::Sha256Hex("a\t啊\n"));
  EXPECT_FALSE(ReadText(Data(".tolvane/editable-resources.version")).empty());
  struct stat hidden {};
  ASSERT_EQ(::stat(Data(".tolvane").c_str(), &hidden), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(hidden.st_mode & 0777, 0700u);
  struct stat settingsFile {};
  ASSERT_EQ(::stat(Config().c_str(), &settingsFile), 0);
  EXPECT_EQ(settingsFile.st_mode & 0777, 0600u) << "the settings hold what the user types";
  json settings = Settings();
  EXPECT_EQ(settings["schema"], "桐码单字");
  EXPECT_EQ(settings["pageSize"], 5);
  // The fixture's bundle ships only 简约/a.ssf, so the default skin is recorded without being
  // present in the root.
  EXPECT_EQ(settings["skin"], TLDefaultSkinName());
  EXPECT_EQ(settings["ordinarySelectionKeys"], "1 2 3 4 5 6 7 8 9 0");
}

// What killed writers left is swept at the next start: only the program's own temporary names,
// and only those older than a minute, which no live writer can still be using.
TEST_F(DataDirectory, LeftoversOfKilledWritesAreSweptAtTheNextStart) {
  // This first run also brings the installation up to date, so the second one has to sweep
  // although there is nothing to install.
  PrepareOk();
  // Two cases are too young to be swept. The last three are old but must stay: their names
  // resemble temporary ones at most, such as .import- with nothing after the dash.
  struct Case {
    std::string leftover;  // a file, or a staging folder when `inside` names a file in it
    std::string inside;
    bool old;
    bool swept;
  } cases[] = {
      {".config.txt.tmp-4242-0-99", "", true, true},
      {".config.txt.tmp-4242-1-99", "", false, false},
      {".tolvane/.baseline.json.tmp-7-0-1", "", true, true},
      {"码表/五笔86/.用户调整.txt.tmp-7-3-1", "", true, true},
      {"码表/Rime/.default.custom.yaml.tmp-7-4-1", "", true, true},
      {"码表/Rime/.source-import-0A1B", "a.dict.yaml", true, true},
      {"码表/Rime/.restore-0A1B", "", true, true},
      {"码表/Rime/.pinyin.dict.yaml.copy-0000000A-0000-4000-8000-000000000000", "", true, true},
      {"Skins/.import-0A1B", "big.ssf", true, true},
      {"Skins/.import-0A1C", "big.ssf", false, false},
      {"Skins/简约/.skin-0A1B", "", true, true},
      {"字体/.import-0A1B", "a.ttf", true, true},
      {".notes.tmp-by-the-user", "", true, false},
      {"Skins/.import-", "", true, false},
      {"码表/五笔86/自造词.txt", "", true, false},
  };
  const auto past = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const Case& c : cases) {
    const fs::path leftover = Data(c.leftover);
    WriteText(c.inside.empty() ? leftover : leftover / c.inside, "x");
    // The time is set after the write, because creating a file inside a staging folder renews the
    // folder's own time. Only the folder is made old, not the file in it.
    if (c.old)
      fs::last_write_time(leftover, past);
  }
  PrepareOk();
  for (const Case& c : cases)
    EXPECT_EQ(fs::exists(Data(c.leftover)), !c.swept) << c.leftover;
}

TEST_F(DataDirectory, UnchangedInstallationTouchesNothing) {
  PrepareOk();
  // With the same installation a deleted skin is not put back, so a user's deletion holds across
  // ordinary starts.
  fs::remove(Data(kSkin));
  ino_t config = Inode(Config());
  PrepareOk();
  EXPECT_FALSE(fs::exists(Data(kSkin)));
  EXPECT_EQ(Inode(Config()), config);
}

TEST_F(DataDirectory, UserEditSurvivesUpgradesUntilTheUserRestoresTheInstalledText) {
  PrepareOk();
  WriteText(Data(kTable), "a\t啊\nb\t吧\n");
  // The table now differs on both sides, the rules only in the bundle and the skin on neither.
  // Only the rules may be replaced.
  Install("2", {{kTable, "a\t阿\n"}, {kRules, "rules v2\n"}, {kSkin, "Skin v1"}});
  PrepareOk();
  EXPECT_EQ(ReadText(Data(kTable)), "a\t啊\nb\t吧\n");
  EXPECT_EQ(ReadText(Data(kRules)), "rules v2\n");

  // The baseline still holds the digest of version 1's table, as version 2's was never installed
  // over the edit. The restored text matches it, counts as untouched again and gives way to
  // version 3.
  WriteText(Data(kTable), "a\t啊\n");  // back to what was installed first
  Install("3", {{kTable, "a\t阿\n"}, {kRules, "rules v2\n"}, {kSkin, "Skin v3"}});
  PrepareOk();
  EXPECT_EQ(ReadText(Data(kTable)), "a\t阿\n");
  EXPECT_EQ(ReadText(Data(kSkin)), "Skin v3");
}

// The copy is there before the first preparation. Recording its digest without rewriting it lets
// later upgrades treat it like an installed file.
TEST_F(DataDirectory, ExistingEqualCopyIsRecordedWithoutBeingWritten) {
  WriteText(Data(kSkin), "Skin v1");
  ino_t skin = Inode(Data(kSkin));
  PrepareOk();
  EXPECT_EQ(Inode(Data(kSkin)), skin);
  EXPECT_EQ(json::parse(ReadText(Data(".tolvane/baseline.json")))[kSkin],
            platform::Sha256Hex("Skin v1"));
}

TEST_F(DataDirectory, MissingBaselineReChecksResourcesWithoutMigratingAgain) {
  PrepareOk();
  // The version stamp stays, so it is the missing baseline alone that makes the next run look at
  // the resources again and bring back the skin.
  fs::remove(Data(".tolvane/baseline.json"));
  fs::remove(Data(kSkin));
  WriteText(Data("Fonts/a.ttf"), "font");  // an older-layout item, only moved on the first run
  PrepareOk();
  EXPECT_EQ(ReadText(Data(kSkin)), "Skin v1");
  EXPECT_TRUE(fs::exists(Data(".tolvane/baseline.json")));
  EXPECT_TRUE(fs::exists(Data("Fonts/a.ttf")));
}

// A damaged baseline cannot say which files are still as installed: every file that differs is
// kept as the user's, the baseline is set aside and recorded afresh, and the start goes on.
TEST_F(DataDirectory, DamagedBaselineIsSetAsideAndEveryChangedFileKept) {
  PrepareOk();
  // This is valid JSON but not an object, so the damage lies in the shape and not in the syntax.
  WriteText(Data(".tolvane/baseline.json"), "[]");
  Install("2", {{kTable, "x\n"}});
  PrepareOk();
  // Nobody edited this table, yet it is kept: without the baseline nothing proves that it is still
  // as installed.
  EXPECT_EQ(ReadText(Data(kTable)), "a\t啊\n");
  EXPECT_TRUE(json::parse(ReadText(Data(".tolvane/baseline.json"))).is_object());
  std::vector<std::string> aside;
  for (const fs::directory_entry& entry : fs::directory_iterator(Data(".tolvane")))
    if (entry.path().filename().string().starts_with("baseline.json.无法读取-"))
      aside.push_back(ReadText(entry.path()));
  EXPECT_EQ(aside, std::vector<std::string>{"[]"});
}

// A folder in a resource's place is passed over, and the user told so once.
TEST_F(DataDirectory, AnUnreadableResourceIsLeftAsItIsAndThePreparationGoesOn) {
  PrepareOk();
  fs::remove(Data(kTable));
  fs::create_directories(Data(kTable) / "kept");
  Install("2", {{kTable, "x\n"}});
  // Empties the queue, so that the notices taken below come from the next preparation alone.
  platform::TakeUserNotices();
  PrepareOk();
  EXPECT_TRUE(fs::is_directory(Data(kTable) / "kept"));
  // Version 2's manifest no longer names the skin; a resource dropped from the bundle stays in the
  // root.
  EXPECT_EQ(ReadText(Data(kSkin)), "Skin v1");
  EXPECT_EQ(platform::TakeUserNotices(),
            std::vector<std::string>{"栖桐数据文件不是普通文件，已跳过：" + Data(kTable).string()});
  PrepareOk();
  EXPECT_EQ(platform::TakeUserNotices(), std::vector<std::string>{});
}

// A built-in table that holds no text and no code, or a skin that is no skin archive, is set
// aside at the next start, even one whose installation is current, and the built-in file
// installed again; the user's own text or archive stays.
TEST_F(DataDirectory, ABuiltInFileOfNoUseIsSetAsideAndInstalledAgain) {
  PrepareOk();
  const struct {
    // A reference suffices, because the two names used below are constants that outlive the array.
    const std::string& file;
    // Bytes are built with an explicit length where needed: a literal that begins with a zero byte
    // would otherwise give an empty string.
    std::string bytes;
    const char* notice;  // what the notice of a file set aside says
  } cases[] = {
      {kTable, std::string("\0\1\2\3\xff", 5), "码表不是可读的文本"},
      {kTable, "b\t不\n", nullptr},
      {kSkin, "<html>", "皮肤不是皮肤包"},
      {kSkin, std::string("PK\3\4 mine", 9), nullptr},
  };
  for (const auto& [file, bytes, notice] : cases) {
    SCOPED_TRACE(file + ": " + bytes);
    // Read before the damage, as this is the content expected back when the file is set aside.
    const std::string installed = ReadText(Data(file));
    WriteText(Data(file), bytes);
    std::vector<std::string> logged;
    platform::SetSystemLogCapture([&](const std::string& line) { logged.push_back(line); });
    PrepareOk();
    // The capture refers to `logged`, a local of this round, so it has to be removed before the
    // round ends.
    platform::SetSystemLogCapture({});
    EXPECT_EQ(ReadText(Data(file)), notice ? installed : bytes);
    const std::string asideName = Data(file).filename().string() + ".无法读取-";
    std::vector<fs::path> aside;
    for (const fs::directory_entry& entry : fs::directory_iterator(Data(file).parent_path()))
      if (entry.path().filename().string().starts_with(asideName))
        aside.push_back(entry.path());
    // Stops the test on a wrong count, because the checks below index the first element of both
    // lists.
    ASSERT_EQ(aside.size(), notice ? 1u : 0u);
    ASSERT_EQ(logged.size(), aside.size());
    if (notice) {
      EXPECT_EQ(ReadText(aside[0]), bytes);
      EXPECT_NE(logged[0].find(notice), std::string::npos) << logged[0];
      EXPECT_NE(logged[0].find(aside[0].string()), std::string::npos) << logged[0];
      // The file set aside is removed so that the next round on the same folder counts from zero.
      fs::remove(aside[0]);
    }
    WriteText(Data(file), installed);
  }
}

// A built-in file its user may not read is set aside at the next start, kept for them, and the
// built-in file installed again. Tried as an ordinary account: the superuser reads it anyway.
TEST_F(DataDirectory, ABuiltInFileNobodyMayReadIsSetAsideAndInstalledAgain) {
  PrepareOk();
  const std::string installed = ReadText(Data(kTable));
  // The root is prepared first and then handed over, so that the other account owns the files and
  // may change their permissions itself.
  test_support::HandOverToOrdinaryAccount(folder.path());
  const auto start = [&] {
    fs::permissions(Data(kTable), fs::perms::none);
    platform::TakeUserNotices();
    PrepareOk();
    EXPECT_EQ(ReadText(Data(kTable)), installed);
    const std::vector<std::string> notices = platform::TakeUserNotices();
    ASSERT_EQ(notices.size(), 1u);
    const std::string told =
        "栖桐数据文件无法读取（" + std::string(std::strerror(EACCES)) + "），已移至 ";
    ASSERT_TRUE(notices[0].starts_with(told)) << notices[0];
    // The path runs from the end of the fixed text to the full-width colon. `find` counts from the
    // start of the notice, so with 70 bytes of fixed text and the colon at byte 130 the path is 60
    // bytes long.
    const fs::path aside = notices[0].substr(told.size(), notices[0].find("：") - told.size());
    EXPECT_EQ(aside.parent_path(), Data(kTable).parent_path());
    // The file set aside still has no permissions at all: it was moved as it was, not copied or
    // opened up.
    EXPECT_EQ(fs::status(aside).permissions(), fs::perms::none);
  };
  EXPECT_TRUE(test_support::RunAsOrdinaryAccount(start));
}

TEST_F(DataDirectory, UnsafeManifestPathsAreRefused) {
  fs::create_directories(folder.path() / "elsewhere");
  fs::create_directories(Root());
  // Skins now leads out of the root, so Skins/a.ssf must be refused although its spelling is
  // harmless. The other paths are refused for their form: a parent step, a dot step and an
  // absolute path.
  fs::create_directory_symlink(folder.path() / "elsewhere", Root() / "Skins");
  const char* destinations[] = {"../escape.txt", "码表/./x.txt", "/abs.txt", "Skins/a.ssf"};
  for (const char* destination : destinations) {
    SCOPED_TRACE(destination);
    // The source exists and its digest is right, which leaves the destination as the only reason
    // for a refusal.
    json manifest = {
        {destination,
         {{"source", "Skins/简约/a.ssf"}, {"sha256", platform::Sha256Hex("Skin v1")}}}};
    WriteText(Resources() / "editable-resources.json", manifest.dump());
    platform::Error error;
    EXPECT_FALSE(Prepare(&error));
    EXPECT_EQ(error.message, std::string("资源路径无效：") + destination);
  }
  EXPECT_TRUE(fs::is_empty(folder.path() / "elsewhere"));
  EXPECT_FALSE(fs::exists(folder.path() / "escape.txt"));
}

TEST_F(DataDirectory, SourceDigestMismatchIsRefused) {
  // The manifest keeps the digest of the earlier content, so the source no longer matches it.
  WriteText(Resources() / "Skins/简约/a.ssf", "tampered");
  platform::Error error;
  EXPECT_FALSE(Prepare(&error));
  EXPECT_EQ(error.message, "随包文件校验失败：Skins/简约/a.ssf");
  // The stamp marks an installation as done, so a failed preparation must not leave one.
  EXPECT_FALSE(fs::exists(Data(".tolvane/editable-resources.version")));
}

// A manifest, baseline or resource above the limit is refused from its size, before a byte of
// it is read (the file here is sparse), with the system's own error.
TEST_F(DataDirectory, AnOverLongFileIsRefusedBeforeItIsRead) {
  // One byte above the limit is the smallest size that has to be refused.
  fs::resize_file(Resources() / "editable-resources.json", kWholeFileLimit + 1);
  platform::Error error;
  EXPECT_FALSE(Prepare(&error));
  EXPECT_EQ(error.domain, "posix");
  EXPECT_EQ(error.code, EFBIG);
  EXPECT_FALSE(fs::exists(Data(".tolvane/editable-resources.version")));
}

TEST_F(DataDirectory, FullDiskFailsAndTheNextStartRepeatsTheWork) {
  PrepareOk();
  WriteText(Data(kTable), "a\t啊\nmine\n");
  // The rules' 200000 bytes exceed the 65536 that the child below may write to a file, while the
  // other files stay far under it.
  Install("2", {{kTable, "v2\n"}, {kRules, std::string(200000, 'r')}, {kSkin, "Skin v1"}});
  int status = testing::RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Stands in for a full disk: a write past the limit fails with an error once SIGXFSZ is
    // ignored, where the signal would otherwise end the process. The hard limit is lowered too,
    // which an ordinary process cannot undo, hence the child.
    rlimit limit{65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    platform::Error error;
    bool prepared = TLPrepareDataDirectory(Resources(), Config(), &error);
    ::_exit(!prepared && !error.message.empty() ? 0 : 1);
  });
  EXPECT_TRUE(testing::ExitedWith(status, 0));
  // The old rules are still whole, so the failed write did not leave a shortened file in their
  // place.
  EXPECT_EQ(ReadText(Data(kRules)), "rules v1\n");
  EXPECT_EQ(ReadText(Data(kTable)), "a\t啊\nmine\n");
  PrepareOk();
  EXPECT_EQ(ReadText(Data(kRules)), std::string(200000, 'r'));
  EXPECT_EQ(ReadText(Data(kTable)), "a\t啊\nmine\n");
}

// Whatever the settings files hold, the program starts: the damaged one is moved aside, and
// only its settings take their defaults.
TEST_F(DataDirectory, AnUnreadableSettingsFileIsSetAsideAndThePreparationGoesOn) {
  const struct {
    const char* file;
    std::string text;
  } cases[] = {
      {"config.txt", "每页候选个数\t7\n# Tolvane.macOS {broken\n"},
      {"config.txt", "每页候选个数\t7\n\xff\n"},
      {"selection.json", R"({"schema":""})"},
      {".profile-pending.json", R"({"other.txt":"x"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(Root());
    PrepareOk();
    // A stamp that matches no bundle makes the next run treat the installation as new and do its
    // full work.
    WriteText(Data(".tolvane/editable-resources.version"), "an older installation");
    // Written before the damaged text: in the config.txt cases that text replaces it, in the
    // others the page size of 7 stays readable.
    WriteText(Config(), "每页候选个数\t7\n");
    WriteText(Data(c.file), c.text);
    PrepareOk();
    EXPECT_FALSE(TLTakeProfileNotices().empty());
    bool aside = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(Root()))
      aside =
          aside || entry.path().filename().string().starts_with(std::string(c.file) + ".无法读取-");
    EXPECT_TRUE(aside);
    // A page size of 7 survives damage to the other files. When config.txt itself is set aside the
    // key is absent, and null stands for that in the comparison.
    const json settings = Settings();
    EXPECT_EQ(settings.value("pageSize", json()),
              std::string(c.file) == "config.txt" ? json() : json(7));
  }
}

TEST_F(DataDirectory, OtherConfigurationNamesGetNeitherMigrationNorDefaults) {
  WriteText(Data("Fonts/a.ttf"), "font");
  platform::Error error;
  // Only the configuration name differs from the usual one; the root is the same and holds an item
  // of the older layout, which must stay where it is.
  ASSERT_TRUE(TLPrepareDataDirectory(Resources(), Root() / "test.json", &error)) << error.message;
  EXPECT_FALSE(fs::exists(Root() / "test.json"));
  EXPECT_FALSE(fs::exists(Config()));
  EXPECT_TRUE(fs::exists(Data("Fonts/a.ttf")));
}

TEST_F(DataDirectory, MigrationFillsGapsAndKeepsEverythingInTheBackup) {
  // Both older folders hold x/x.txt. The one from UserLexicons takes the place and the other
  // survives only in the backup, while y.txt has no rival and is moved in.
  WriteText(Data("UserLexicons/x/x.txt"), "first");
  WriteText(Data("NativeTables/x/x.txt"), "second");
  WriteText(Data("NativeTables/x/y.txt"), "only second");
  WriteText(Data("Rime/a.userdb/data"), "old dictionary");
  // A dictionary folder is taken whole or not at all. As b.userdb already exists in the new place,
  // not even its missing file `extra` is added, since mixing two databases could ruin both.
  WriteText(Data("码表/Rime/b.userdb/data"), "kept");
  WriteText(Data("Rime/b.userdb/data"), "not merged");
  WriteText(Data("Rime/b.userdb/extra"), "not merged");
  WriteText(Data("preferences.json"), R"({"pageSize": 4, "showCode": true})");
  WriteText(Data("preferences.json.lock"), "");
  // The current settings win over the older preferences: 8 stays against 4, and only showCode,
  // which is missing here, is filled in.
  ASSERT_TRUE(TLWriteProfile(Config(), {{"pageSize", 8}}, nullptr));
  PrepareOk();
  EXPECT_EQ(ReadText(Data("码表/x/x.txt")), "first");
  EXPECT_EQ(ReadText(Data("码表/x/y.txt")), "only second");
  EXPECT_EQ(ReadText(Data("码表/Rime/a.userdb/data")), "old dictionary");
  EXPECT_FALSE(fs::exists(Data("码表/Rime/b.userdb/extra")));
  std::string backup = "备份/迁移前-macOS-v1/";
  EXPECT_EQ(ReadText(Data(backup + "NativeTables/x/x.txt")), "second");
  EXPECT_TRUE(fs::exists(Data(backup + "preferences.json.lock")));
  EXPECT_FALSE(fs::exists(Data("UserLexicons")));
  json settings = Settings();
  EXPECT_EQ(settings["pageSize"], 8);
  EXPECT_EQ(settings["showCode"], true);
}

// A preparation killed at any step of its settings commit leaves whole settings, and the next
// one finishes the migration.
TEST_F(DataDirectory, MigrationKilledAtEachSettingsStepFinishesOnTheNextRun) {
  const char* steps[] = {"journal", "config.txt", "selection.json", "自定义选重键.txt", "done"};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    fs::remove_all(Root());
    WriteText(Data("preferences.json"), R"({"pageSize": 4, "showCode": true})");
    ASSERT_TRUE(TLWriteProfile(Config(), {{"pageSize", 8}}, nullptr));
    int status = testing::RunInChild([&] {
      // The observer is set in the child, so the parent's own preparation further down runs
      // undisturbed.
      TLSetProfilePublishObserver([&](std::string_view done) {
        if (done == step)
          ::raise(SIGKILL);
      });
      TLPrepareDataDirectory(Resources(), Config(), nullptr);
    });
    // A child that never reached the step would not be killed, so this also proves that the step
    // took place.
    ASSERT_TRUE(WIFSIGNALED(status));
    json interim = Settings();
    // The value is 8 whether the kill came before or after the new files were published; a 4 would
    // mean that the older preferences had won.
    EXPECT_EQ(interim["pageSize"], 8);
    PrepareOk();
    json settings = Settings();
    EXPECT_EQ(settings["pageSize"], 8);
    EXPECT_EQ(settings["showCode"], true);
    EXPECT_EQ(settings["schema"], "桐码单字");
    EXPECT_FALSE(fs::exists(Data(".profile-pending.json")));
  }
}

// Other settings writers take only the settings lock, so the preparation holds it as well
// while it rewrites the settings files.
TEST_F(DataDirectory, SettingsAreRewrittenUnderTheSettingsLock) {
  fs::path lock = Config();
  // Appends to the file name, giving config.txt.lock; the / operator would make a path below
  // config.txt.
  lock += ".lock";
  int status = testing::RunInChild([&] {
    bool unlockedWrite = false;
    TLSetProfilePublishObserver([&](std::string_view step) {
      // The attempt can succeed only while the preparation does not hold the lock. The child then
      // exits with 2, which sets this case apart from a failed preparation with 1.
      if (step == "journal" && platform::FileLock::TryAcquire(lock))
        unlockedWrite = true;
    });
    bool prepared = TLPrepareDataDirectory(Resources(), Config(), nullptr);
    ::_exit(!prepared ? 1 : unlockedWrite ? 2 : 0);
  });
  EXPECT_TRUE(testing::ExitedWith(status, 0));
  EXPECT_EQ(Settings()["schema"], "桐码单字");
}

TEST_F(DataDirectory, RestoreMissingSkinsPutsBackOnlyWhatIsMissing) {
  PrepareOk();
  fs::remove(Data(kSkin));
  fs::remove(Data(kTable));
  // Four processes restore the same skin at once, and each must report success even if another one
  // was first.
  std::vector<int> statuses = testing::RunInChildrenAtOnce(
      4, [&] { ::_exit(TLRestoreMissingSkins(Resources(), Root(), nullptr) ? 0 : 1); });
  for (int status : statuses)
    EXPECT_TRUE(testing::ExitedWith(status, 0));
  EXPECT_EQ(ReadText(Data(kSkin)), "Skin v1");
  EXPECT_FALSE(fs::exists(Data(kTable)));  // not a skin
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Data("Skins/简约")))
    ++entries;
  // A single entry shows that none of the four left a temporary file beside the skin.
  EXPECT_EQ(entries, 1u);
}

// The bundle's own manifest installs whole, and a user's edit to a built-in table survives a
// new installation.
TEST(BundledDataDirectory, BuiltInTablesInstallAndUserEditsSurviveANewInstallation) {
  TemporaryFolder folder;
  fs::path resources = TOLVANE_BUNDLE_RESOURCES;
  fs::path config = folder.path() / "config.txt";
  platform::Error error;
  ASSERT_TRUE(TLPrepareDataDirectory(resources, config, &error)) << error.message;
  json manifest = json::parse(ReadText(resources / "editable-resources.json"));
  ASSERT_FALSE(manifest.empty());
  std::string edited;
  for (const auto& [destination, entry] : manifest.items()) {
    EXPECT_EQ(platform::Sha256HexOfFile(folder.path() / Utf8Path(destination)), entry["sha256"])
        << destination;
    if (edited.empty() && destination.starts_with("码表/"))
      edited = destination;
  }
  ASSERT_FALSE(edited.empty());
  WriteText(folder.path() / Utf8Path(edited), "我的 编辑\n");
  // The real bundle cannot change its version here, so a foreign stamp makes the second run count
  // as a new installation.
  WriteText(folder.path() / ".tolvane/editable-resources.version", "an older installation");
  ASSERT_TRUE(TLPrepareDataDirectory(resources, config, &error)) << error.message;
  EXPECT_EQ(ReadText(folder.path() / Utf8Path(edited)), "我的 编辑\n");
}

TEST(DataDirectoryDefaults, FontSizeAndSkinComeFromTheConfigurationDefaults) {
  EXPECT_EQ(TLDefaultAppearanceFontSize(), 20);
  EXPECT_EQ(TLDefaultSkinName(), "简约/简约-白绒缝边.ssf");
}

}  // namespace
}  // namespace tolvane::catalog
