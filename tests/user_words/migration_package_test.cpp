/*
 * Carries user adjustments through a full move: export to a package folder, read the package back,
 * import into a second data root and compare the word lists. The other tests give the exporter and
 * the reader input they must refuse, and match the exact message left in error_. Refused exports
 * must also leave the destination folder empty. The schema files lie under the base fixture's
 * scope_, while packages go to destination_ or are built by hand.
 */
#include "user_words/migration_package.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/text/utf8.h"
#include "user_word_fixture.h"
#include "user_words/user_word_store.h"

namespace tolvane::user_words::testing {
namespace {

class MigrationPackageTest : public UserWordTest {
 protected:
  // The export refuses a missing destination, so the folder has to exist before a test runs.
  // Member initializers run before this body, so destination_ is already set.
  MigrationPackageTest() { std::filesystem::create_directories(destination_); }

  // Lists one level only, which is enough to show a leftover folder beside the package.
  std::vector<std::filesystem::path> Entries(const std::filesystem::path& folder) const {
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      entries.push_back(entry.path());
    }
    return entries;
  }
  std::optional<std::filesystem::path> Export(const std::vector<std::string>& names) {
    return TLExportUserWordMigration(scope_, names, destination_, &error_);
  }

  std::filesystem::path destination_ = root_.path() / "exports";
};

TEST_F(MigrationPackageTest, PackageRoundTripsByteForByte) {
  // The note line is part of the file but not a record. It must survive in the packaged copy, yet
  // be absent from the records read back.
  const std::string builtin = "# hand note\n{添加}a\t甲\r\n{删除}b\t乙\r\n";
  const std::string custom = "{置顶}c\t丙\\s丁\r\n";
  WriteContents(kBuiltin, builtin);
  WriteContents("自定义", custom);
  // This schema has a folder but no adjustment file. The export skips it without failing, so the
  // manifest lists two schemas out of the three named.
  std::filesystem::create_directories(FileOf("空").parent_path());

  std::optional<std::filesystem::path> package = Export({kBuiltin, "空", "自定义"});
  ASSERT_TRUE(package) << error_.message;
  EXPECT_EQ(package->parent_path(), destination_);
  EXPECT_TRUE(package->filename().string().starts_with("栖桐用户词库-"));
  EXPECT_EQ(package->filename().string().find(':'), std::string::npos);
  EXPECT_EQ(Entries(destination_).size(), 1u);  // no staging folder left
  struct stat status {};
  ASSERT_EQ(::stat(package->c_str(), &status), 0);
  // The mask drops the file type bits and leaves the permissions: owner only.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadAll(*package / kBuiltin / "用户调整.txt"), builtin);
  EXPECT_FALSE(std::filesystem::exists(*package / "空"));
  EXPECT_TRUE(std::filesystem::exists(*package / "使用说明.txt"));

  nlohmann::json manifest = nlohmann::json::parse(ReadAll(*package / "备份清单.json"));
  EXPECT_EQ(manifest["format"], 1);
  EXPECT_EQ(manifest["product"], "tolvane");
  EXPECT_EQ(manifest["kind"], "native-user-adjustments");
  ASSERT_EQ(manifest["schemas"].size(), 2u);
  EXPECT_EQ(manifest["schemas"][0]["schema"], kBuiltin);
  // The size covers the whole file, note line included, whereas the record count checked below
  // leaves the note out.
  EXPECT_EQ(manifest["schemas"][0]["bytes"], builtin.size());

  std::optional<std::vector<MigrationSchema>> read =
      TLReadUserWordMigration(*package, {kBuiltin, "自定义"}, &error_);
  ASSERT_TRUE(read) << error_.message;
  ASSERT_EQ(read->size(), 2u);
  // Entries are paired by schema name, so this check does not depend on the two lists having the
  // same order.
  for (const MigrationSchema& schema : *read) {
    auto entry =
        std::find_if(manifest["schemas"].begin(), manifest["schemas"].end(),
                     [&](const nlohmann::json& e) { return e["schema"] == schema.schema; });
    ASSERT_NE(entry, manifest["schemas"].end());
    EXPECT_EQ((*entry)["records"], schema.count);
  }
  // Two records remain of the three lines in the file, with their CR LF endings kept.
  EXPECT_EQ(platform::Utf8String((*read)[0].records), "{添加}a\t甲\r\n{删除}b\t乙\r\n");

  // Imported into a fresh data root, the words list the same.
  UserWordScope other = scope_;
  // Only the configuration path is changed, which is enough to move the scope to another data
  // root.
  TempFolder otherRoot;
  other.configuration = otherRoot.path() / "config.txt";
  ASSERT_TRUE(TLImportUserWords(other, kBuiltin, (*read)[0].records, &error_)) << error_.message;
  EXPECT_EQ(TLListUserWords(other, kBuiltin, &error_), TLListUserWords(scope_, kBuiltin, &error_));

  // A second export to the same destination gets a folder of its own and does not replace the
  // first.
  std::optional<std::filesystem::path> second = Export({kBuiltin});
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *package);
}

TEST_F(MigrationPackageTest, RefusedExportsLeaveNothing) {
  std::filesystem::create_directories(FileOf("空").parent_path());
  WriteContents("坏", "{添加}a\t甲\r\nnot a record\r\n");
  // The link leads to the usable destination, so being a link is the only ground for refusing it.
  std::filesystem::create_symlink(destination_, root_.path() / "link");
  struct Case {
    std::vector<std::string> names;
    std::filesystem::path destination;
    std::string message;
  };
  const Case cases[] = {
      {{"空", kBuiltin}, destination_, "所有方案均没有用户调整记录，未生成空备份。"},
      {{kBuiltin, kBuiltin}, destination_, "方案名称无效或重复，未导出。"},
      {{"Rime"}, destination_, "方案名称无效或重复，未导出。"},
      {{}, destination_, "没有可备份的方案，或方案超过 254 个。"},
      {{kBuiltin}, root_.path() / "link", "请选择可用且不含符号链接的导出目录。"},
      {{kBuiltin}, root_.path() / "missing", "请选择可用且不含符号链接的导出目录。"},
      {{"坏"}, destination_, "第 2 行格式无效，需要编码、Tab、词条；整批未导入。"},
  };
  // The destination is shared by all cases and checked after each, so a leftover shows up at the
  // case that made it.
  for (const Case& c : cases) {
    EXPECT_FALSE(TLExportUserWordMigration(scope_, c.names, c.destination, &error_));
    EXPECT_EQ(error_.message, c.message);
    EXPECT_TRUE(Entries(destination_).empty());
  }
}

TEST_F(MigrationPackageTest, RefusedPackages) {
  std::filesystem::path package = root_.path() / "package";
  // Starts each case from a package holding only an empty manifest object. The expected messages
  // concern the folders and files, not the manifest.
  auto reset = [&] {
    std::filesystem::remove_all(package);
    std::filesystem::create_directories(package);
    WriteAll(package / "备份清单.json", "{}");
  };
  auto schema = [&](const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(package / name);
    WriteAll(package / name / "用户调整.txt", bytes);
  };
  struct Case {
    std::function<void()> make;
    std::string message;
  };
  const Case cases[] = {
      {[] {}, "未找到“方案名称/用户调整.txt”。请选择包含方案子目录的备份根目录。"},
      {[&] { schema("别的", "{添加}a\t甲\r\n"); }, "目标方案不存在，请先导入对应码表：别的"},
      {[&] {
         // The link points at a well-formed schema folder whose own name is accepted too, so only
         // the link itself can cause the refusal.
         schema("target", "{添加}a\t甲\r\n");
         std::filesystem::create_directory_symlink(package / "target", package / kBuiltin);
       },
       std::string("方案备份包含链接或非普通文件：") + kBuiltin},
      {[&] { schema(kBuiltin, "\xFF\xFE"); }, std::string("文件不是 UTF-8：") + kBuiltin},
      {[&] {
         // 257 notes and the manifest make 258 entries, over the 256 allowed.
         for (int i = 0; i < 257; ++i) {
           WriteAll(package / ("note" + std::to_string(i)), "");
         }
       },
       "目录项目超过 256 项，请仅保留方案备份。"},
      {[&] {
         schema(kBuiltin, "");
         // Growing the file sets its size to one byte past the limit without the test having to
         // write that much data.
         std::filesystem::resize_file(package / kBuiltin / "用户调整.txt", kMigrationFileLimit + 1);
       },
       "备份超过每方案 32 MiB 或整批 128 MiB。"},
  };
  for (const Case& c : cases) {
    reset();
    c.make();
    EXPECT_FALSE(TLReadUserWordMigration(package, {kBuiltin, "target"}, &error_));
    EXPECT_EQ(error_.message, c.message);
    EXPECT_EQ(error_.domain, "TolvaneUserWordMigration");
  }
  // The package still holds the oversized file of the last case. Getting the message about links
  // instead shows that the link is refused first.
  std::filesystem::create_directory_symlink(package, root_.path() / "package-link");
  EXPECT_FALSE(TLReadUserWordMigration(root_.path() / "package-link", {kBuiltin}, &error_));
  EXPECT_EQ(error_.message, "请选择不含符号链接的用户调整备份目录。");
}

}  // namespace
}  // namespace tolvane::user_words::testing
