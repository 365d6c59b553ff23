#include "user_words/live/catalog_user_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "live_catalog_fixture.h"
#include "platform/main_loop.h"

namespace tolvane::user_words::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::u16string>;
constexpr auto kWait = std::chrono::seconds(20);

struct AdjustCase {
  const char* name;
  std::u16string word;
  std::u16string code;
  std::u16string operation;
  bool commonOnly;
  Strings shown;
  std::string records;
};

class AdjustWordTest : public LiveCatalogTest, public ::testing::WithParamInterface<AdjustCase> {};

// The patched row shows before any reload; the records written then give the same row when the
// schema is read back from disk.
TEST_P(AdjustWordTest, ShowsAtOnceAndWritesWhatTheReloadReads) {
  const AdjustCase& c = GetParam();
  Load("五笔86");
  const auto generation = Catalog().lexiconGeneration("五笔86");
  ASSERT_TRUE(Words().adjustWord(c.word, c.code, c.operation, "五笔86", c.commonOnly, &error_))
      << error_.message;
  EXPECT_EQ(Row("五笔86", c.code), c.shown);
  EXPECT_EQ(Catalog().lexiconGeneration("五笔86"), generation + 1);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].userInfo, (nlohmann::json{{"schema", "五笔86"}, {"code", "aa"}}))
      << notices_[0].userInfo.dump();
  EXPECT_EQ(ReadAll(AdjustmentFile("五笔86")), c.records);
  const auto patched = Catalog().schema("五笔86");
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return Catalog().schema("五笔86") != patched; }, kWait));
  EXPECT_EQ(Row("五笔86", c.code), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, AdjustWordTest,
    ::testing::Values(
        AdjustCase{"Top",
                   u"式",
                   u"aa",
                   u"{置顶}",
                   false,
                   {u"式", u"工", u"𠀀", u"𠀁"},
                   "{置顶}aa\t式\r\n"},
        AdjustCase{"Forward",
                   u"式",
                   u"aa",
                   u"{前移}",
                   false,
                   {u"工", u"𠀀", u"式", u"𠀁"},
                   "{前移}aa\t式\r\n"},
        // Two candidates hidden by the common set are passed in one change of three records.
        AdjustCase{"ForwardPastHidden",
                   u"式",
                   u"aa",
                   u"{前移}",
                   true,
                   {u"式", u"工", u"𠀀", u"𠀁"},
                   "{前移}aa\t式\r\n{前移}aa\t式\r\n{前移}aa\t式\r\n"},
        AdjustCase{"DeleteHidden",
                   u"𠀀",
                   u"aa",
                   u"{删除}",
                   true,
                   {u"工", u"𠀁", u"式"},
                   "{删除}aa\t𠀀\r\n"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(LiveCatalogTest, DeletingAWordRemovesEveryEntryCommittingIt) {
  Load("五笔86");
  ASSERT_EQ(Row("五笔86", u"bb"), (Strings{u"了", u"子", u"瞭\x1e了"}));
  ASSERT_TRUE(Words().adjustWord(u"了", u"bb", u"{删除}", "五笔86", false, &error_));
  EXPECT_EQ(Row("五笔86", u"bb"), (Strings{u"子"}));
  EXPECT_EQ(ReadAll(AdjustmentFile("五笔86")), "{删除}bb\t了\r\n");
  ASSERT_TRUE(Words().adjustWord(u"子", u"bb", u"{删除}", "五笔86", false, &error_));
  EXPECT_FALSE(Catalog().schema("五笔86")->lexicon.Find(u"bb"));
}

TEST_F(LiveCatalogTest, RefusedAdjustmentsWriteNothingAndSayNothing) {
  struct Case {
    std::u16string word, code, operation;
    std::string schema;
    bool commonOnly;
  };
  const Case cases[] = {
      {u"工", u"aa", u"{置顶}", "五笔86", false},          // already first
      {u"工", u"aa", u"{前移}", "五笔86", false},          // already first
      {u"以", u"aa", u"{置顶}", "五笔86", false},          // not a candidate of the code
      {u"式", u"aa", u"{添加}", "五笔86", false},          // not an adjustment
      {u"𠀁", u"dd", u"{前移}", "五笔86", true},           // nothing admitted in front
      {u"了", u"b", u"{置顶}", "桐码字词", false},         // not loaded
      {u"了", u"b", u"{置顶}", "Rime · 明月拼音", false},  // not a native schema
  };
  Load("五笔86");
  const auto before = Catalog().schema("五笔86");
  for (const Case& c : cases) {
    platform::Error error{"", 0, ""};
    EXPECT_FALSE(Words().adjustWord(c.word, c.code, c.operation, c.schema, c.commonOnly, &error))
        << c.schema;
    EXPECT_TRUE(error.message.empty()) << error.message;
  }
  EXPECT_EQ(Catalog().schema("五笔86"), before);
  EXPECT_TRUE(notices_.empty());
  EXPECT_FALSE(fs::exists(AdjustmentFile("五笔86")));
}

TEST_F(LiveCatalogTest, AddedWordLoadsAndUndoRefusesToOverwriteAHandEdit) {
  Load("五笔86");
  ASSERT_TRUE(Words().addWord(u"工式", u"aabb", "五笔86", &error_)) << error_.message;
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return Row("五笔86", u"aabb") == Strings{u"工式"}; },
                                         kWait));
  const auto history = Words().userWordUndoHistory("五笔86");
  ASSERT_EQ(history.size(), 1u);

  const std::string edited = ReadAll(AdjustmentFile("五笔86")) + "{添加}cc\t手改\r\n";
  WriteAll(AdjustmentFile("五笔86"), edited);
  EXPECT_FALSE(Words().undoUserWords(history[0].id, "五笔86", &error_));
  EXPECT_FALSE(error_.message.empty());
  EXPECT_EQ(ReadAll(AdjustmentFile("五笔86")), edited);
}

// The catalog's own write is not reported back by the watch; a hand edit reloads that schema
// alone.
TEST_F(LiveCatalogTest, AHandEditReloadsOnlyThatSchema) {
  watchAdjustments_ = true;
  Load("五笔86");
  Load("桐码单字");
  ASSERT_TRUE(Words().addWord(u"工式", u"aabb", "五笔86", &error_)) << error_.message;
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return Row("五笔86", u"aabb") == Strings{u"工式"}; },
                                         kWait));
  notices_.clear();
  WriteAll(AdjustmentFile("五笔86"), ReadAll(AdjustmentFile("五笔86")) + "{添加}zz\t手改\r\n");
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return Row("五笔86", u"zz") == Strings{u"手改"}; }, kWait));
  Catalog().refreshUserLexicons();
  platform::RunPendingEvents();
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].userInfo.value("schema", ""), "五笔86");
}

TEST_F(LiveCatalogTest, SuggestionsCompleteOnTheMainQueue) {
  struct Case {
    std::u16string word;
    std::string schema;
    std::u16string code;
    std::optional<std::string> message;
  };
  const std::vector<Case> cases = {
      {u"工式", "五笔86", u"aaaa", std::nullopt},  // loaded: the installed character map
      {u"工式", "桐码单字", u"", std::nullopt},    // no character code of two units
      {std::u16string(4097, u'工'), "五笔86", u"", kSuggestionRefused},
      {u"工式", "Rime · 明月拼音", u"", kSuggestionRefused},
      {u"工式", "桐码字词", u"", kSuggestionFailed},  // not loaded, and no folder to load
  };
  Load("五笔86");
  std::vector<std::pair<std::u16string, std::optional<std::string>>> answers;
  for (const Case& c : cases) {
    Words().suggestCodeForWord(
        c.word, c.schema,
        [&](const std::u16string& code, const std::optional<std::string>& message) {
          answers.emplace_back(code, message);
        });
  }
  EXPECT_TRUE(answers.empty());  // never inside the call
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return answers.size() == cases.size(); }, kWait));
  // Every request is answered once; those that reach the queue in request order.
  using Answer = std::pair<std::u16string, std::optional<std::string>>;
  std::vector<Answer> expected, queued, queuedExpected;
  for (const Case& c : cases) {
    expected.emplace_back(c.code, c.message);
    if (c.message != kSuggestionRefused) {
      queuedExpected.emplace_back(c.code, c.message);
    }
  }
  std::copy_if(answers.begin(), answers.end(), std::back_inserter(queued),
               [](const Answer& answer) { return answer.second != kSuggestionRefused; });
  EXPECT_EQ(queued, queuedExpected);
  std::sort(answers.begin(), answers.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(answers, expected);
}

TEST_F(LiveCatalogTest, ExportRefusesTheDataRootAndTheBundledTables) {
  Catalog();
  ASSERT_TRUE(Words().addWord(u"工式", u"aabb", "五笔86", &error_)) << error_.message;
  const fs::path outside = root_.Path() / "out";
  fs::create_directories(outside);
  fs::create_symlink(Library(), outside / "link");
  const fs::path refused[] = {Config().parent_path() / "copy.txt", Library() / "x.txt",
                              Tables() / "x.txt", outside / "link" / "x.txt", "relative.txt"};
  for (const fs::path& target : refused) {
    platform::Error error;
    EXPECT_FALSE(Words().exportUserWords("五笔86", target, &error)) << target;
    EXPECT_EQ(error.code, 2) << target;
    EXPECT_EQ(error.message, kExportRefused);
    EXPECT_FALSE(fs::exists(target));
  }
  ASSERT_TRUE(Words().exportUserWords("五笔86", outside / "五笔86.txt", &error_)) << error_.message;
  EXPECT_EQ(ReadAll(outside / "五笔86.txt"), ReadAll(AdjustmentFile("五笔86")));
}

}  // namespace
}  // namespace tolvane::user_words::testing
