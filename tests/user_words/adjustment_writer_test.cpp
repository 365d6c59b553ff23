#include "user_words/adjustment_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "platform/main_loop.h"
#include "platform/text/utf8.h"
#include "user_word_fixture.h"
#include "user_words/undo_history.h"

extern char** environ;

namespace tolvane::user_words::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kBase[] = "{添加}base\t底\r\n";
constexpr int kChildRecords = 3000;
constexpr char kChildFile[] = "TOLVANE_WRITER_CHILD";
constexpr char kChildMode[] = "TOLVANE_WRITER_MODE";

std::string Record(int index) {
  return "{添加}c" + std::to_string(index) + "\t词" + std::to_string(index) + "\r\n";
}

std::u16string Utf16(const std::string& text) {
  return platform::DecodeStrictUtf8(text).value();
}

// This program run as a writer: it queues kChildRecords records to the file named in the
// environment, printing each index once its call returned; in the mode "exit" it then leaves
// through exit(), otherwise it waits to be killed. It runs once main has started, before any
// test.
class WriterChildMode : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* file = std::getenv(kChildFile);
    if (file == nullptr) {
      return;
    }
    const char* mode = std::getenv(kChildMode);
    for (int index = 0; index < kChildRecords; ++index) {
      QueueAppendRecords(file, Utf16(Record(index)), {});
      std::printf("%d\n", index);
      std::fflush(stdout);
    }
    if (mode != nullptr && std::string(mode) == "exit") {
      std::exit(0);
    }
    for (;;) {
      ::pause();
    }
  }
};

[[maybe_unused]] ::testing::Environment* const kChildEnvironment =
    ::testing::AddGlobalTestEnvironment(new WriterChildMode);

// A writer child with its output on a pipe.
class WriterChild {
 public:
  WriterChild(const fs::path& file, const std::string& mode) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
      throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    std::vector<std::string> environment = {std::string(kChildFile) + "=" + file.string(),
                                            std::string(kChildMode) + "=" + mode};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
      envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* argv[] = {program, nullptr};
    const int spawned = posix_spawn(&pid_, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
      ::close(pipe[0]);
      throw std::runtime_error("posix_spawn failed");
    }
    output_ = ::fdopen(pipe[0], "r");
  }
  ~WriterChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    std::fclose(output_);
  }

  // The next index the child reported (skipping the test runner's own lines), or -1 at the
  // end of its output.
  int NextIndex() {
    char line[256];
    while (std::fgets(line, sizeof line, output_) != nullptr) {
      char* end = nullptr;
      const long index = std::strtol(line, &end, 10);
      if (end != line && *end == '\n') {
        return static_cast<int>(index);
      }
    }
    return -1;
  }
  void Kill() { ::kill(pid_, SIGKILL); }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* output_ = nullptr;
};

class AdjustmentWriterTest : public UserWordTest {
 protected:
  ~AdjustmentWriterTest() override {
    WaitForQueuedWrites();
    platform::RunPendingEvents();
    ForgetUserWordHistory();
  }
};

// Texts that pile up for one file share a rewrite but keep the outcome of separate appends: one
// too large fails alone, the separator comes only once, and each success is undoable by itself.
TEST_F(AdjustmentWriterTest, ARunOfTextsEndsAsSeparateAppendsWould) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::string> texts;
    std::vector<bool> written;
    std::string after;
    std::string undone;  // after undoing the newest change
  };
  const std::string nearlyFull(kAdjustmentTextLimit - 20, 'x');
  const Case cases[] = {
      {"OpenLastLine",
       "{添加}a\t一",
       {"{添加}b\t二\r\n", "{添加}c\t三\r\n"},
       {true, true},
       "{添加}a\t一\r\n{添加}b\t二\r\n{添加}c\t三\r\n",
       "{添加}a\t一\r\n{添加}b\t二\r\n"},
      {"TooLargeFailsAlone",
       nearlyFull,
       {"{添加}b\t" + std::string(30, 'y') + "\r\n", "{添加}c\t三\r\n"},
       {false, true},
       nearlyFull + "\r\n{添加}c\t三\r\n",
       nearlyFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteContents(kBuiltin, c.before);
    std::vector<std::u16string> texts;
    for (const std::string& text : c.texts) {
      texts.push_back(Utf16(text));
    }
    const auto results = AppendRecordsInOrder(FileOf(kBuiltin), texts, 0ms);
    ASSERT_EQ(results.size(), c.written.size());
    std::size_t written = 0;
    for (std::size_t index = 0; index < results.size(); ++index) {
      EXPECT_EQ(!results[index].has_value(), c.written[index]) << index;
      written += c.written[index] ? 1 : 0;
    }
    EXPECT_EQ(Contents(kBuiltin), c.after);
    const auto history = TLUserWordUndoHistory(scope_, kBuiltin);
    ASSERT_EQ(history.size(), written);
    ASSERT_TRUE(TLUndoUserWords(scope_, kBuiltin, history[0].id, &error_)) << error_.message;
    EXPECT_EQ(Contents(kBuiltin), c.undone);
    ForgetUserWordHistory();
  }
}

// Many writes queued at once to two files reach each file in the order queued, and their
// completions come back on the main queue in that order.
TEST_F(AdjustmentWriterTest, QueuedWritesKeepTheirOrder) {
  fs::create_directories(FileOf("自定义").parent_path());
  std::string expected[2];
  std::vector<int> answered;
  constexpr int kWrites = 400;
  for (int index = 0; index < kWrites; ++index) {
    const int target = index % 3 == 0 ? 1 : 0;
    expected[target] += Record(index);
    QueueAppendRecords(FileOf(target ? "自定义" : kBuiltin), Utf16(Record(index)),
                       [&answered, index](const std::optional<platform::Error>& failure) {
                         EXPECT_FALSE(failure) << failure->message;
                         answered.push_back(index);
                       });
  }
  EXPECT_TRUE(answered.empty());  // never inside the call
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return answered.size() == kWrites; }, 30s));
  for (int index = 0; index < kWrites; ++index) {
    ASSERT_EQ(answered[static_cast<std::size_t>(index)], index);
  }
  EXPECT_EQ(Contents(kBuiltin), expected[0]);
  EXPECT_EQ(Contents("自定义"), expected[1]);
}

// Another process keeps the lock longer than the queue waits: the write fails with the lock's
// message and the file keeps every earlier record; once the lock is free the next write lands.
TEST_F(AdjustmentWriterTest, AHeldLockFailsTheWriteAndLosesNothingEarlier) {
  WriteContents(kBuiltin, kBase);
  std::vector<std::optional<platform::Error>> answers;
  const auto answer = [&](const std::optional<platform::Error>& failure) {
    answers.push_back(failure);
  };
  {
    const platform::FileLock held = platform::FileLock::Acquire(LockPathOf(FileOf(kBuiltin)));
    QueueAppendRecords(FileOf(kBuiltin), Utf16(Record(1)), answer);
    WaitForQueuedWrites();
  }
  QueueAppendRecords(FileOf(kBuiltin), Utf16(Record(2)), answer);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return answers.size() == 2; }, 30s));
  ASSERT_TRUE(answers[0].has_value());
  EXPECT_EQ(answers[0]->message, "另一项词库操作正在保存，请稍后重试。");
  EXPECT_FALSE(answers[1].has_value());
  EXPECT_EQ(Contents(kBuiltin), kBase + Record(2));
}

// The program's end waits for queued writes only up to its bound: a write held up by another
// process's lock is given up on, and one that can proceed lands before the wait returns.
TEST_F(AdjustmentWriterTest, TheBoundedWaitGivesUpOnlyWhileAWriteIsHeld) {
  WriteContents(kBuiltin, kBase);
  {
    const platform::FileLock held = platform::FileLock::Acquire(LockPathOf(FileOf(kBuiltin)));
    QueueAppendRecords(FileOf(kBuiltin), Utf16(Record(1)), {});
    EXPECT_FALSE(WaitForQueuedWrites(std::chrono::steady_clock::now() + 20ms));
  }
  EXPECT_TRUE(WaitForQueuedWrites(std::chrono::steady_clock::now() + 60s));
  EXPECT_EQ(Contents(kBuiltin), kBase + Record(1));
}

// A disk that refuses the rewrite fails every write of the run and leaves the file as it was.
TEST_F(AdjustmentWriterTest, AFailingDiskLeavesTheFileAsItWas) {
  WriteContents(kBuiltin, kBase);
  std::vector<std::optional<platform::Error>> answers;
  {
    const FileSizeLimit full(sizeof(kBase));
    for (int index = 0; index < 3; ++index) {
      QueueAppendRecords(
          FileOf(kBuiltin), Utf16(Record(index)),
          [&](const std::optional<platform::Error>& failure) { answers.push_back(failure); });
    }
    WaitForQueuedWrites();
  }
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return answers.size() == 3; }, 30s));
  for (const auto& failure : answers) {
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code, EFBIG);
  }
  EXPECT_EQ(Contents(kBuiltin), kBase);
  EXPECT_TRUE(TLUserWordUndoHistory(scope_, kBuiltin).empty());
}

// The file after a writer process ended: the base record, then whole records in queue order.
int RecordsAfterBase(const std::string& contents) {
  if (!contents.starts_with(kBase)) {
    ADD_FAILURE() << "the earlier record was lost";
    return -1;
  }
  std::string expected = kBase;
  int count = 0;
  while (expected.size() < contents.size()) {
    expected += Record(count++);
  }
  EXPECT_EQ(contents, expected);
  return count;
}

// Killed while writes are queued and under way: only the tail not yet rewritten is lost.
TEST_F(AdjustmentWriterTest, AKillLosesOnlyWritesNotYetMade) {
  WriteContents(kBuiltin, kBase);
  WriterChild child(FileOf(kBuiltin), "kill");
  for (int index = 0; index < kChildRecords / 2; ++index) {
    ASSERT_EQ(child.NextIndex(), index);
  }
  child.Kill();
  const int status = child.Wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_LE(RecordsAfterBase(Contents(kBuiltin)), kChildRecords);
}

// exit() right after the last call returned still writes every queued record.
TEST_F(AdjustmentWriterTest, ExitWaitsForEveryQueuedWrite) {
  WriteContents(kBuiltin, kBase);
  WriterChild child(FileOf(kBuiltin), "exit");
  while (child.NextIndex() >= 0) {
  }
  const int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(RecordsAfterBase(Contents(kBuiltin)), kChildRecords);
}

}  // namespace
}  // namespace tolvane::user_words::testing
