// The file steps of a deployment and the source catalog, without starting the engine: editable
// sources, custom patches, schema sources and folder scans, dictionary targets, the lease and the
// maintenance record.

#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "rime/lifecycle/custom_patches.h"
#include "rime/lifecycle/editable_sources.h"
#include "rime/rime_bridge.h"
#include "rime/rime_diagnostics.h"
#include "rime/rime_dictionary_targets.h"
#include "rime/rime_directory_lease.h"
#include "rime/rime_maintenance_operations.h"
#include "rime/rime_schema_catalog.h"
#include "rime_fixture.h"

namespace tolvane::rime::testing {
namespace {
namespace fs = std::filesystem;

// Exercises the file handling around a deployment one function at a time, and then the bridge's
// answers while no engine runs. Most tests walk a table of cases, empty the user folder for each
// row and check both the result and what is left on disk. The fixture gives every test its own
// temporary folders, but the bridge state and the maintenance record belong to the process, so the
// tests that touch them call TLStopRime. Schema names are written in double quotes, which lets a
// case pass an empty name or YAML escapes.
std::string SchemaText(const std::string& id, const std::string& name) {
  return "schema:\n  schema_id: " + id + "\n  name: \"" + name + "\"\n";
}

// Only the shared folder is created. The user folder is left to each test, because whether it
// exists and what it holds is what the tests vary. Shared schemas are named "shared" plus their
// id, so their text cannot be mistaken for a user's file.
class RimeSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(shared());
    for (const char* id : {"tung", "tungci", "pinyin_simp"}) {
      WriteText(shared() / (std::string(id) + ".schema.yaml"),
                SchemaText(id, std::string("shared ") + id));
    }
  }
  fs::path shared() const { return folder_.path() / "shared"; }
  fs::path user() const { return folder_.path() / "user"; }
  // The API table is used here for parsing configurations; no test of this fixture starts the
  // engine.
  RimeApi* api() const { return rime_get_api(); }

  TempFolder folder_;
};

// Two marker files steer the copying: the pending one means a copy was begun and not finished, the
// v1 one that the step is done. In every row the first must be gone and the second present
// afterwards, even when nothing was copied.
TEST_F(RimeSourcesTest, EditableSourcesAreCopiedOnlyIntoNewOrInterruptedFolders) {
  struct Case {
    const char* what;
    bool existed;
    std::vector<std::pair<std::string, std::string>> files;  // present before
    bool copied;
  };
  // Only a schema in the folder's root counts as the user's own source, so a built tung and a
  // loose dictionary do not stop the copying. The pending marker outweighs an existing schema: the
  // copy is completed, yet the edited tung.schema.yaml keeps its text.
  const Case cases[] = {
      {"new folder", false, {}, true},
      {"empty folder after a failed attempt", true, {}, true},
      {"own sources", true, {{"mine.schema.yaml", "x"}}, false},
      {"only a built tung",
       true,
       {{"build/tung.schema.yaml", "built"}, {"tung.dict.yaml", "d"}},
       true},
      {"interrupted copy",
       true,
       {{".tolvane-editable-sources-pending", ""}, {"tung.schema.yaml", "edited"}},
       true},
  };
  for (const auto& c : cases) {
    // The folder is made again for every row, including the one that stands for a new folder, so
    // the flag passed below is what says whether it existed before.
    fs::remove_all(user());
    fs::create_directories(user());
    for (const auto& [name, text] : c.files)
      WriteText(user() / name, text);
    PrepareEditableSources(shared(), user(), c.existed);
    EXPECT_TRUE(fs::exists(user() / ".tolvane-editable-sources-v1")) << c.what;
    EXPECT_FALSE(fs::exists(user() / ".tolvane-editable-sources-pending")) << c.what;
    // No row supplies pinyin_simp.schema.yaml itself, so its presence shows that the shared
    // sources were copied.
    EXPECT_EQ(fs::exists(user() / "pinyin_simp.schema.yaml"), c.copied) << c.what;
    for (const auto& [name, text] : c.files) {
      // Markers are left out because the step removes or replaces them; any other file must keep
      // the text it had.
      if (!name.starts_with(".")) {
        EXPECT_EQ(ReadText(user() / name), text) << c.what << " " << name;
      }
    }
    // Counts files with ".copy-" in their names, which must not remain once the step is over; each
    // comparison adds 0 or 1.
    std::size_t leftovers = 0;
    for (const auto& entry : fs::directory_iterator(user())) {
      leftovers += entry.path().filename().string().find(".copy-") != std::string::npos;
    }
    EXPECT_EQ(leftovers, 0u) << c.what;
  }
  // Once marked, a later deployment copies nothing again.
  fs::remove(user() / "pinyin_simp.schema.yaml");
  // The v1 marker now decides, so a source deleted after the first deployment does not come back.
  PrepareEditableSources(shared(), user(), true);
  EXPECT_FALSE(fs::exists(user() / "pinyin_simp.schema.yaml"));
}

// Acceptance is the absence of an exception. A refused patch stays where it is, and only the
// unedited legacy text under its expected name is moved away to a backup.
TEST_F(RimeSourcesTest, CustomPatchesAreCheckedAndLegacyPatchesMigrated) {
  const std::string legacy(kLegacyPatchText);
  const std::string invalid =
      "自定义补丁 x.custom.yaml 的 YAML 无效，已保留原文件；请修正后重新部署。";
  const std::string tooLarge = "Rime 自定义补丁无法读取或超过 1 MiB，原文件已保留。";
  struct Case {
    const char* what;
    std::string file;
    std::string text;
    std::string error;  // empty: accepted
    bool removed;
  };
  // The text with the NUL byte needs its explicit length of 7, six characters and the NUL, since a
  // plain literal would end before it. The text at the limit is "#", then the limit less 2
  // letters, then a line feed, which adds up to exactly the limit and is still accepted.
  const Case cases[] = {
      {"legacy text migrates", "tung.custom.yaml", legacy, "", true},
      {"legacy text under another name is an ordinary patch", "x.custom.yaml", legacy, "", false},
      {"edited legacy patch stays", "tung.custom.yaml", legacy + "  menu/page_size: 5\n", "",
       false},
      {"broken YAML", "x.custom.yaml", "patch: [1\n", invalid, false},
      {"NUL byte", "x.custom.yaml", std::string("patch:\0", 7), invalid, false},
      {"invalid UTF-8", "x.custom.yaml", "patch: \xff\n", invalid, false},
      {"exactly 1 MiB", "x.custom.yaml", "#" + std::string(kCustomPatchLimit - 2, 'a') + "\n", "",
       false},
      {"one byte more", "x.custom.yaml", std::string(kCustomPatchLimit + 1, '#'), tooLarge, false},
  };
  for (const auto& c : cases) {
    fs::remove_all(user());
    WriteText(user() / c.file, c.text);
    std::string error;
    try {
      CheckCustomPatches(api(), user());
    } catch (const std::runtime_error& failure) {
      error = failure.what();
    }
    EXPECT_EQ(error, c.error) << c.what;
    // For the migrated row the patch is gone and its backup exists; for every other row it is the
    // reverse, so no backup appears without a migration.
    EXPECT_EQ(!fs::exists(user() / c.file), c.removed) << c.what;
    fs::path backup = user() / (c.file + ".mac-legacy-backup");
    EXPECT_EQ(fs::exists(backup), c.removed) << c.what;
    if (c.removed) {
      EXPECT_EQ(ReadText(backup), legacy) << c.what;
    }
  }
  // A backup with other content is never overwritten.
  fs::remove_all(user());
  // With a different backup already in place the migration has nowhere to put the legacy text, so
  // it throws and both files stay.
  WriteText(user() / "tung.custom.yaml", legacy);
  WriteText(user() / "tung.custom.yaml.mac-legacy-backup", "mine");
  EXPECT_THROW(CheckCustomPatches(api(), user()), std::runtime_error);
  EXPECT_EQ(ReadText(user() / "tung.custom.yaml.mac-legacy-backup"), "mine");
  EXPECT_TRUE(fs::exists(user() / "tung.custom.yaml"));
}

TEST_F(RimeSourcesTest, SchemaSourcesNeedMatchingIdsAndUsableNames) {
  struct Case {
    const char* what;
    std::string file;
    std::string text;
    bool listed;
  };
  // The part of the file name before .schema.yaml must equal the id inside: tung.schema.yaml
  // holding tungci is not listed although both are well-formed ids. The length limit on names
  // counts bytes, and 1025 is one too many.
  const Case cases[] = {
      {"valid", "mine.schema.yaml", SchemaText("mine", "Mine"), true},
      {"file name differs from id", "tung.schema.yaml", SchemaText("tungci", "T"), false},
      {"empty name", "mine.schema.yaml", SchemaText("mine", ""), false},
      {"name over 1024 bytes", "mine.schema.yaml", SchemaText("mine", std::string(1025, 'n')),
       false},
      {"id with a slash", "a.schema.yaml", SchemaText("a/b", "A"), false},
      {"NUL byte", "mine.schema.yaml", SchemaText("mine", "M") + std::string(1, '\0'), false},
  };
  for (const auto& c : cases) {
    fs::remove_all(user());
    WriteText(user() / c.file, c.text);
    EXPECT_EQ(ReadSchemaSource(user() / c.file, api()).has_value(), c.listed) << c.what;
  }
}

TEST_F(RimeSourcesTest, ScanListsInNameOrderWithTitlesAndFallsBackToSharedPinyin) {
  fs::create_directories(user());
  // With no user schema the scan offers just pinyin_simp, although the shared folder holds tung
  // and tungci too, and records the shared file as its source.
  RimeSourceCatalog empty;
  ASSERT_TRUE(CollectSourceCatalog(user(), shared(), api(), empty));
  EXPECT_EQ(empty.schemaList, std::vector<std::string>{"Rime · 拼音"});
  EXPECT_EQ(empty.sourcePaths["Rime · 拼音"], shared() / "pinyin_simp.schema.yaml");

  // The doubled backslashes reach the file as YAML escapes, so the parsed name holds a real line
  // feed and a tab. In the title below the line feed has become a space and the trailing tab is
  // gone.
  WriteText(user() / "zeta.schema.yaml", SchemaText("zeta", "Two\\nlines\\t"));
  WriteText(user() / "tung.schema.yaml", SchemaText("tung", "own name"));
  WriteText(user() / "build" / "tung.schema.yaml", "built");
  RimeSourceCatalog catalog;
  ASSERT_TRUE(CollectSourceCatalog(user(), shared(), api(), catalog));
  // zeta was written first but tung is listed first, by name. The shared pinyin fallback
  // disappears as soon as the user folder has schemas of its own.
  EXPECT_EQ(catalog.schemaList, (std::vector<std::string>{"Rime · 桐码", "Rime · 自定义 · zeta"}));
  // The tung schema keeps its fixed title even though its file says "own name"; a custom schema
  // shows its name with the id in brackets.
  EXPECT_EQ(catalog.schemaTitles["Rime · 桐码"], "Rime · 桐码");
  EXPECT_EQ(catalog.schemaTitles["Rime · 自定义 · zeta"], "Rime · Two lines（zeta）");
  // Only tung has a counterpart in the build folder, and that makes it count as deployed.
  EXPECT_EQ(catalog.deployedSchemas, std::set<std::string>{"Rime · 桐码"});

  // Only the first 256 source files in name order are read.
  fs::remove_all(user());
  // Padding to three digits makes name order equal number order, so of s000 to s299 the first 256
  // end at s255.
  for (int i = 0; i < 300; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "s%03d", i);
    WriteText(user() / (std::string(id) + ".schema.yaml"), SchemaText(id, id));
  }
  RimeSourceCatalog many;
  ASSERT_TRUE(CollectSourceCatalog(user(), shared(), api(), many));
  ASSERT_EQ(many.schemaList.size(), 256u);
  EXPECT_EQ(many.schemaList.back(), "Rime · 自定义 · s255");
}

TEST_F(RimeSourcesTest, DictionaryTargetsOfTranslators) {
  // A translator without "@" reads the section called translator, where luna.extended is cut at
  // the dot to luna. In custom, user_dict wins over dictionary, and the second mention of that
  // section adds no second target. The others give nothing: the punctuation translator, the
  // section with its user dictionary switched off, the one with class tabledb and the one whose
  // name starts with a dot.
  const char* yaml = R"(engine:
  translators:
    - punct_translator
    - script_translator
    - table_translator@custom
    - table_translator@off
    - table_translator@plain
    - script_translator@mem
    - table_translator@custom
translator:
  dictionary: luna.extended
custom:
  dictionary: ignored
  user_dict: mine
off:
  dictionary: off
  enable_user_dict: false
plain:
  dictionary: plain
  db_class: tabledb
mem:
  dictionary: .hidden
)";
  RimeConfig config{};
  ASSERT_TRUE(api()->config_load_string(&config, yaml));
  // The targets are compared after the configuration is closed, so they must not point into its
  // memory.
  auto targets = TLRimeUserDictionaryTargetsForConfig(api(), &config);
  api()->config_close(&config);
  std::vector<RimeDictionaryTarget> expected{{"luna", "translator", "", ""},
                                             {"mine", "custom", "", ""}};
  EXPECT_EQ(targets, expected);
  EXPECT_TRUE(TLRimeUserDictionaryTargetsForConfig(api(), nullptr).empty());
}

TEST(RimeDictionaryNameTest, NameRule) {
  struct Case {
    std::string name;
    bool valid;
  };
  // The limit is 240 bytes. The bytes C2 85 encode the control character U+0085, so the control
  // check reaches beyond ASCII, while other non-ASCII names such as 拼音 are allowed.
  const Case cases[] = {
      {"luna_pinyin", true},
      {std::string(240, 'a'), true},
      {std::string(241, 'a'), false},
      {"", false},
      {".hidden", false},
      {"a:b", false},
      {"a/b", false},
      {"a\\b", false},
      {"a\tb", false},
      {"\xc2\x85x", false},
      {"拼音", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TLValidRimeUserDictionaryName(c.name), c.valid) << c.name;
}

TEST(RimeDirectoryLeaseTest, OneHolderAndOnlyRegularFiles) {
  TempFolder folder;
  fs::path lock = folder.path() / "Rime.runtime.lock";
  // Both leases live in one process, so the refusal must hold between two objects and not only
  // between two programs. Acquiring again through the holder succeeds and changes nothing.
  RimeDirectoryLease first, second;
  ASSERT_EQ(first.Acquire(lock), 0);
  EXPECT_EQ(first.Acquire(lock), 0);  // held already
  EXPECT_EQ(fs::status(lock).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(second.Acquire(lock), EWOULDBLOCK);
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_EQ(second.Acquire(lock), 0);

  fs::path fifo = folder.path() / "fifo.lock";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A pipe is refused as not being a regular file. The link points to the lock file that the
  // second lease still holds, so ELOOP instead of EWOULDBLOCK shows that the link itself is
  // rejected before any attempt at locking.
  RimeDirectoryLease third;
  EXPECT_EQ(third.Acquire(fifo), EINVAL);
  fs::create_symlink(lock, folder.path() / "link.lock");
  EXPECT_EQ(third.Acquire(folder.path() / "link.lock"), ELOOP);
  EXPECT_FALSE(third.Held());
}

TEST(RimeDiagnosticsTest, ReportOfABridgeThatNeverStarted) {
  TLStopRime();
  std::string report = TLRimeDiagnosticSummary();
  EXPECT_TRUE(report.starts_with("栖桐 Rime 部署诊断\n生成时间：")) << report;
  // The generation time varies, so the text is checked in two pieces: the start up to the time
  // label, and then everything from the line after it.
  EXPECT_NE(
      report.find("\n引擎：未初始化\n状态：Rime "
                  "尚未启动\n用户数据：未启动\n随包数据：未启动\n日志目录：未启动\n\n方案状态\n\n"),
      std::string::npos)
      << report;
  EXPECT_TRUE(report.ends_with("\n本次进程维护记录（最多50条）\n暂无\n")) << report;
  EXPECT_FALSE(TLRimeUserSyncDirectory());
  EXPECT_TRUE(TLRimeUserDictionaryTargets().empty());
}

TEST(RimeMaintenanceOperationsTest, EachRefusesWithItsOwnMessageUntilTheEngineIsReady) {
  TLStopRime();
  const fs::path folder = fs::temp_directory_path();
  // The callbacks are null because a refusal is reported through the return value and the error
  // text alone. The snapshot "x" could not be parsed either, but the message is about readiness,
  // so that check comes first.
  const struct {
    const char* what;
    std::function<bool(std::string*)> operation;
    const char* message;
  } cases[] = {
      {"user dictionary backup",
       [&](std::string* e) { return TLBackupRimeUserDictionaries(folder, nullptr, e, true); },
       "请先等待 Rime 就绪，再导出用户词典。"},
      {"source backup", [&](std::string* e) { return TLBackupRimeSources(folder, nullptr, e); },
       "请先等待 Rime 就绪，再备份源方案与配置。"},
      {"source restore",
       [&](std::string* e) { return TLRestoreRimeSourceBackup(nullptr, folder, nullptr, e); },
       "请先等待 Rime 就绪，再恢复源配置。"},
      {"dictionary import",
       [](std::string* e) {
         return TLImportRimeUserDictionary("pinyin_simp", "词\tci\n", nullptr, e);
       },
       "请等待 Rime 就绪并填写有效的目标词典标识。"},
      {"snapshot restore", [](std::string* e) { return TLRestoreRimeSnapshot("x", nullptr, e); },
       "请等待 Rime 就绪再恢复快照。"},
      {"source import",
       [&](std::string* e) { return TLImportRimeSourceDirectory(folder, nullptr, e); },
       "请等待 Rime 就绪或当前导入完成。"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(c.operation(&error)) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
  }
  // A refused source import must not leave the bridge claiming that an import is running.
  EXPECT_FALSE(TLRimeImportingSources());
}

TEST(RimeMaintenanceRecordTest, KeepsTheLatestFiftyLines) {
  for (int i = 0; i < 60; ++i)
    RecordMaintenance("line " + std::to_string(i));
  auto record = TLRimeMaintenanceRecord();
  ASSERT_EQ(record.size(), 50u);
  EXPECT_TRUE(record.front().ends_with("  line 10"));
  EXPECT_TRUE(record.back().ends_with("  line 59"));
  TLStopRime();
}

}  // namespace
}  // namespace tolvane::rime::testing
