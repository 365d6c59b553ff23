// Several processes share one journal through its lock file; a process killed at any moment
// loses nothing that another process, or it itself, had confirmed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "core/learning/sentence_learning_store.h"
#include "learning_fixture.h"

namespace tolvane::core {
namespace {

namespace fs = std::filesystem;

struct Child {
  pid_t pid = -1;
  int reports = -1;  // read end: one line per confirmed id
};

// Confirms `count` events one by one and reports each id after its confirm returned.
Child StartAppender(const fs::path& journal, const std::string& prefix, int count) {
  int fds[2];
  if (::pipe(fds) != 0)
    throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0)
    throw std::runtime_error("fork");
  if (pid == 0) {
    ::close(fds[0]);
    int status = 0;
    try {
      SentenceLearningStore store(journal);
      for (int i = 0; i < count; ++i) {
        const std::string id = prefix + std::to_string(i);
        store.confirm({testing::LearningEvent(id, u"k" + std::u16string(1, u'a' + i % 26), u"中")});
        const std::string line = id + "\n";
        if (::write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
          status = 2;
          break;
        }
      }
    } catch (...) {
      status = 1;
    }
    ::_exit(status);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

// Reads reported ids until `enough` have arrived or the child closed its end.
void ReadReports(int fd, std::set<std::string>& ids, std::size_t enough) {
  std::string pending;
  char buffer[4096];
  while (ids.size() < enough) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return;
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      ids.insert(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(LearningJournalProcesses, KilledAppenderLosesNothingConfirmed) {
  testing::TempFolder folder;
  const fs::path journal = folder.path() / "自学习-栖桐输入法.txt";
  constexpr int kSurvivorCount = 200;

  const Child victim = StartAppender(journal, "victim-", 1000000);
  const Child survivor = StartAppender(journal, "survivor-", kSurvivorCount);
  std::set<std::string> victimIds, survivorIds;
  ReadReports(victim.reports, victimIds, 40);
  ASSERT_GE(victimIds.size(), 40u);  // one read may bring a few more
  ::kill(victim.pid, SIGKILL);
  ReadReports(victim.reports, victimIds, SIZE_MAX);  // ids confirmed before the kill landed
  const int victimStatus = WaitFor(victim.pid);
  ReadReports(survivor.reports, survivorIds, SIZE_MAX);
  const int survivorStatus = WaitFor(survivor.pid);
  ::close(victim.reports);
  ::close(survivor.reports);

  EXPECT_TRUE(WIFSIGNALED(victimStatus));
  ASSERT_TRUE(WIFEXITED(survivorStatus));
  EXPECT_EQ(WEXITSTATUS(survivorStatus), 0);
  EXPECT_EQ(survivorIds.size(), static_cast<std::size_t>(kSurvivorCount));

  const std::string content = testing::ReadWholeFile(journal);
  const SentenceLearningStore::Journal parsed = SentenceLearningStore::parse(content, false);
  for (const auto* ids : {&victimIds, &survivorIds}) {
    for (const std::string& id : *ids) {
      EXPECT_TRUE(parsed.ids.contains(id)) << id;
      const std::string cell = "\t" + id + "\t\n";
      EXPECT_EQ(content.find(cell), content.rfind(cell)) << id << " written twice";
    }
  }
  EXPECT_EQ(parsed.events.size(), parsed.ids.size());

  // The journal stays usable for the next process.
  SentenceLearningStore next(journal);
  next.confirm({testing::LearningEvent("after", u"zz", u"后")});
  EXPECT_EQ(next.snapshot()->score(testing::kPolicy, u"zz", u"后", u""), 9);
  EXPECT_EQ(next.snapshot()->score(testing::kPolicy, u"ka", u"中", u""), 27);
}

}  // namespace
}  // namespace tolvane::core
