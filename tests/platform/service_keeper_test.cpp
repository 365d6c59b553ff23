#include "platform/service_keeper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "platform_fixture.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// One child's body, given how many children came before it.
using Life = std::function<void(int generation)>;

// Runs a kept service in a process of its own. Each child appends to `log` what it was told
// ("restarted" and "predecessorServed") and whether its parent, and only its parent, is seen
// as a keeper, one digit each, then ';'; then it lives `life`. Returns the keeper's exit status.
int keeperStatus(const Life& life, const fs::path& log) {
  const pid_t keeper = fork();
  if (keeper == 0) {
    const KeptService kept = KeepServiceAlive();
    const std::string before = ReadText(log);
    const bool keeperSeen = IsServiceKeeper(getppid()) && !IsServiceKeeper(getpid());
    WriteText(log, before + std::to_string(kept.restarted) +
                       std::to_string(kept.predecessorServed) + std::to_string(keeperSeen) + ";");
    life(static_cast<int>(std::count(before.begin(), before.end(), ';')));
    _exit(0);
  }
  int status = 0;
  waitpid(keeper, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServiceKeeper, StartsAKilledServiceAgainAndEndsWithOneThatEnds) {
  const struct {
    const char* what;
    Life life;
    int status;
    std::string log;
  } cases[] = {
      {"a service that ends by itself ends the keeper", [](int) { _exit(3); }, 3, "001;"},
      {"a killed service starts again, told its predecessor served",
       [](int generation) {
         if (generation == 0) {
           ReportServing(true);
           raise(SIGKILL);
         }
         _exit(4);
       },
       4, "001;111;"},
      {"a killed service that did not serve starts again, told so",
       [](int generation) {
         if (generation == 0)
           raise(SIGKILL);
         _exit(4);
       },
       4, "001;101;"},
      {"a termination request to the keeper ends its service and itself",
       [](int) {
         kill(getppid(), SIGTERM);
         for (;;)
           pause();
       },
       128 + SIGTERM, "001;"},
      {"one that keeps dying is not started for ever", [](int) { raise(SIGKILL); }, 128 + SIGKILL,
       "001;101;101;101;101;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    const fs::path log = folder.path() / "log";
    WriteText(log, "");
    EXPECT_EQ(keeperStatus(c.life, log), c.status);
    EXPECT_EQ(ReadText(log), c.log);
  }
}

}  // namespace
}  // namespace tolvane::platform
