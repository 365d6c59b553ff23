/*
 * Checks undo and redo of word changes against the bytes of the schema's file on disk. Tests add
 * words one by one, pick an entry by id from the history list, which runs newest first, and
 * compare the file before and after. A change made to the file behind the history blocks undo and
 * redo, and the file then stays as it is. Refusals are told apart by the exact message in error_.
 */
#include "user_words/undo_history.h"

#include "platform/text/utf8.h"
#include "user_word_fixture.h"
#include "user_words/user_word_store.h"

namespace tolvane::user_words::testing {
namespace {

class UndoHistoryTest : public UserWordTest {
 protected:
  // The history lives outside the fixture, so it is cleared first; the sizes asserted below count
  // from zero.
  UndoHistoryTest() { ForgetUserWordHistory(); }

  // A failed ASSERT leaves just this helper, and the test goes on after it.
  void Add(std::string_view schema, std::u16string_view word) {
    ASSERT_TRUE(TLSaveUserWord(scope_, schema, u"a", word, &error_)) << error_.message;
  }
  std::vector<HistoryItem> History(std::string_view schema = kBuiltin) {
    return TLUserWordUndoHistory(scope_, schema);
  }
};

TEST_F(UndoHistoryTest, UndoToAChosenChangeAndRedoInOrder) {
  // states[k] is the file after k additions; states[0] is empty because the file does not exist
  // yet.
  std::vector<std::string> states{Contents(kBuiltin)};
  for (std::u16string_view word : {u"甲", u"乙", u"丙"}) {
    Add(kBuiltin, word);
    states.push_back(Contents(kBuiltin));
  }
  std::vector<HistoryItem> items = History();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].count, 1u);
  // items[1] is 乙, so undoing it takes back 丙 as well and lands on states[1], with 甲 alone in the
  // history. Redo then goes forward one change at a time, 乙 before 丙.
  ASSERT_TRUE(TLUndoUserWords(scope_, kBuiltin, items[1].id, &error_)) << error_.message;
  EXPECT_EQ(Contents(kBuiltin), states[1]);
  ASSERT_EQ(History().size(), 1u);
  EXPECT_EQ(History()[0].id, items[2].id);

  ASSERT_TRUE(TLRedoUserWords(scope_, kBuiltin, &error_)) << error_.message;
  EXPECT_EQ(Contents(kBuiltin), states[2]);
  ASSERT_TRUE(TLRedoUserWords(scope_, kBuiltin, &error_)) << error_.message;
  EXPECT_EQ(Contents(kBuiltin), states[3]);
  EXPECT_FALSE(TLRedoUserWords(scope_, kBuiltin, &error_));
  EXPECT_EQ(error_.message, "当前方案没有可重做的操作。重做记录仅保留在本次运行中。");
  EXPECT_EQ(History().size(), 3u);
}

TEST_F(UndoHistoryTest, NewChangeEndsTheRedoChain) {
  Add(kBuiltin, u"甲");
  Add(kBuiltin, u"乙");
  ASSERT_TRUE(TLUndoUserWords(scope_, kBuiltin, History()[0].id, &error_));
  Add(kBuiltin, u"丙");
  EXPECT_FALSE(TLRedoUserWords(scope_, kBuiltin, &error_));
  EXPECT_EQ(error_.message, "当前方案没有可重做的操作。重做记录仅保留在本次运行中。");
}

TEST_F(UndoHistoryTest, OutsideChangeIsNeverOverwritten) {
  Add(kBuiltin, u"甲");
  Add(kBuiltin, u"乙");
  std::string outside = Contents(kBuiltin) + "{添加}b\t他\r\n";
  WriteContents(kBuiltin, outside);
  EXPECT_FALSE(TLUndoUserWords(scope_, kBuiltin, History()[1].id, &error_));
  EXPECT_EQ(error_.message, "用户词库已被其他操作修改，未撤销，避免覆盖新内容。");
  EXPECT_EQ(Contents(kBuiltin), outside);
  Add(kBuiltin, u"丙");  // its "before" no longer follows the remembered changes
  ASSERT_EQ(History().size(), 1u);

  ASSERT_TRUE(TLUndoUserWords(scope_, kBuiltin, History()[0].id, &error_));
  EXPECT_EQ(Contents(kBuiltin), outside);
  WriteContents(kBuiltin, outside + "x");
  EXPECT_FALSE(TLRedoUserWords(scope_, kBuiltin, &error_));
  EXPECT_EQ(error_.message, "用户词库已被其他操作修改，未重做，避免覆盖新内容。");
  EXPECT_EQ(Contents(kBuiltin), outside + "x");
}

TEST_F(UndoHistoryTest, TrimmingKeepsTwentyEntriesAndThirtyTwoMebibytes) {
  for (int i = 0; i < 21; ++i) {
    Add(kBuiltin, platform::DecodeStrictUtf8("词" + std::to_string(i)).value());
  }
  ASSERT_EQ(History().size(), kHistoryEntryLimit);
  std::string oldest = History().back().id;

  // Two snapshots of an 18 MB file (6 M units) pass the limit together: even the new entry goes.
  std::string large;
  for (int i = 0; i < 6'000'000; ++i) {
    large += "汉";
  }
  WriteContents(kBuiltin, large + "\r\n");
  // Rewriting the file already cuts off the older entries. The new one holds about 36,000,000
  // bytes in its two snapshots, over the 33,554,432 of 32 MiB, so it is not kept either.
  Add(kBuiltin, u"大");
  EXPECT_TRUE(History().empty());
  EXPECT_FALSE(TLUndoUserWords(scope_, kBuiltin, oldest, &error_));
  EXPECT_EQ(error_.message, "该撤销记录已过期，请重新打开历史。");
}

TEST_F(UndoHistoryTest, SchemasInterleaveButUndoMovesOnlyItsOwn) {
  const char other[] = "自定义";
  // Without this folder the schema is refused, as the last test shows for redo.
  std::filesystem::create_directories(FileOf(other).parent_path());
  Add(kBuiltin, u"甲");
  Add(other, u"乙");
  Add(kBuiltin, u"丙");
  Add(other, u"丁");
  ASSERT_TRUE(TLUndoUserWords(scope_, kBuiltin, History().back().id, &error_));
  EXPECT_TRUE(History().empty());
  EXPECT_EQ(History(other).size(), 2u);
  EXPECT_EQ(Contents(other), "{添加}a\t乙\r\n{添加}a\t丁\r\n");
  EXPECT_FALSE(TLUndoUserWords(scope_, other, "no-such-id", &error_));
  EXPECT_EQ(error_.message, "该撤销记录已过期，请重新打开历史。");
}

TEST_F(UndoHistoryTest, UndoingTheFirstChangeLeavesAnEmptyFile) {
  Add(kBuiltin, u"甲");
  ASSERT_TRUE(TLUndoUserWords(scope_, kBuiltin, History()[0].id, &error_));
  // Contents also returns an empty string for a missing file, so the file's presence needs its own
  // check.
  ASSERT_TRUE(std::filesystem::is_regular_file(FileOf(kBuiltin)));
  EXPECT_EQ(Contents(kBuiltin), "");
}

TEST_F(UndoHistoryTest, RefusalsOfMissingSchemaAndHeldLock) {
  EXPECT_TRUE(TLUserWordUndoHistory(scope_, "自定义").empty());
  EXPECT_FALSE(TLRedoUserWords(scope_, "自定义", &error_));
  EXPECT_EQ(error_.message, "请选择原生方案。");
  Add(kBuiltin, u"甲");
  // The lock stays held to the end of the test. The refused undo must leave its entry in the
  // history.
  platform::FileLock held = platform::FileLock::Acquire(LockPathOf(FileOf(kBuiltin)));
  EXPECT_FALSE(TLUndoUserWords(scope_, kBuiltin, History()[0].id, &error_));
  EXPECT_EQ(error_.message, "另一项词库操作正在保存，请稍后重试。");
  EXPECT_EQ(History().size(), 1u);
}

}  // namespace
}  // namespace tolvane::user_words::testing
