/*
 * Runs the calls that save, delete, adjust, batch, import and list user words against a real file
 * and compares its contents with the exact text expected. Changes are appended as records, so a
 * word's state comes from replaying the file from top to bottom, and removing a word adds a record
 * too. Two tests fork a child, one to make a write run out of room and one to kill a writer in the
 * middle of its work.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/text/utf8.h"
#include "user_word_fixture.h"
#include "user_words/undo_history.h"
#include "user_words/user_word_store.h"

namespace tolvane::user_words::testing {
namespace {

using AdjustmentFileTest = UserWordTest;

TEST_F(AdjustmentFileTest, RecordsAreWrittenInTheGrammarTheEngineReads) {
  struct Case {
    std::u16string code;
    std::u16string word;
    bool remove;
    std::string record;
  };
  // Codes are trimmed and lower-cased. A space becomes \s, a tab \t, and both LF and CRLF become
  // \n, so a record stays on one line. An add reads its input as notation: => turns into U+001E,
  // and two typed backslashes are written as two. A delete takes its word literally: => stays, and
  // one backslash is written as two.
  const Case cases[] = {
      {u" NI ", u"你", false, "{添加}ni\t你\r\n"},
      {u"ni", u"你 好", false, "{添加}ni\t你\\s好\r\n"},
      {u"ni", u"a\tb\nc\r\nd", true, "{删除}ni\ta\\tb\\nc\\nd\r\n"},
      {u"ni", u"甲=>乙", false, "{添加}ni\t甲\x1E乙\r\n"},
      {u"ni", u"甲=>乙", true, "{删除}ni\t甲=>乙\r\n"},
      {u"ni", u"a\\\\b", false, "{添加}ni\ta\\\\b\r\n"},
      {u"ni", u"a\\b", true, "{删除}ni\ta\\\\b\r\n"},
      {u"ni", u"词\u2028语", false, "{添加}ni\t词\u2028语\r\n"},
  };
  for (const Case& c : cases) {
    std::string before = Contents(kBuiltin);
    ASSERT_TRUE(c.remove ? TLDeleteUserWord(scope_, kBuiltin, c.code, c.word, &error_)
                         : TLSaveUserWord(scope_, kBuiltin, c.code, c.word, &error_))
        << error_.message;
    EXPECT_EQ(Contents(kBuiltin), before + c.record) << c.record;
  }
  std::optional<std::vector<ListedWord>> listed = TLListUserWords(scope_, kBuiltin, &error_);
  ASSERT_TRUE(listed);
  // U+2028 is a line separator in Unicode, yet it must not end a record, or the listing would cut
  // this word in two.
  EXPECT_NE(std::find(listed->begin(), listed->end(), ListedWord{u"ni", u"词\u2028语"}),
            listed->end());
  // The user's words are theirs alone, whatever the umask.
  const struct {
    std::filesystem::path path;
    std::filesystem::perms mode;
  } made[] = {
      {FileOf(kBuiltin), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write},
      {FileOf(kBuiltin).parent_path(), std::filesystem::perms::owner_all},
      {FileOf(kBuiltin).parent_path().parent_path(), std::filesystem::perms::owner_all}};
  for (const auto& item : made) {
    EXPECT_EQ(std::filesystem::status(item.path).permissions() & std::filesystem::perms::all,
              item.mode)
        << item.path;
  }
}

TEST_F(AdjustmentFileTest, RefusalsLeaveNoFile) {
  struct Case {
    std::u16string code;
    std::u16string word;
    std::u16string directive;
    std::size_t repeat;
    std::string message;
  };
  const std::string entry =
      "请选择原生方案，填写有效编码（最多 99 字符）和词条（最多 4096 字符）。";
  // The lengths 100 and 4097 are one past their limits. The blank code is trimmed to nothing
  // first, so it gets the message about the entry and not the one about whitespace. The word with
  // a NUL needs its length passed, since the plain constructor would stop at the NUL and leave a
  // valid word.
  const Case cases[] = {
      {u"a b", u"词", u"", 1, "编码不能包含空白或控制字符。"},
      {u"a\x7F", u"词", u"", 1, "编码不能包含空白或控制字符。"},
      {u"  ", u"词", u"", 1, entry},
      {std::u16string(100, u'a'), u"词", u"", 1, entry},
      {u"a", std::u16string(4097, u'x'), u"", 1, entry},
      {u"a", u"a\rb", u"", 1, "词条不能包含空字符或独立回车，请使用 \\n 表示换行。"},
      {u"a", std::u16string(u"a\0b", 3), u"", 1,
       "词条不能包含空字符或独立回车，请使用 \\n 表示换行。"},
      {u"a", u"词", u"{置顶}", 0, "用户调整记录过大。"},
      {u"a", u"词", u"{添加}", 1, "无效的候选调整操作。"},
  };
  for (const Case& c : cases) {
    bool saved = c.directive.empty() ? TLSaveUserWord(scope_, kBuiltin, c.code, c.word, &error_)
                                     : TLAdjustUserWord(scope_, kBuiltin, c.code, c.word,
                                                        c.directive, &error_, c.repeat);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error_.message, c.message);
    EXPECT_EQ(error_.domain, "TolvaneLexicon");
    EXPECT_FALSE(std::filesystem::exists(FileOf(kBuiltin)));
  }
}

TEST_F(AdjustmentFileTest, SeparatorOnlyWhenTheLastLineIsOpen) {
  struct Case {
    std::string existing;
    std::string expected;
  };
  // A last line counts as closed after CR or LF alone, so only the bare x gets a CRLF before the
  // first record. The repeat of 2 writes two records but never a second separator.
  const Case cases[] = {
      {"x", "x\r\n{前移}a\t词\r\n{前移}a\t词\r\n"},
      {"x\n", "x\n{前移}a\t词\r\n{前移}a\t词\r\n"},
      {"x\r", "x\r{前移}a\t词\r\n{前移}a\t词\r\n"},
      {"", "{前移}a\t词\r\n{前移}a\t词\r\n"},
  };
  for (const Case& c : cases) {
    WriteContents(kBuiltin, c.existing);
    ASSERT_TRUE(TLAdjustUserWord(scope_, kBuiltin, u"A", u"词", u"{前移}", &error_, 2))
        << error_.message;
    EXPECT_EQ(Contents(kBuiltin), c.expected);
  }
  // filesystem::remove throws on a folder that is not empty, so the file and its lock go first.
  // The save must then create the folder again.
  std::filesystem::remove(FileOf(kBuiltin));
  std::filesystem::remove(FileOf(kBuiltin).parent_path() / u8"用户调整.txt.lock");
  std::filesystem::remove(FileOf(kBuiltin).parent_path());
  ASSERT_TRUE(TLSaveUserWord(scope_, kBuiltin, u"a", u"词", &error_));
  EXPECT_EQ(Contents(kBuiltin), "{添加}a\t词\r\n");
}

TEST_F(AdjustmentFileTest, SizeLimitCountsTheSeparator) {
  // The record is 9 UTF-16 units: 4 for the bracketed directive, 3 for a, tab and b, 2 for CRLF.
  // In UTF-8 it would be 13 bytes, so the exact fit further down passes only if the limit counts
  // units.
  const std::size_t record = std::u16string_view(u"{添加}a\tb\r\n").size();
  // Body and record together make exactly the limit, but the body's last line is open. The
  // separator adds 2 units, and the save is refused.
  const std::string body(kAdjustmentTextLimit - record, 'x');
  WriteContents(kBuiltin, body);
  EXPECT_FALSE(TLSaveUserWord(scope_, kBuiltin, u"a", u"b", &error_));
  EXPECT_EQ(error_.message, "用户调整文件过大，未改写原文件。");
  EXPECT_EQ(Contents(kBuiltin).size(), body.size());

  // The length is the same, but the text now closes its own last line, so the total is exactly the
  // limit and must be accepted.
  WriteContents(kBuiltin, body.substr(2) + "\r\n");
  ASSERT_TRUE(TLSaveUserWord(scope_, kBuiltin, u"a", u"b", &error_)) << error_.message;
  EXPECT_TRUE(TLListUserWords(scope_, kBuiltin, &error_)) << error_.message;
}

TEST_F(AdjustmentFileTest, HeldLockRefusesAtOnceAndKeepsTheFile) {
  WriteContents(kBuiltin, "{添加}a\t甲\r\n");
  platform::FileLock held = platform::FileLock::Acquire(LockPathOf(FileOf(kBuiltin)));
  EXPECT_FALSE(TLSaveUserWord(scope_, kBuiltin, u"a", u"乙", &error_));
  EXPECT_EQ(error_.message, "另一项词库操作正在保存，请稍后重试。");
  EXPECT_FALSE(TLBatchUserWordChanges(scope_, kBuiltin, {{u"a", u"甲"}}, std::nullopt, &error_));
  EXPECT_EQ(Contents(kBuiltin), "{添加}a\t甲\r\n");
}

TEST_F(AdjustmentFileTest, FullDiskLosesNoEarlierRecord) {
  std::string earlier;
  for (int i = 0; i < 200; ++i) {
    earlier += "{添加}a\t甲" + std::to_string(i) + "\r\n";
  }
  WriteContents(kBuiltin, earlier);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The size limit belongs to the process, so it is lowered in a child and the test run keeps its
  // own. With SIGXFSZ ignored, a write past the limit fails with EFBIG where the signal would have
  // killed the child.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The old contents fit with 64 bytes to spare, while the new word alone takes 2000 * 3 = 6000
    // bytes in UTF-8. A rewrite can copy every earlier record and still fail inside the new one.
    rlimit limit{earlier.size() + 64, earlier.size() + 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    platform::Error error;
    bool saved = TLSaveUserWord(scope_, kBuiltin, u"a", std::u16string(2000, u'长'), &error);
    ::_exit(!saved && error.domain == "posix" && error.code == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Contents(kBuiltin), earlier);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(FileOf(kBuiltin).parent_path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 2u);  // the file and its lock: no temporary file is left
}

TEST_F(AdjustmentFileTest, KillInMidWriteLosesNoEarlierRecord) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    for (int i = 0;; ++i) {
      // The mark goes out only after the save returned true, so each byte the parent reads stands
      // for a record that must survive the kill.
      if (TLSaveUserWord(scope_, kBuiltin, u"a",
                         platform::DecodeStrictUtf8("词" + std::to_string(i)).value(), nullptr)) {
        char mark = 1;
        (void)!::write(ready[1], &mark, 1);
      }
    }
  }
  ::close(ready[1]);
  char marks[5];
  std::size_t got = 0;
  while (got < sizeof marks) {
    // The parent has closed its copy of the write end, so a child that dies early makes read
    // return 0, and the test fails here without hanging.
    ssize_t n = ::read(ready[0], marks + got, sizeof marks - got);
    ASSERT_GT(n, 0);
    got += static_cast<std::size_t>(n);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  std::string text = Contents(kBuiltin);
  ASSERT_TRUE(text.ends_with("\r\n"));
  std::optional<std::vector<ListedWord>> listed =
      ListWordsFromText(platform::DecodeStrictUtf8(text).value(), &error_);
  ASSERT_TRUE(listed);
  ASSERT_GE(listed->size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NE(
        std::find(listed->begin(), listed->end(),
                  ListedWord{u"a", platform::DecodeStrictUtf8("词" + std::to_string(i)).value()}),
        listed->end());
  }
}

TEST_F(AdjustmentFileTest, ListingShowsWhatTheRecordsLeaveAdded) {
  struct Case {
    std::u16string text;
    std::vector<ListedWord> expected;
  };
  // CRLF, LF and CR all end a record, while U+0085 and U+2029 are part of the word. The list is
  // ordered by code, so b comes last though it was written first. A {置顶} record also makes its
  // word listed, with => read as U+001E.
  const Case cases[] = {
      {u"{添加}a\t词\r\n{删除}a\t词\r\n", {}},
      {u"{添加}b\t乙\n{添加}a\t甲\r{添加}a\t丙", {{u"a", u"丙"}, {u"a", u"甲"}, {u"b", u"乙"}}},
      {u"# note\r\n{添加}a\t词\u0085语\r\n{添加}a\t词\u2029语\r\n",
       {{u"a", u"词\u0085语"}, {u"a", u"词\u2029语"}}},
      {u"{置顶}A\t甲=>乙\r\n", {{u"a", u"甲\x1E乙"}}},
  };
  for (const Case& c : cases) {
    std::optional<std::vector<ListedWord>> listed = ListWordsFromText(c.text, &error_);
    ASSERT_TRUE(listed) << error_.message;
    EXPECT_EQ(*listed, c.expected) << platform::Utf8String(c.text);
  }
  EXPECT_FALSE(ListWordsFromText(std::u16string(kAdjustmentTextLimit + 1, u'x'), &error_));
  EXPECT_EQ(error_.message, "用户调整文件过大，无法加载列表。");
}

TEST_F(AdjustmentFileTest, BatchMustMatchTheListedBytes) {
  WriteContents(kBuiltin, "{添加}a\t甲\r\n");
  Bytes listed = ToBytes("{添加}a\t甲\r\n");
  Bytes stale = ToBytes("{添加}a\t甲\r\n ");  // one byte more than the file
  // Two conditions have their own messages: the file must equal the bytes the caller listed, and
  // each removal must be a listed word. In the second call the bytes match, but 乙 is not there.
  EXPECT_FALSE(
      TLBatchReplaceUserWords(scope_, kBuiltin, {{u"a", u"甲"}}, {{u"b", u"乙"}}, &stale, &error_));
  EXPECT_EQ(error_.message, "用户词库已被修改，请刷新列表后重新生成；整批未保存。");
  EXPECT_FALSE(TLBatchReplaceUserWords(scope_, kBuiltin, {{u"a", u"乙"}}, {}, &listed, &error_));
  EXPECT_EQ(error_.message, "所选词条已发生变化，请刷新列表后重试；整批未保存。");
  EXPECT_EQ(Contents(kBuiltin), "{添加}a\t甲\r\n");

  ASSERT_TRUE(TLBatchReplaceUserWords(scope_, kBuiltin, {{u"a", u"甲"}}, {{u" B ", u"乙 丙"}},
                                      &listed, &error_))
      << error_.message;
  EXPECT_EQ(Contents(kBuiltin), "{添加}a\t甲\r\n{删除}a\t甲\r\n{添加}b\t乙\\s丙\r\n");
}

TEST_F(AdjustmentFileTest, BatchSizeLimits) {
  std::vector<ListedWord> many(kMaxBatchEntries, ListedWord{u"a", u"词"});
  std::vector<ListedWord> tooMany(kMaxBatchEntries + 1, ListedWord{u"a", u"词"});
  const std::string message = "请选择 1 至 10000 条用户词条。";
  EXPECT_FALSE(TLBatchReplaceUserWords(scope_, kBuiltin, {}, {}, nullptr, &error_));
  EXPECT_EQ(error_.message, message);
  EXPECT_FALSE(TLBatchReplaceUserWords(scope_, kBuiltin, tooMany, {}, nullptr, &error_));
  EXPECT_EQ(error_.message, message);
  EXPECT_FALSE(TLBatchReplaceUserWords(scope_, kBuiltin, {}, tooMany, nullptr, &error_));
  EXPECT_EQ(error_.message, message);
  EXPECT_FALSE(TLBatchReplaceUserWords(scope_, kBuiltin, {}, {{u"a", u"a\rb"}}, nullptr, &error_));
  EXPECT_EQ(error_.message, "词条不能包含空字符或独立回车。");
  EXPECT_FALSE(std::filesystem::exists(FileOf(kBuiltin)));
  // The limit applies to each list by itself, so two full lists pass together. Repeated entries
  // are counted, not merged. With nullptr for the listed bytes, the removals are accepted though
  // no file lists them.
  ASSERT_TRUE(TLBatchReplaceUserWords(scope_, kBuiltin, many, many, nullptr, &error_))
      << error_.message;
  EXPECT_EQ(TLUserWordUndoHistory(scope_, kBuiltin).front().count, 2 * kMaxBatchEntries);
}

TEST_F(AdjustmentFileTest, UserSchemaWithoutFolderIsNoNativeSchema) {
  const std::string none = "请选择原生输入方案。";
  const char schema[] = "自定义";
  EXPECT_FALSE(TLListUserWords(scope_, schema, &error_));
  EXPECT_EQ(error_.message, none);
  EXPECT_FALSE(TLUserWordBackup(scope_, schema, &error_));
  EXPECT_EQ(error_.message, none);
  EXPECT_FALSE(TLImportUserWords(scope_, schema, u"a\t词", &error_));
  EXPECT_EQ(error_.message, none);
  EXPECT_FALSE(TLBatchUserWordChanges(scope_, schema, {}, ListedWord{u"a", u"词"}, &error_));
  EXPECT_EQ(error_.message, none);
  EXPECT_FALSE(TLSaveUserWord(scope_, schema, u"a", u"词", &error_));
  EXPECT_EQ(error_.message,
            "请选择原生方案，填写有效编码（最多 99 字符）和词条（最多 4096 字符）。");

  std::filesystem::create_directories(FileOf(schema).parent_path());
  ASSERT_TRUE(TLImportUserWords(scope_, schema, u"\uFEFFA\t词\n{删除}b\t乙", &error_))
      << error_.message;
  // The import drops the byte order mark, turns a bare code and word into an add, keeps the
  // explicit delete, and closes both lines with CRLF, even the last, which had no line end.
  EXPECT_EQ(Contents(schema), "{添加}a\t词\r\n{删除}b\t乙\r\n");
  std::optional<Bytes> backup = TLUserWordBackup(scope_, schema, &error_);
  ASSERT_TRUE(backup);
  EXPECT_EQ(*backup, ToBytes(Contents(schema)));
}

}  // namespace
}  // namespace tolvane::user_words::testing
