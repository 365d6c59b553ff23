#include "user_words/live/user_schema_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "live_catalog_fixture.h"
#include "platform/system_log.h"
#include "platform/user_notices.h"
#include "user_words/candidate_row.h"

namespace tolvane::user_words::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::u16string>;

using UserSchemaLoaderTest = LiveCatalogTest;

TEST_F(UserSchemaLoaderTest, BundledTablesShowTheLibrarysAdjustments) {
  fs::create_directories(AdjustmentFile("五笔86").parent_path());
  WriteAll(AdjustmentFile("五笔86"), "{添加}zz\t新词\r\n{置顶}aa\t式\r\n");
  const auto lexicon = TLLoadUserSchema(Tables(), Config(), "五笔86");
  EXPECT_EQ(TLCandidateRow(lexicon->lexicon, u"zz"), Strings{u"新词"});
  EXPECT_EQ(TLCandidateRow(lexicon->lexicon, u"aa"), (Strings{u"式", u"工", u"𠀀", u"𠀁"}));
  EXPECT_EQ(lexicon->metadata.textCodes->at(u"新词"), u"zz");
  EXPECT_EQ(lexicon->constructCodes->at(u"式"), u"aabb");  // kept from the tables
}

// A schema whose tables sit beside its adjustments has them applied once, by the table loader.
TEST_F(UserSchemaLoaderTest, TablesInTheLibraryApplyTheirAdjustmentsOnce) {
  WriteTable(Library(), "五笔86", "aa 工 9\naa 子 8\naa 式 7\n");
  WriteAll(AdjustmentFile("五笔86"), "{前移}aa\t式\r\n");
  const auto lexicon = TLLoadUserSchema(Tables(), Config(), "五笔86");
  EXPECT_EQ(TLCandidateRow(lexicon->lexicon, u"aa"), (Strings{u"工", u"式", u"子"}));
}

TEST_F(UserSchemaLoaderTest, FailuresAreReportedAsExceptions) {
  WriteTable(Library(), "空方案", "# no rows\n");
  WriteTable(Tables(), "桐码字词", "");
  const std::pair<const char*, const char*> cases[] = {
      {"Rime", "Native schema directory is unavailable"},
      {"没有", "Native schema directory is unavailable"},
      {"空方案", "Custom native schema contains no coded entries"},
  };
  for (const auto& [name, message] : cases) {
    try {
      TLLoadUserSchema(Tables(), Config(), name);
      ADD_FAILURE() << name;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), message) << name;
    }
  }
  EXPECT_EQ(TLLoadUserSchema(Tables(), Config(), "桐码字词")->lexicon.CodeCount(), 0u);
}

// A built-in schema's table in the library that holds no text and no code is set aside for the
// user, and the schema reads the bundle's tables; any file that is text, or gives a code, stays.
TEST_F(UserSchemaLoaderTest, ATableOfNoTextIsSetAsideAndTheBundledTablesRead) {
  const struct {
    const char* name;
    std::string bytes;
    Strings aa;  // the candidates of "aa" then
  } cases[] = {
      {"garbage", std::string("\0\1\2\3\xff", 5), {u"工", u"𠀀", u"𠀁", u"式"}},
      {"invalid UTF-8", "\xc0\xaf\xf8\xfe", {u"工", u"𠀀", u"𠀁", u"式"}},
      {"empty", "", {}},
      {"UTF-16 with its mark", std::string("\xff\xfe", 2) + std::string("a\0a\0 \0P[", 8), {u"子"}},
      {"garbage after a row", "aa 子\n\1\xff\n", {u"子"}},
      {"a code for garbage", "\xff\x01 x\n", {}},
  };
  std::vector<std::string> logged;
  platform::SetSystemLogCapture([&](const std::string& line) { logged.push_back(line); });
  for (const auto& [name, bytes, aa] : cases) {
    SCOPED_TRACE(name);
    logged.clear();
    const fs::path folder = Library() / "五笔86";
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteAll(folder / "五笔86.txt", bytes);
    const auto lexicon = TLLoadUserSchema(Tables(), Config(), "五笔86");
    EXPECT_EQ(TLCandidateRow(lexicon->lexicon, u"aa"), aa);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    const bool kept = names == std::vector<std::string>{"五笔86.txt"};
    EXPECT_EQ(kept, aa.size() != 4) << ::testing::PrintToString(names);
    if (kept) {
      EXPECT_EQ(logged, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with("五笔86.txt.无法读取-")) << names[0];
    EXPECT_EQ(ReadAll(folder / names[0]), bytes);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("码表不是可读的文本"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find(names[0]), std::string::npos) << logged[0];
  }
  platform::SetSystemLogCapture({});
}

// The user's files of a schema's folder that cannot serve are set aside, or passed over when no
// regular file stands there, and the user is told; the schema loads with the rest. What its
// reader can use stays, however damaged.
TEST_F(UserSchemaLoaderTest, AUserFileThatCannotServeIsSetAsideOrPassedOver) {
  const std::string garbage("\0\1\2\3\xff", 5);
  const struct {
    const char* file;
    std::string bytes;   // "FIFO": a FIFO, "folder": a folder
    const char* notice;  // how the notice begins, or nothing when the file stays unsaid
    bool setAside;
  } cases[] = {
      {"用户调整.txt", garbage, "栖桐用户调整文件不是可读的文本，也没有调整记录，已移至 ", true},
      {"用户调整.txt", "{删除}aa\t工\r\n\1\r\n", nullptr, false},
      {"用户调整.txt", "FIFO", "栖桐数据文件不是普通文件，已跳过：", false},
      {"五笔86.txt", "folder", "栖桐数据文件不是普通文件，已跳过：", false},
      {"自学习-栖桐输入法.txt", "学习\tno row\n", "栖桐自学习记录无法解析（", true},
      {"自学习-栖桐输入法.txt", "# 记录\n", nullptr, false},
  };
  for (const auto& [file, bytes, notice, setAside] : cases) {
    SCOPED_TRACE(std::string(file) + ", " + bytes);
    const fs::path folder = Library() / "五笔86";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path path = folder / file;
    if (bytes == "FIFO")
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    else if (bytes == "folder")
      fs::create_directories(path / "inside");
    else
      WriteAll(path, bytes);
    platform::TakeUserNotices();
    const auto lexicon = TLLoadUserSchema(Tables(), Config(), "五笔86");
    EXPECT_EQ(TLCandidateRow(lexicon->lexicon, u"aa").empty(), false);
    const std::vector<std::string> told = platform::TakeUserNotices();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0] != file, setAside) << names[0];
    if (setAside) {
      EXPECT_EQ(ReadAll(folder / names[0]), bytes);
    }
    if (!notice) {
      EXPECT_EQ(told, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].starts_with(notice)) << told[0];
    EXPECT_NE(told[0].find((folder / names[0]).string()), std::string::npos) << told[0];
  }
}

}  // namespace
}  // namespace tolvane::user_words::testing
