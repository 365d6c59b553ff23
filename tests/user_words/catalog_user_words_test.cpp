/*
 * Runs adjustments, additions, batches, undo, code suggestions and exports through a live catalog
 * with real files. An adjustment or addition first patches the row in memory and posts a notice
 * naming the code; its record is then written in the background, and a reload on the main loop
 * replaces the patched schema with one read from disk. The tests therefore wait in two steps:
 * WaitForQueuedWrites covers the file, and RunMainLoopUntil covers the reload and the callbacks.
 */
#include "user_words/live/catalog_user_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>

#include "live_catalog_fixture.h"
#include "platform/main_loop.h"
#include "platform/system_log.h"
#include "platform/text/utf8.h"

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
  // With true, candidates outside the common set are treated as hidden, so a forward move passes
  // them along with the next visible one.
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
  WaitForQueuedWrites();
  EXPECT_EQ(ReadAll(AdjustmentFile("五笔86")), c.records);
  // Taken before the main loop runs: the reload puts in a new schema object, so a changed pointer
  // tells that the row below was read from the file and is no longer the patch.
  const auto patched = Catalog().schema("五笔86");
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return Catalog().schema("五笔86") != patched; }, kWait));
  EXPECT_EQ(Row("五笔86", c.code), c.shown);
}

// The row starts as 工 𠀀 𠀁 式. A plain {前移} takes 式 from place 4 to 3 with one record. With
// commonOnly it passes the hidden 𠀁 and 𠀀 and then 工, going from 4 to 1, and needs three records
// because each one moves it a single place when replayed.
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

// Pins made faster than the disk takes them each show at once, reach the file in the order
// made and stay undoable one by one; a single reload follows the last write and reads back
// exactly what was shown.
TEST_F(LiveCatalogTest, QuickAdjustmentsReachTheFileInTheOrderMade) {
  Load("五笔86");
  constexpr int kPins = 30;
  std::string records;
  std::vector<std::size_t> ends;  // where each record ends in the file
  for (int pin = 0; pin < kPins; ++pin) {
    // Pinning the last of the four candidates changes the row every time, whereas pinning the
    // first would be refused. The row turns by one place per pin, so the final row depends on the
    // last four pins being replayed in order.
    const std::u16string last = Row("五笔86", u"aa").back();
    ASSERT_TRUE(Words().adjustWord(last, u"aa", u"{置顶}", "五笔86", false, &error_));
    ASSERT_EQ(Row("五笔86", u"aa").front(), last);
    records += "{置顶}aa\t" + platform::Utf8String(last) + "\r\n";
    ends.push_back(records.size());
  }
  const Strings shown = Row("五笔86", u"aa");
  // A patch notice carries the code and a reload notice does not, so a missing code marks a
  // reload.
  const auto reloaded = [&] {
    return std::count_if(notices_.begin(), notices_.end(),
                         [](const Notice& notice) { return !notice.userInfo.contains("code"); });
  };
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return reloaded() > 0; }, kWait));
  // This is one notice for each of the 30 patches and one reload: writes that queue up behind each
  // other must not bring a reload each.
  EXPECT_EQ(notices_.size(), kPins + 1u);
  EXPECT_FALSE(notices_.back().userInfo.contains("error")) << notices_.back().userInfo.dump();
  EXPECT_EQ(Row("五笔86", u"aa"), shown);
  EXPECT_EQ(ReadAll(AdjustmentFile("五笔86")), records);

  const auto history = Words().userWordUndoHistory("五笔86");
  ASSERT_EQ(history.size(), kHistoryEntryLimit);
  // The history runs from newest to oldest, so history[1] is the 29th pin, and undoing it takes
  // back the 30th as well. The first 28 records stay, and they end at ends[27], which is
  // ends[kPins - 3].
  ASSERT_TRUE(Words().undoUserWords(history[1].id, "五笔86", &error_)) << error_.message;
  EXPECT_EQ(ReadAll(AdjustmentFile("五笔86")), records.substr(0, ends[kPins - 3]));
}

// The disk refuses a write after the call returned: the failure is logged without the typed
// text, an adjustment's failure reaches the session as the reload notice's error, the addition's
// reaches its caller, and the schema shows what the file holds again.
TEST_F(LiveCatalogTest, AWriteTheDiskRefusesIsReportedAndUndoneInMemory) {
  Load("五笔86");
  const Strings before = Row("五笔86", u"aa");
  std::vector<std::string> logged;
  platform::SetSystemLogCapture([&](const std::string& line) { logged.push_back(line); });
  // The outer optional tells whether the callback has run, the inner one whether it brought a
  // failure.
  std::optional<std::optional<platform::Error>> added;
  {
    // One byte is less than any record, so both writes fail. The limit must still be in force when
    // they run, hence the wait inside this block.
    const FileSizeLimit full(1);
    ASSERT_TRUE(Words().adjustWord(u"式", u"aa", u"{置顶}", "五笔86", false, &error_));
    EXPECT_EQ(Row("五笔86", u"aa").front(), u"式");
    ASSERT_TRUE(
        Words().addWord(u"工式", u"aabb", "五笔86", &error_,
                        [&](const std::optional<platform::Error>& failure) { added = failure; }));
    WaitForQueuedWrites();
  }
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] { return added.has_value() && Row("五笔86", u"aa") == before; }, kWait));
  platform::SetSystemLogCapture({});
  ASSERT_TRUE(added->has_value());
  EXPECT_EQ((*added)->code, EFBIG);
  std::vector<std::string> errors;
  for (const Notice& notice : notices_) {
    if (notice.userInfo.contains("error")) {
      errors.push_back(notice.userInfo["error"].get<std::string>());
    }
  }
  // Only one notice has an error although two writes failed: the addition was given a callback,
  // and its failure goes there.
  EXPECT_EQ(errors, std::vector<std::string>{"词库调整保存失败：" + (*added)->message});
  ASSERT_EQ(logged.size(), 2u);
  for (const std::string& line : logged) {
    EXPECT_NE(line.find("五笔86"), std::string::npos) << line;
    EXPECT_EQ(line.find("式"), std::string::npos) << line;
    EXPECT_EQ(line.find("aa"), std::string::npos) << line;
  }
  EXPECT_TRUE(Row("五笔86", u"aabb").empty());
  EXPECT_FALSE(fs::exists(AdjustmentFile("五笔86")));
}

TEST_F(LiveCatalogTest, DeletingAWordRemovesEveryEntryCommittingIt) {
  Load("五笔86");
  // In the third entry the part after U+001E is the text that is committed, so it counts as 了 too
  // and goes with it.
  ASSERT_EQ(Row("五笔86", u"bb"), (Strings{u"了", u"子", u"瞭\x1e了"}));
  ASSERT_TRUE(Words().adjustWord(u"了", u"bb", u"{删除}", "五笔86", false, &error_));
  EXPECT_EQ(Row("五笔86", u"bb"), (Strings{u"子"}));
  WaitForQueuedWrites();
  EXPECT_EQ(ReadAll(AdjustmentFile("五笔86")), "{删除}bb\t了\r\n");
  ASSERT_TRUE(Words().adjustWord(u"子", u"bb", u"{删除}", "五笔86", false, &error_));
  // Removing the last candidate drops the code itself and does not leave an empty row behind.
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
    // The error starts with an empty message, so text found in it afterwards can only come from
    // the call.
    platform::Error error{"", 0, ""};
    EXPECT_FALSE(Words().adjustWord(c.word, c.code, c.operation, c.schema, c.commonOnly, &error))
        << c.schema;
    EXPECT_TRUE(error.message.empty()) << error.message;
  }
  // The same pointer shows that no patched copy was installed, not even one with equal rows.
  EXPECT_EQ(Catalog().schema("五笔86"), before);
  EXPECT_TRUE(notices_.empty());
  EXPECT_FALSE(fs::exists(AdjustmentFile("五笔86")));
}

// An added word shows at once (after the code's own candidates, as the file will have it) and
// again in the reload after the write.
TEST_F(LiveCatalogTest, AddedWordShowsAtOnceAndUndoRefusesToOverwriteAHandEdit) {
  Load("五笔86");
  ASSERT_TRUE(Words().addWord(u"子式", u" AA ", "五笔86", &error_)) << error_.message;
  EXPECT_EQ(Row("五笔86", u"aa"), (Strings{u"工", u"𠀀", u"𠀁", u"式", u"子式"}));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].userInfo, (nlohmann::json{{"schema", "五笔86"}, {"code", "aa"}}));
  ASSERT_TRUE(Words().addWord(u"工式", u"aabb", "五笔86", &error_)) << error_.message;
  EXPECT_EQ(Row("五笔86", u"aabb"), Strings{u"工式"});
  // Taken after both additions, so the change awaited here is the reload and not the second patch.
  const auto patched = Catalog().schema("五笔86");
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return Catalog().schema("五笔86") != patched; }, kWait));
  EXPECT_EQ(Row("五笔86", u"aabb"), Strings{u"工式"});
  EXPECT_EQ(Row("五笔86", u"aa"), (Strings{u"工", u"𠀀", u"𠀁", u"式", u"子式"}));
  const auto history = Words().userWordUndoHistory("五笔86");
  ASSERT_EQ(history.size(), 2u);

  // Undoing would put the file back as it was before the last addition and lose the record written
  // by hand. The undo must notice that the file is no longer the one it left, and leave it alone.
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
  // Loaded so that a reload reaching beyond the edited schema would show up as a further notice.
  Load("桐码单字");
  ASSERT_TRUE(Words().addWord(u"工式", u"aabb", "五笔86", &error_)) << error_.message;
  const auto patched = Catalog().schema("五笔86");
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return Catalog().schema("五笔86") != patched; }, kWait));
  // Drops the notices of the addition and its reload, so that the count below covers the hand edit
  // only.
  notices_.clear();
  WriteAll(AdjustmentFile("五笔86"), ReadAll(AdjustmentFile("五笔86")) + "{添加}zz\t手改\r\n");
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return Row("五笔86", u"zz") == Strings{u"手改"}; }, kWait));
  // The watch has already picked up the edit, so an explicit refresh must find nothing new.
  // Running the pending events gives a surplus notice the chance to arrive before the count.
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
  // A request is refused for what it asks: a word of 4097 units, one over the limit, or a schema
  // that is not native. It fails when the request is valid but the schema cannot be loaded.
  // Finding no code is neither, and gives an empty code without a message.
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
    // A refusal may be answered ahead of the queued requests, so order is checked only for the
    // rest. A success has no message, and nullopt compares unequal to the refusal text, so
    // successes are kept here as well.
    if (c.message != kSuggestionRefused) {
      queuedExpected.emplace_back(c.code, c.message);
    }
  }
  std::copy_if(answers.begin(), answers.end(), std::back_inserter(queued),
               [](const Answer& answer) { return answer.second != kSuggestionRefused; });
  EXPECT_EQ(queued, queuedExpected);
  // Sorting both sides compares the complete set of answers, whatever place the refusals took.
  std::sort(answers.begin(), answers.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(answers, expected);
}

// The batch methods write through the same file and reload the schema; a batch without the
// bytes it was listed from is refused without a message.
TEST_F(LiveCatalogTest, BatchesWriteThroughTheCatalogAndReload) {
  Load("五笔86");
  ASSERT_TRUE(Words().adjustWord(u"式", u"aa", u"{前移}", "五笔86", &error_)) << error_.message;
  EXPECT_EQ(Row("五笔86", u"aa"), (Strings{u"工", u"𠀀", u"式", u"𠀁"}));
  ASSERT_TRUE(Words().changeUserWords({}, ListedWord{u"aabb", u"工式"}, "五笔86", &error_))
      << error_.message;
  const Bytes listed = ToBytes(ReadAll(AdjustmentFile("五笔86")));
  const std::vector<ListedWord> removals = {{u"aabb", u"工式"}};
  const std::vector<ListedWord> additions = {{u"aabb", u"式工"}};

  platform::Error quiet{"", 0, ""};
  // The missing bytes are refused at this level, while TLBatchReplaceUserWords itself accepts
  // nullptr.
  EXPECT_FALSE(Words().replaceUserWords(removals, additions, nullptr, "五笔86", &quiet));
  EXPECT_TRUE(quiet.message.empty()) << quiet.message;
  EXPECT_EQ(ToBytes(ReadAll(AdjustmentFile("五笔86"))), listed);

  ASSERT_TRUE(Words().replaceUserWords(removals, additions, &listed, "五笔86", &error_))
      << error_.message;
  EXPECT_EQ(ReadAll(AdjustmentFile("五笔86")),
            "{前移}aa\t式\r\n{添加}aabb\t工式\r\n{删除}aabb\t工式\r\n{添加}aabb\t式工\r\n");
  // The same bytes are stale now, because the batch above has added two records to the file.
  EXPECT_FALSE(Words().replaceUserWords(removals, additions, &listed, "五笔86", &error_));
  EXPECT_EQ(error_.message, "用户词库已被修改，请刷新列表后重新生成；整批未保存。");
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return Row("五笔86", u"aabb") == Strings{u"式工"}; },
                                         kWait));
}

// Every schema with user words goes into one package, written off the main thread.
TEST_F(LiveCatalogTest, ExportOfAllUserWordsCompletesOnTheMainQueue) {
  Catalog();
  // The test does not wait for this write to reach the disk, so the export has to take care that
  // the record is included.
  ASSERT_TRUE(Words().addWord(u"工式", u"aabb", "五笔86", &error_)) << error_.message;
  fs::create_directories(Library() / "桐码单字");
  // The line ends in a bare LF, unlike the records the writer makes. Finding it unchanged in the
  // package shows that the export keeps the file's bytes and does not rebuild it from its records.
  WriteAll(AdjustmentFile("桐码单字"), "{添加}c\t丙\n");
  const fs::path outside = root_.path() / "out";
  fs::create_directories(outside);
  struct Result {
    std::optional<fs::path> package;
    std::optional<platform::Error> error;
    bool onMain = false;
  };
  std::vector<Result> results;
  for (const fs::path& folder : {outside, root_.path() / "missing"}) {
    Words().exportAllUserWordsToDirectory(folder, [&](const std::optional<fs::path>& package,
                                                      const std::optional<platform::Error>& error) {
      results.push_back({package, error, platform::IsMainThread()});
    });
  }
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return results.size() == 2; }, kWait));
  // The two answers may come in either order, so the successful one is found by its package. With
  // exactly two results, the other one is at the opposite end of the vector.
  const auto made = std::find_if(results.begin(), results.end(),
                                 [](const Result& result) { return result.package.has_value(); });
  ASSERT_NE(made, results.end());
  EXPECT_TRUE(made->onMain);
  EXPECT_EQ(made->package->parent_path(), outside);
  EXPECT_EQ(ReadAll(*made->package / "五笔86" / "用户调整.txt"), "{添加}aabb\t工式\r\n");
  EXPECT_EQ(ReadAll(*made->package / "桐码单字" / "用户调整.txt"), "{添加}c\t丙\n");
  const auto refused = made == results.begin() ? results.end() - 1 : results.begin();
  ASSERT_TRUE(refused->error);
  EXPECT_EQ(refused->error->message, "请选择可用且不含符号链接的导出目录。");
}

TEST_F(LiveCatalogTest, ExportRefusesTheDataRootAndTheBundledTables) {
  Catalog();
  ASSERT_TRUE(Words().addWord(u"工式", u"aabb", "五笔86", &error_)) << error_.message;
  const fs::path outside = root_.path() / "out";
  fs::create_directories(outside);
  // The link lies in an allowed folder but leads into the library, so a check of the path as
  // written would let link/x.txt through.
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
