// Schema source packages, source backups and their restore, on temporary folders.

#include "rime/rime_source_tools.h"

#include <nlohmann/json.hpp>

#include "rime/rime_schema_catalog.h"
#include "rime_fixture.h"

namespace tolvane::rime::testing {
namespace {
namespace fs = std::filesystem;

// Checks installing a schema package, exporting sources and restoring an export, all on folders
// the fixture lays out afresh for each test. The helpers build schema texts, take a snapshot of a
// folder and forge manifest entries. A refusal is checked by its exact message or its start, and
// mostly also by showing that the folder it could have changed is still as it was. The restore
// runs in two steps: a prepared copy is staged in a temporary folder first, and only that copy is
// then restored into the user folder.
std::string SchemaText(const std::string& id) {
  return "schema:\n  schema_id: " + id + "\n  name: " + id + "\n";
}

// Every entry below `folder` with its content, to show that a refused operation changed nothing.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Keys are relative paths and folders count as entries too, so a subfolder created by a refused
  // install shows up as a difference even when no file was written into it. Modification times are
  // not compared.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string relative = entry.path().lexically_relative(folder).string();
    entries[relative] = entry.is_regular_file() ? ReadText(entry.path()) : "<dir>";
  }
  return entries;
}

// Lays out sources that an export must keep beside ones it must leave out: both build folders and
// the hidden file. One schema file name exists in the shared and the user folder, so results have
// to tell the two apart. The out folder lies beside both data folders, not inside them, and the
// package folder stays absent until a test fills it.
class RimeSourceToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(shared() / "pinyin_simp.schema.yaml", SchemaText("pinyin_simp"));
    WriteText(shared() / "shared.dict.yaml", "shared");
    WriteText(shared() / "build" / "pinyin_simp.table.bin", "binary");
    WriteText(user() / "pinyin_simp.schema.yaml", SchemaText("pinyin_simp"));
    WriteText(user() / "pinyin_simp.custom.yaml", "patch: {}\n");
    WriteText(user() / ".hidden", "no");
    WriteText(user() / "build" / "x.schema.yaml", "built");
    fs::create_directories(out());
  }
  fs::path shared() const { return folder_.path() / "shared"; }
  fs::path user() const { return folder_.path() / "user"; }
  fs::path out() const { return folder_.path() / "out"; }
  fs::path package() const { return folder_.path() / "package"; }
  // Hands the installer a way to learn a schema's id without knowing the engine's API. A source
  // that ReadSchemaSource rejects gives no id, which is how the row with id "wrong" in
  // other.schema.yaml comes to be refused. The lambda captures nothing, so it does not depend on
  // the fixture's lifetime.
  RimeSchemaReader reader() const {
    return [](const fs::path& file) -> std::optional<std::string> {
      auto source = ReadSchemaSource(file, rime_get_api());
      return source ? std::optional(source->identity) : std::nullopt;
    };
  }

  TempFolder folder_;
};

// The first install succeeds and its files stay in the user folder for the rest of the test; the
// later row "schema already installed" depends on that.
TEST_F(RimeSourceToolsTest, PackageInstallsWithoutOverwritingAndRefusesAsAWhole) {
  WriteText(package() / "mine.schema.yaml", SchemaText("mine"));
  WriteText(package() / "mine.dict.yaml", "dict");
  WriteText(package() / "opencc" / "mine.json", "{}");
  WriteText(package() / ".DS_Store", "skip");
  platform::Error error;
  auto installed = TLInstallRimeSourcePackage(package(), user(), shared(), reader(), &error);
  ASSERT_TRUE(installed) << error.message;
  // The installer answers display titles, not ids or file names: the id mine comes back as "Rime ·
  // 自定义 · mine".
  EXPECT_EQ(*installed, std::vector<std::string>{"Rime · 自定义 · mine"});
  EXPECT_EQ(ReadText(user() / "opencc" / "mine.json"), "{}");
  // A hidden file is skipped without making the package invalid, unlike the forbidden files in the
  // table below.
  EXPECT_FALSE(fs::exists(user() / ".DS_Store"));

  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string error;
  };
  const std::string cache = "请选择方案源资源包，不要包含部署缓存、用户词典或全局/自定义补丁。";
  // Most rows pair a valid other.schema.yaml with one offending file, so that file alone causes
  // the refusal. "Build/x.bin" has a capital B to show that the build folder is recognised
  // whatever its case. The message for an existing file covers both places: shared.dict.yaml
  // clashes with the shared folder, mine.schema.yaml with the user folder.
  const Case cases[] = {
      {"schema in a subfolder",
       {{"a/other.schema.yaml", SchemaText("other")}},
       "schema.yaml 必须位于方案包根目录。"},
      {"custom patch", {{"other.schema.yaml", SchemaText("other")}, {"x.custom.yaml", "p"}}, cache},
      {"build folder", {{"other.schema.yaml", SchemaText("other")}, {"Build/x.bin", "b"}}, cache},
      {"user dictionary",
       {{"other.schema.yaml", SchemaText("other")}, {"x.userdb.txt", "u"}},
       cache},
      {"dictionary already shared",
       {{"other.schema.yaml", SchemaText("other")}, {"shared.dict.yaml", "s"}},
       "文件 shared.dict.yaml 已存在于用户或随包目录，未覆盖。"},
      {"schema already installed",
       {{"mine.schema.yaml", SchemaText("mine")}},
       "文件 mine.schema.yaml 已存在于用户或随包目录，未覆盖。"},
      {"invalid schema",
       {{"other.schema.yaml", SchemaText("wrong")}},
       "方案 other.schema.yaml 的 YAML、标识或文件名无效。"},
      {"no schema", {{"other.dict.yaml", "d"}}, "方案包根目录没有有效的 .schema.yaml。"},
  };
  for (const auto& c : cases) {
    // Files left from the previous row would give the package a second reason to be refused and
    // could change the message.
    fs::remove_all(package());
    for (const auto& [name, text] : c.files)
      WriteText(package() / name, text);
    auto before = Snapshot(user());
    EXPECT_FALSE(TLInstallRimeSourcePackage(package(), user(), shared(), reader(), &error))
        << c.what;
    EXPECT_EQ(error.message, c.error) << c.what;
    EXPECT_EQ(error.domain, "TolvaneRimeImport");
    EXPECT_EQ(Snapshot(user()), before) << c.what;
  }
  // A link inside the package, and the user folder itself as a package, change nothing.
  fs::remove_all(package());
  WriteText(package() / "other.schema.yaml", SchemaText("other"));
  // The link's target does not exist; being a link is enough for the refusal, and one message
  // covers both links and too many entries.
  fs::create_symlink("../outside.dict.yaml", package() / "other.dict.yaml");
  auto before = Snapshot(user());
  EXPECT_FALSE(TLInstallRimeSourcePackage(package(), user(), shared(), reader(), &error));
  EXPECT_EQ(error.message, "方案包超过 4096 项，或包含链接/特殊文件。");
  // The folder passed here is the parent that holds the shared, user and package folders, so the
  // package would contain its own destination.
  EXPECT_FALSE(TLInstallRimeSourcePackage(folder_.path(), user(), shared(), reader(), &error));
  EXPECT_EQ(Snapshot(user()), before);
}

TEST_F(RimeSourceToolsTest, SourceBackupRoundTripsAndRestoreBacksUpFirst) {
  platform::Error error;
  auto backup = TLExportRimeSources(shared(), user(), out(), &error);
  ASSERT_TRUE(backup) << error.message;
  EXPECT_TRUE(backup->filename().string().starts_with("栖桐-Rime-源配置-"));
  auto manifest = nlohmann::json::parse(ReadText(*backup / "manifest.json"));
  EXPECT_EQ(manifest["version"], 2);
  EXPECT_EQ(manifest["excluded"], (nlohmann::json{"shared/build", "user/build"}));
  // Collected into a set because the order of the manifest's entries does not matter. Comparing
  // the whole set also proves that the hidden user file and the contents of both build folders
  // were left out.
  std::set<std::string> paths;
  for (const auto& file : manifest["files"])
    paths.insert(file["path"]);
  EXPECT_EQ(paths, (std::set<std::string>{"shared/pinyin_simp.schema.yaml",
                                          "shared/shared.dict.yaml", "user/pinyin_simp.custom.yaml",
                                          "user/pinyin_simp.schema.yaml"}));
  // The user folder is itself a source of the export, so it is refused as the place to put the
  // backup.
  EXPECT_FALSE(TLExportRimeSources(shared(), user(), user(), &error));
  EXPECT_EQ(error.message, "请选择 Rime 数据目录之外的备份位置。");

  // One file is edited and the other deleted, so the restore has to overwrite as well as recreate.
  WriteText(user() / "pinyin_simp.custom.yaml", "patch: {edited: 1}\n");
  fs::remove(user() / "pinyin_simp.schema.yaml");
  TempFolder temporary;
  auto prepared = TLPrepareRimeSourcesRestore(*backup, &error, temporary.path());
  ASSERT_TRUE(prepared) << error.message;
  EXPECT_TRUE(prepared->integrityChecked());
  // Two of the four listed files count, those under user/. The shared ones are in the backup for
  // reference and are not restored.
  EXPECT_EQ(prepared->fileCount(), 2u);
  auto restored = TLRestoreRimeSources(*prepared, shared(), user(), out(), &error);
  ASSERT_TRUE(restored) << error.message;
  EXPECT_EQ(restored->count, 2u);
  EXPECT_EQ(ReadText(user() / "pinyin_simp.custom.yaml"), "patch: {}\n");
  EXPECT_EQ(ReadText(user() / "pinyin_simp.schema.yaml"), SchemaText("pinyin_simp"));
  // The restore saved the user folder before writing to it, so the edit it replaced can still be
  // found in that second backup.
  EXPECT_EQ(ReadText(restored->backup / "user" / "pinyin_simp.custom.yaml"),
            "patch: {edited: 1}\n");
  // The path is copied out first because reset() destroys the prepared object, and the staging
  // folder goes with it.
  fs::path stage = prepared->stage();
  prepared.reset();
  EXPECT_FALSE(fs::exists(stage));
}

// A backup that its own restore would refuse is no backup: it fails and leaves nothing behind.
TEST_F(RimeSourceToolsTest, BackupRefusesNamesItsRestoreWouldRefuse) {
  // The twins are separate files only on a file system that keeps both spellings. The bytes C3 A9
  // are é as one character, while e followed by CC 81 is the same letter with a combining accent,
  // so the names differ in bytes but are equal once normalised. A name that is not UTF-8 is left
  // out of its message.
  const struct {
    const char* what;
    std::vector<std::string> files;  // below the user folder
    std::string error;               // its start; empty: published
  } cases[] = {
      {"plain names", {"mine.dict.yaml", "opencc/mine.json"}, ""},
      // Whichever twin comes second in the listing is named.
      {"case twins", {"Mine.dict.yaml", "mine.dict.yaml"}, "源资源含恢复时不接受的文件名：user/"},
      {"normalisation twins",
       {"\xC3\xA9.yaml", "e\xCC\x81.yaml"},
       "源资源含恢复时不接受的文件名：user/"},
      {"colon", {"a:b.yaml"}, "源资源含恢复时不接受的文件名：user/a:b.yaml，未生成备份。"},
      {"control character",
       {"a\tb.yaml"},
       "源资源含恢复时不接受的文件名：user/a\tb.yaml，未生成备份。"},
      {"not UTF-8", {"\xFF.yaml"}, "源资源含恢复时不接受的文件名，未生成备份。"},
  };
  for (const auto& c : cases) {
    // A new destination for each row lets the emptiness check below prove that a refused export
    // left not even a partial folder.
    TempFolder userFolder, destination;
    for (const auto& file : c.files)
      WriteText(userFolder.path() / file, "x");
    platform::Error error;
    auto backup = TLExportRimeSources(shared(), userFolder.path(), destination.path(), &error);
    EXPECT_EQ(backup.has_value(), c.error.empty()) << c.what;
    if (!backup) {
      EXPECT_TRUE(error.message.starts_with(c.error)) << c.what << ": " << error.message;
      EXPECT_TRUE(fs::is_empty(destination.path())) << c.what;
    }
  }
}

// The manifest's entry of `path`; null when it lists none.
nlohmann::json ManifestEntry(const nlohmann::json& manifest, const std::string& path) {
  // Answers a copy, so callers can alter the entry while the parsed manifest stays as exported.
  for (const auto& file : manifest["files"]) {
    if (file["path"] == path)
      return file;
  }
  return nlohmann::json();
}

// An array of the entries: a braced list of one json is a copy of it under one compiler and
// an array under another.
nlohmann::json Files(std::initializer_list<nlohmann::json> entries) {
  nlohmann::json files = nlohmann::json::array();
  for (const nlohmann::json& each : entries)
    files.push_back(each);
  return files;
}

// Changes only the path; size and digest still describe the real file, so a refusal comes from the
// path and not from a mismatch.
nlohmann::json WithPath(nlohmann::json entry, const std::string& path) {
  entry["path"] = path;
  return entry;
}

nlohmann::json WithUpperCaseDigest(nlohmann::json entry) {
  std::string digest = entry["sha256"];
  std::transform(digest.begin(), digest.end(), digest.begin(), ::toupper);
  entry["sha256"] = digest;
  return entry;
}

// One forged manifest, together with the patch content that lies beside it in the backup. The
// texts "patch: {}" and "patch: []" have the same length, so a size check cannot tell them apart
// and only the digest can.
struct TamperCase {
  const char* what;
  nlohmann::json files;
  int version;
  std::string tamperedPatch;  // new content of the backed-up patch, same size
  std::string error;          // empty: accepted
};

TEST_F(RimeSourceToolsTest, TamperedOrEscapingBackupsRestoreNothing) {
  platform::Error error;
  auto backup = TLExportRimeSources(shared(), user(), out(), &error);
  ASSERT_TRUE(backup) << error.message;
  const nlohmann::json original = nlohmann::json::parse(ReadText(*backup / "manifest.json"));
  const auto patch = ManifestEntry(original, "user/pinyin_simp.custom.yaml");
  // Version 1 entries carry no digest, so the same altered patch that fails under version 2 is
  // accepted there. From the backup's user folder, "user/../../escape.yaml" climbs past the backup
  // itself and would land in the out folder. The twin paths name files the backup does not hold,
  // yet the duplicate is what gets reported, even for shared files that would not be restored.
  const TamperCase cases[] = {
      {"upper-case digest", Files({WithUpperCaseDigest(patch)}), 2, "", ""},
      {"version 1 without digests", Files({{{"path", patch["path"]}, {"bytes", patch["bytes"]}}}),
       1, "patch: []\n", ""},
      {"tampered content", Files({patch}), 2, "patch: []\n",
       "备份文件内容校验失败：pinyin_simp.custom.yaml。未恢复任何文件。"},
      {"escaping path", Files({WithPath(patch, "user/../../escape.yaml")}), 2, "",
       "备份清单包含禁止恢复的路径。"},
      {"lock file", Files({WithPath(patch, "user/x.lock")}), 2, "", "备份清单包含禁止恢复的路径。"},
      {"case twins", Files({patch, WithPath(patch, "user/PINYIN_simp.custom.yaml")}), 2, "",
       "备份清单含重复路径。"},
      // é precomposed, then e and a combining acute.
      {"normalisation twins",
       Files({WithPath(patch, "shared/\xC3\xA9.yaml"), WithPath(patch, "shared/e\xCC\x81.yaml")}),
       2, "", "备份清单含重复路径。"},
      {"only shared files", Files({ManifestEntry(original, "shared/shared.dict.yaml")}), 2, "",
       "备份没有可恢复的用户源文件；随包资源只供参考。"},
  };
  for (const auto& c : cases) {
    // Each row starts from the untouched manifest, and the patch is rewritten every time as well,
    // so the content altered for one row cannot fail the next.
    nlohmann::json manifest = original;
    manifest["files"] = c.files;
    manifest["version"] = c.version;
    WriteText(*backup / "manifest.json", manifest.dump());
    WriteText(*backup / "user" / "pinyin_simp.custom.yaml",
              c.tamperedPatch.empty() ? "patch: {}\n" : c.tamperedPatch);
    TempFolder temporary;
    auto prepared = TLPrepareRimeSourcesRestore(*backup, &error, temporary.path());
    // The error object is shared by all rows and may still hold an earlier message, so it is read
    // only when preparing failed.
    EXPECT_EQ(prepared ? "" : error.message, c.error) << c.what;
    if (!prepared) {
      EXPECT_TRUE(fs::is_empty(temporary.path())) << c.what;  // the staging folder is gone
    }
  }
}

}  // namespace
}  // namespace tolvane::rime::testing
