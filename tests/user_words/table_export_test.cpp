/*
 * Writes lexicons out as table text and loads that text again, expecting the same candidates in
 * the same order. One test fixes the exact bytes and escapes, and another makes the write fail
 * midway to see that the old target survives. The request test goes through ExportTable, which
 * answers a refusal before it returns but reports a finished export later on the main thread. The
 * last test repeats the round trip with a full-size table and compares whole lexicon images.
 */
#include "user_words/table_export.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "core/table/lexicon/schema_lexicon.h"
#include "platform/dispatch.h"
#include "platform/main_loop.h"
#include "platform/text/utf8.h"
#include "user_word_fixture.h"

namespace tolvane::user_words::testing {
namespace {

std::vector<core::AssembledRow> RowsOf(const core::CompactLexicon& lexicon) {
  std::vector<core::AssembledRow> rows;
  for (std::uint32_t code = 0; code < lexicon.CodeCount(); ++code) {
    core::AssembledRow row{lexicon.Code(code), {}};
    for (std::uint32_t rank = 0; rank < lexicon.CandidateCount(code); ++rank) {
      row.candidates.push_back(lexicon.Candidate(code, rank));
    }
    // A code without candidates gets no line in an export, so it is dropped here as well.
    if (!row.candidates.empty()) {
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// Exports `lexicon`, then loads the exported file as the only table of a schema folder.
core::CompactLexicon Reload(const core::CompactLexicon& lexicon, const TempFolder& folder) {
  std::filesystem::path schema = folder.path() / "reloaded";
  std::filesystem::create_directories(schema);
  std::optional<platform::Error> failure = WriteTableExport(lexicon, schema / "reloaded.txt");
  // The message is evaluated only if the expectation fails, and then failure does hold an error.
  EXPECT_FALSE(failure) << failure->message;
  return core::LoadSchemaLexicon(schema).lexicon;
}

TEST(TableExportTest, LinesReadBackAsTheSameCandidates) {
  // The texts are picked for what the line format would misread. Spaces part the fields, so a
  // space becomes \s, and #, backslash and tab are escaped too. The U+001E separator is written as
  // =>. A number at the end of a line could be taken for a weight, so 1 after other candidates
  // becomes 1=>1, while 7 as the only candidate stays as it is. CR LF is written as \n and must
  // come back as CR LF.
  const std::vector<core::AssembledRow> rows = {
      {u"a", {u"你 好", u"甲\x1E乙", u"同"}},
      {u"b", {}},
      {u"c", {u"C#", u"a\\b", u"x\ty", u"1"}},
      {u"d", {u"7"}},
      {u"e", {u"一\r\n二", u"-3"}},
  };
  core::CompactLexicon lexicon = core::CompactLexicon::Build(rows);
  TempFolder folder;
  std::filesystem::path target = folder.path() / "table.txt";
  // An empty result means success.
  ASSERT_FALSE(WriteTableExport(lexicon, target));
  EXPECT_EQ(ReadAll(target),
            "\xEF\xBB\xBF"
            "a 你\\s好 甲=>乙 同\r\n"
            "c C\\# a\\\\b x\\ty 1=>1\r\n"
            "d 7\r\n"
            "e 一\\n二 -3=>-3\r\n");
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  std::vector<core::AssembledRow> expected = rows;
  // Removes b, which has no candidates and therefore no line to read back.
  expected.erase(expected.begin() + 1);
  std::vector<core::AssembledRow> back = RowsOf(Reload(lexicon, folder));
  // Stops the test on a length mismatch, since the loop indexes both lists by the same position.
  ASSERT_EQ(back.size(), expected.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].code, expected[i].code);
    EXPECT_EQ(back[i].candidates, expected[i].candidates) << platform::Utf8String(back[i].code);
  }
}

TEST(TableExportTest, EmptyLexiconIsTheByteOrderMarkAlone) {
  TempFolder folder;
  std::filesystem::path target = folder.path() / "empty.txt";
  // An empty lexicon is not an error: the file is still made, three bytes long.
  ASSERT_FALSE(WriteTableExport(core::CompactLexicon::Build({}), target));
  EXPECT_EQ(ReadAll(target), "\xEF\xBB\xBF");
}

TEST(TableExportTest, FailedWriteKeepsTheOldTargetAndNoTemporaryFile) {
  std::vector<core::AssembledRow> rows;
  // Each line takes at least 41 bytes: a two-byte code, a space, twelve characters of three bytes
  // and CR LF. The table thus passes 80,000 bytes, far over the 4096 set below.
  for (int i = 0; i < 2000; ++i) {
    rows.push_back({u"k" + platform::DecodeStrictUtf8(std::to_string(i)).value(),
                    {u"候选词条候选词条候选词条"}});
  }
  core::CompactLexicon lexicon = core::CompactLexicon::Build(rows);
  TempFolder folder;
  std::filesystem::path target = folder.path() / "table.txt";
  WriteAll(target, "old");
  // The size limit holds for a whole process and lowering its hard part cannot normally be undone,
  // so it is set in a child only.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write returns an error that the exporter can report.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::optional<platform::Error> failure = WriteTableExport(lexicon, target);
    // Expectations failing in the child would not reach the parent's results, so the verdict
    // travels as the exit status. Either message will do, as buffered output may fail while
    // writing or only at the flush. Leaving through _exit skips destructors, so the child does not
    // remove the folder that the parent still needs.
    bool expected = failure && failure->code == kTableExportFailed &&
                    failure->domain == "TolvaneTableExport" &&
                    (failure->message == "Cannot write exported table" ||
                     failure->message == "Cannot flush exported table");
    ::_exit(expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadAll(target), "old");
  // One entry means the old target alone, with no temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

  // Here the file cannot even be created, and the message is the system's own text for the error.
  std::optional<platform::Error> missing =
      WriteTableExport(lexicon, folder.path() / "no-such-folder" / "table.txt");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, kTableExportFailed);
  EXPECT_EQ(missing->message, std::strerror(ENOENT));
}

TEST(TableExportTest, RequestsAreRefusedAtOnceOrCompletedOnTheMainQueue) {
  TempFolder folder;
  std::filesystem::path dataRoot = folder.path() / "data";
  std::filesystem::path tables = folder.path() / "bundle" / "Tables";
  std::filesystem::create_directories(dataRoot / "码表");
  std::filesystem::create_directories(tables);
  // A path through this link looks as if it were outside the data root but ends up inside it.
  std::filesystem::create_symlink(dataRoot, folder.path() / "link");
  auto lexicon = std::make_shared<const core::CompactLexicon>(
      core::CompactLexicon::Build(std::vector<core::AssembledRow>{{u"a", {u"甲"}}}));
  struct Case {
    std::string schema;
    std::shared_ptr<const core::CompactLexicon> lexicon;
    bool rime;
    std::filesystem::path target;
    std::string message;
  };
  const std::string outside = "请导出到栖桐数据与随包码表之外，避免覆盖运行文件。";
  const std::string notReady = "此原生码表尚未就绪，或当前方案属于 Rime。";
  const Case cases[] = {
      {"", lexicon, false, folder.path() / "t.txt", "请指定原生码表。"},
      {"五笔86", nullptr, false, folder.path() / "t.txt", notReady},
      {"Rime · 拼音", lexicon, true, folder.path() / "t.txt", notReady},
      {"五笔86", lexicon, false, dataRoot / "码表" / "t.txt", outside},
      {"五笔86", lexicon, false, dataRoot, outside},
      {"五笔86", lexicon, false, folder.path() / "link" / "t.txt", outside},
      {"五笔86", lexicon, false, tables / "五笔86.txt", outside},
      {"五笔86", lexicon, false, "relative.txt", outside},
  };
  for (const Case& c : cases) {
    // The outer optional tells whether the callback has run, the inner one whether it brought an
    // error.
    std::optional<std::optional<platform::Error>> result;
    ExportTable(c.schema, c.lexicon, c.rime, c.target, dataRoot, tables,
                [&](std::optional<platform::Error> error) { result = error; });
    // The main loop has not been run since the call, so a result here proves that the refusal came
    // at once.
    ASSERT_TRUE(result && *result) << c.target;
    EXPECT_EQ((*result)->code, kTableExportRefused);
    EXPECT_EQ((*result)->message, c.message);
  }
  // A refusal must come before anything is written, even where the target folder exists.
  EXPECT_FALSE(std::filesystem::exists(dataRoot / "码表" / "t.txt"));
  EXPECT_FALSE(std::filesystem::exists("relative.txt"));

  std::optional<std::optional<platform::Error>> result;
  ExportTable("五笔86", lexicon, false, folder.path() / "out.txt", dataRoot, tables,
              [&](std::optional<platform::Error> error) {
                EXPECT_TRUE(platform::IsMainThread());
                result = error;
              });
  // An accepted export reports through the main queue, so the loop has to run before the result
  // can arrive.
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return result.has_value(); }, std::chrono::seconds(30)));
  EXPECT_FALSE(*result);
  EXPECT_EQ(ReadAll(folder.path() / "out.txt"),
            "\xEF\xBB\xBF"
            "a 甲\r\n");
}

// The full 五笔86 table, assembled from Debian's dictionary, exports and reloads unchanged.
TEST(TableExportTest, WubiTableReloadsToTheSameLexicon) {
  TempFolder folder;
  std::filesystem::path schema = folder.path() / "五笔86";
  std::filesystem::create_directories(schema);
  std::filesystem::copy_file("/usr/share/rime-data/wubi86.dict.yaml", schema / "五笔86.dict.yaml");
  core::CompactLexicon original = core::LoadSchemaLexicon(schema).lexicon;
  // Guards the comparison below, which two empty lexicons would also pass.
  ASSERT_GT(original.CodeCount(), 50'000u);
  core::CompactLexicon back = Reload(original, folder);
  // Comparing the images covers the entire lexicon at once, without a walk over codes and
  // candidates.
  EXPECT_EQ(back.Image(), original.Image());
}

}  // namespace
}  // namespace tolvane::user_words::testing
