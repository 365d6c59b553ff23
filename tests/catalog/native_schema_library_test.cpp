/*
 * Exercises schema folders on disk: which names and files count, how folders are found, ordered,
 * stamped and imported, and when a watch reports changes. The fixtures build a small data root in
 * a temporary folder, with the library 码表 beside the settings path, and most functions under test
 * find the library from that path. One rule runs through the tests: a folder is a schema only if
 * it holds a real table source, so auxiliary, learning and hidden files do not suffice. Import
 * tests also check that refused folders leave nothing in the library. The watch tests must run the
 * main loop to see their callback.
 */
#include "catalog/library/native_schema_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "catalog/library/lexicon_collation.h"
#include "catalog/library/native_schema_watch.h"
#include "catalog_fixture.h"
#include "platform/main_loop.h"
#include "profile_fixture.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;
using testing::Utf8Path;
using testing::WriteText;

class NativeSchemaLibrary : public ::testing::Test {
 protected:
  // Passed for its location only; no test here creates the file.
  fs::path Settings() const { return folder.path() / "config.txt"; }
  fs::path Library() const { return folder.path() / Utf8Path("码表"); }
  fs::path Schema(std::string_view name) const { return Library() / Utf8Path(name); }
  fs::path Tables() const { return folder.path() / "Tables"; }

  TemporaryFolder folder;
};

// The length limit is counted to 240 bytes inclusive. The mixed name reaches it exactly, since 码
// takes three bytes in UTF-8: 80 + 3 + 157 = 240. Rime is refused in any of the letter cases
// tried, and also with a suffix.
TEST(NativeSchemaNames, Validity) {
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {"我的码表", true},
      {"Rime", false},
      {"rime", false},
      {"RIME", false},
      {"Rime · 拼音", false},
      {".hidden", false},
      {"a/b", false},
      {"a\\b", false},
      {"a:b", false},
      {"a\tb", false},
      {"a\u0085b", false},
      {"", false},
      {std::string(240, 'a'), true},
      {std::string(241, 'a'), false},
      {std::string(80, 'a') + std::string("码") + std::string(157, 'b'), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TLValidNativeSchemaName(c.name), c.valid) << c.name.size() << " " << c.name;
}

// Names are matched by how they begin, ignoring letter case: .varnel-learningx counts despite its
// extra letter, while x自学习.txt does not, because the marker is not at the start.
TEST(NativeSchemaNames, LearningAndUserFiles) {
  struct Case {
    std::u16string name;
    bool learning;
  } cases[] = {
      {u"自学习-栖桐输入法.txt", true}, {u"用户调整.txt", true},      {u".VARNEL-USER.txt", true},
      {u".Tolvane-Learning", true},     {u".varnel-learningx", true}, {u"表.txt", false},
      {u"x自学习.txt", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isLearningFile(c.name), c.learning);
}

TEST_F(NativeSchemaLibrary, OnlyATableSourceMakesAFolderASchema) {
  for (const char* aside : {"构词.txt", "补充语料.txt", "用户调整.txt", "自学习-栖桐输入法.txt",
                            ".hidden.txt", "notes.md"})
    WriteText(Schema("甲") / Utf8Path(aside), "x\n");
  // A directory whose name ends in .txt must not pass for a source file.
  fs::create_directories(Schema("甲") / "folder.txt");
  EXPECT_FALSE(TLNativeSchemaHasSource(Schema("甲")));
  EXPECT_EQ(TLDiscoverNativeSchemas(Settings()).value(), std::vector<std::string>{});
  // The upper-case extension still counts, and this single file turns the same folder into a
  // schema.
  WriteText(Schema("甲") / "MAIN.TXT", "a 啊\n");
  EXPECT_TRUE(TLNativeSchemaHasSource(Schema("甲")));
  EXPECT_EQ(TLDiscoverNativeSchemas(Settings()).value(), std::vector<std::string>{"甲"});
}

TEST_F(NativeSchemaLibrary, DiscoverySkipsLinksRimeAndInvalidNamesAndSorts) {
  // The library folder does not exist yet, which gives an empty list rather than a failure.
  EXPECT_EQ(TLDiscoverNativeSchemas(Settings()).value(), std::vector<std::string>{});
  // b is written before a, so the expected result also shows sorting. Each folder holds a valid
  // source, leaving the name as the only reason to skip one.
  for (const char* name : {"b", "a", "Rime", ".x"})
    WriteText(Schema(name) / "t.txt", "a 啊\n");
  WriteText(folder.path() / "outside/t.txt", "a 啊\n");
  // The target holds a usable table, so only being a link keeps this entry out.
  fs::create_directory_symlink(folder.path() / "outside", Schema("linked"));
  EXPECT_EQ(TLDiscoverNativeSchemas(Settings()).value(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(NativeSchemaLibrary, BuiltinFolderComesFromTheLibraryOnlyWhenItIsARealSchema) {
  const std::string builtin = "五笔86";
  EXPECT_EQ(TLNativeSchemaDirectory(Tables(), Settings(), builtin), Tables() / Utf8Path(builtin));
  // An empty folder in the library must not hide the built-in tables.
  fs::create_directories(Schema(builtin));
  EXPECT_EQ(TLNativeSchemaDirectory(Tables(), Settings(), builtin), Tables() / Utf8Path(builtin));
  WriteText(Schema(builtin) / "t.txt", "a 啊\n");
  EXPECT_EQ(TLNativeSchemaDirectory(Tables(), Settings(), builtin), Schema(builtin));
  // The real folder has to go first, or the link could not be created at the same path.
  fs::remove_all(Schema(builtin));
  fs::create_directory_symlink(Tables(), Schema(builtin));
  // Written into the link's target, so the linked folder now seems to hold a source; the result
  // must still be the tables folder.
  WriteText(Tables() / "t.txt", "a 啊\n");
  EXPECT_EQ(TLNativeSchemaDirectory(Tables(), Settings(), builtin), Tables() / Utf8Path(builtin));
  // A name that is not built in resolves to the library even though no such folder exists, while
  // an invalid name gives no path at all.
  EXPECT_EQ(TLNativeSchemaDirectory(Tables(), Settings(), "mine"), Schema("mine"));
  EXPECT_EQ(TLNativeSchemaDirectory(Tables(), Settings(), "Rime"), std::nullopt);
}

TEST_F(NativeSchemaLibrary, BuiltinNamesLeadTheOrder) {
  std::vector<std::string> discovered = {"五笔86", "a", "a"};
  // With the library itself as the tables folder, only discovered names are listed, and the
  // repeated "a" appears once. With a separate tables folder, the full built-in list comes first
  // and 五笔86 is not repeated.
  EXPECT_EQ(TLOrderedNativeSchemas(Library(), Settings(), discovered),
            (std::vector<std::string>{"五笔86", "a"}));
  std::vector<std::string> all = TLBuiltinNativeSchemas();
  all.push_back("a");
  EXPECT_EQ(TLOrderedNativeSchemas(Tables(), Settings(), discovered), all);
}

TEST_F(NativeSchemaLibrary, StampsFollowTableSourcesOnly) {
  WriteText(Schema("a") / "t.txt", "a 啊\n");
  WriteText(Schema("a") / Utf8Path("用户调整.txt"), "{删除}a\t啊\n");
  // Reads the disk again on each call, so stamps taken before and after a write can be compared.
  auto stamp = [&] { return TLNativeSchemaStamps(Settings(), {"a"}).value().at("a"); };
  std::string first = stamp();
  // The entry starts with the length of the file name and then the name itself: t.txt has 5
  // characters.
  EXPECT_TRUE(first.starts_with("5:t.txt:")) << first;
  EXPECT_TRUE(first.ends_with(";"));
  WriteText(Schema("a") / Utf8Path("用户调整.txt"), "{删除}a\t啊\n{删除}b\t吧\n");
  EXPECT_EQ(stamp(), first);
  // This auxiliary file cannot make a folder a schema, yet adding it changes the stamp, unlike the
  // user adjustments above.
  WriteText(Schema("a") / Utf8Path("构词.txt"), "x\n");
  std::string second = stamp();
  EXPECT_NE(second, first);
  WriteText(Schema("a") / "t.txt", "a 啊 2\n");
  EXPECT_NE(stamp(), second);
  // A single missing folder leaves the whole result empty instead of giving a partial map.
  EXPECT_EQ(TLNativeSchemaStamps(Settings(), {"missing"}), std::nullopt);
}

TEST(LexiconCollation, OrdersChineseNamesByPinyin) {
  core::FileNameCollation collate = TLLexiconCollation();
  // Plain code point order would give the opposite answer in both of these checks, as 中 comes
  // before 吧 and 吧 before 啊 there.
  EXPECT_LT(collate(u"啊.txt", u"吧.txt"), 0);  // a before ba
  EXPECT_GT(collate(u"中.txt", u"吧.txt"), 0);
  EXPECT_EQ(collate(u"x", u"x"), 0);
}

class NativeSchemaImport : public NativeSchemaLibrary {
 protected:
  // Expects a refusal in the import error domain and returns its message, so that callers can tell
  // which rule refused the folder.
  std::string ImportFailure(const fs::path& source) {
    platform::Error error;
    EXPECT_FALSE(TLImportNativeSchemaDirectory(source, Settings(), &error));
    EXPECT_EQ(error.domain, kNativeImportErrorDomain);
    return error.message;
  }

  // Pass the names in byte order, because the entries found are sorted that way before comparing.
  // A library that was not created counts as empty. Hidden entries are listed too, so leftovers of
  // an unfinished import would show up.
  void ExpectLibraryHoldsOnly(const std::vector<std::string>& names) {
    std::vector<std::string> found;
    if (fs::exists(Library()))
      for (const fs::directory_entry& entry : fs::directory_iterator(Library())) {
        // u8string() yields char8_t text in C++20, so its bytes are copied into an ordinary
        // string.
        std::u8string name = entry.path().filename().u8string();
        found.emplace_back(name.begin(), name.end());
      }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, names);
  }

  fs::path Source(std::string_view name) const { return folder.path() / "import" / Utf8Path(name); }
};

TEST_F(NativeSchemaImport, ValidFolderBecomesASchema) {
  WriteText(Source("我的") / "t.txt", "ab 啊\n");
  // Not a table and one level down, yet it must be copied along with the rest.
  WriteText(Source("我的") / "sub/notes.md", "x");
  platform::Error error;
  std::optional<fs::path> imported =
      TLImportNativeSchemaDirectory(Source("我的"), Settings(), &error);
  ASSERT_TRUE(imported) << error.message;
  EXPECT_EQ(*imported, Schema("我的"));
  EXPECT_TRUE(fs::exists(Schema("我的") / "sub/notes.md"));
  ExpectLibraryHoldsOnly({"我的"});
  // The source is still in place after the first import, so a second attempt reaches the check for
  // an existing name.
  EXPECT_EQ(ImportFailure(Source("我的")),
            "已有同名自定义方案，未覆盖。请先为待导入目录设置不同名称。");
}

TEST_F(NativeSchemaImport, RefusalsLeaveTheLibraryUnchanged) {
  WriteText(Source("aux") / Utf8Path("构词.txt"), "x\n");
  // The line has text but no code, so the file looks like a source and still yields no entry.
  WriteText(Source("empty") / "t.txt", "未知词\n");
  WriteText(Source("linked") / "t.txt", "ab 啊\n");
  fs::create_symlink(Source("linked") / "t.txt", Source("linked") / "l.txt");
  WriteText(Source("big") / "t.txt", "ab 啊\n");
  // Grows the file to one byte over the limit without writing that much data.
  fs::resize_file(Source("big") / "t.txt", kImportByteLimit + 1);
  WriteText(Source("Rime") / "t.txt", "ab 啊\n");
  // The target would be refused for having only auxiliary files. Getting the link message instead
  // shows that links are checked first.
  fs::create_directory_symlink(Source("aux"), Source("alias"));
  struct Case {
    fs::path source;
    std::string message;
  } cases[] = {
      {Source("aux"), "目录只有辅助文件或没有码表源，未导入。"},
      {Source("empty"), "此目录没有可用编码词条，未加入方案库。"},
      {Source("linked"), "目录含链接/特殊文件、不可读内容，或超过 4096 项。"},
      {Source("big"), "方案目录超过 256 MiB，请仅选择码表及必要配套资料。"},
      {Source("Rime"), "方案目录名无效。"},
      {Source("alias"), "请选择普通方案目录，不支持符号链接。"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImportFailure(c.source), c.message) << c.source;
  // Checked once after all the refusals, so a trace left by any of them would fail here.
  ExpectLibraryHoldsOnly({});

  // A folder above the library it would be imported into.
  WriteText(Source("upper") / "t.txt", "ab 啊\n");
  platform::Error error;
  // Here the settings path lies inside the source, which puts the library there as well; copying
  // would place the folder within itself.
  EXPECT_FALSE(
      TLImportNativeSchemaDirectory(Source("upper"), Source("upper") / "config.txt", &error));
  EXPECT_EQ(error.message, "不能导入包含目标方案库的上层目录，请选择单个方案子目录。");
}

TEST_F(NativeSchemaImport, EntryLimitIsInclusive) {
  WriteText(Source("many") / "t.txt", "ab 啊\n");
  // Counting starts at 1 because t.txt is already one entry, so the folder ends up with exactly
  // the limit.
  for (std::size_t i = 1; i < kImportEntryLimit; ++i)
    std::ofstream(Source("many") / ("f" + std::to_string(i)));
  platform::Error error;
  ASSERT_TRUE(TLImportNativeSchemaDirectory(Source("many"), Settings(), &error)) << error.message;
  std::ofstream(Source("many") / "one-more");
  // The first import already took the name "many"; renaming keeps the duplicate-name rule from
  // hiding the entry limit.
  fs::rename(Source("many"), Source("more"));
  EXPECT_EQ(ImportFailure(Source("more")), "目录含链接/特殊文件、不可读内容，或超过 4096 项。");
}

// The library, its parent and a schema folder count, as do table files directly inside a schema. A
// file one level deeper does not. The path 码表x shows that sharing leading text with the library is
// not enough; whole path components must match.
TEST(NativeSchemaWatchFilter, WhichChangesCount) {
  fs::path library = "/data/码表";
  struct Case {
    const char* path;
    bool relevant;
  } cases[] = {
      {"/data/码表", true},
      {"/data", true},
      {"/data/码表/甲", true},
      {"/data/码表/甲/t.TXT", true},
      {"/data/码表/甲/t.dict.yaml", true},
      {"/data/码表/甲/构词.txt", true},
      {"/data/码表/甲/用户调整.txt", false},
      {"/data/码表/甲/自学习-栖桐输入法.txt", false},
      {"/data/码表/甲/notes.md", false},
      {"/data/码表/甲/sub/t.txt", false},
      {"/data/码表/rime", false},
      {"/data/码表/Rime/x.txt", false},
      {"/data/config.txt", false},
      {"/data/码表x/t.txt", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TLNativeSchemaChangeRelevant(library, Utf8Path(c.path)), c.relevant) << c.path;
}

TEST_F(NativeSchemaLibrary, WatchCallsOncePerBurstAndIgnoresAdjustments) {
  fs::create_directories(Schema("甲"));
  fs::create_directories(Schema("乙"));
  int calls = 0;
  // The callback refers to calls, which is declared first and therefore outlives the watch.
  TLNativeSchemaWatch watch(Library(), [&] { ++calls; });
  WriteText(Schema("甲") / Utf8Path("用户调整.txt"), "x\n");
  for (int i = 0; i < 10; ++i)
    WriteText(Schema("乙") / ("t" + std::to_string(i) + ".txt"), "a 啊\n");
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return calls > 0; }, std::chrono::seconds(10)));
  // A relevant change made now proves the watch still works, and that the burst gave one call.
  WriteText(Schema("丙") / "t.txt", "a 啊\n");
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return calls > 1; }, std::chrono::seconds(10)));
  // One call for the ten files and one for 丙. A call per file, or one for the user adjustments,
  // would push the count higher.
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace tolvane::catalog

namespace tolvane::catalog {
namespace {

// The watch starts above a data root that does not exist yet and follows it down once made.
TEST_F(NativeSchemaLibrary, WatchNoticesADataRootAndLibraryMadeLater) {
  fs::path library = folder.path() / "later" / Utf8Path("码表");
  int calls = 0;
  TLNativeSchemaWatch watch(library, [&] { ++calls; });
  // Creates the data root, the library and the schema folder along with the file, all after the
  // watch has started.
  WriteText(library / Utf8Path("甲") / "t.txt", "a 啊\n");
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return calls > 0; }, std::chrono::seconds(10)));
  // How many calls the creation causes is left open, so the next wait compares with the count seen
  // so far. The second write then shows that the watch has reached the new schema folder.
  int seen = calls;
  WriteText(library / Utf8Path("甲") / "u.txt", "b 吧\n");
  EXPECT_TRUE(platform::RunMainLoopUntil([&] { return calls > seen; }, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace tolvane::catalog
