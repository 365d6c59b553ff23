// Two processes of the program over one Rime user folder: while the first holds the lease after
// its deployment, a second one started afresh is refused and leaves the folder alone.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "rime/rime_bridge.h"
#include "rime_fixture.h"

extern char** environ;

namespace tolvane::rime::testing {
namespace {
namespace fs = std::filesystem;

// Set in the second process only: the user folder the first one holds.
constexpr char kHeldFolderVariable[] = "TOLVANE_TEST_HELD_RIME_FOLDER";
constexpr char kLeaseRefusal[] =
    "Rime 准备失败：此 Rime 数据目录正由另一个栖桐进程使用。退出该进程后，选择“重新部署 "
    "Rime”重试。";

// Every regular file below `folder` with its size and modification time.
std::map<fs::path, std::pair<std::uintmax_t, fs::file_time_type>> Listing(const fs::path& folder) {
  std::map<fs::path, std::pair<std::uintmax_t, fs::file_time_type>> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file())
      files[item.path()] = {item.file_size(), item.last_write_time()};
  }
  return files;
}

// Runs this very test again in a new program with the held folder named; its exit status.
int RunSecondProcess(const fs::path& heldFolder) {
  const std::string filter =
      "--gtest_filter=" +
      std::string(::testing::UnitTest::GetInstance()->current_test_suite()->name()) + "." +
      ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string program = fs::read_symlink("/proc/self/exe").string();
  std::vector<char*> arguments{program.data(), const_cast<char*>(filter.c_str()), nullptr};
  std::string variable = std::string(kHeldFolderVariable) + "=" + heldFolder.string();
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry)
    environment.push_back(*entry);
  environment.push_back(variable.data());
  environment.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(),
                    environment.data()) != 0)
    return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

using RimeSecondProcessTest = RimeBridgeTest;

TEST_F(RimeSecondProcessTest, SecondProcessIsRefusedWhileTheFirstHoldsTheFolder) {
  if (const char* held = std::getenv(kHeldFolderVariable)) {
    // The second process: its own bridge over the folder the first one holds.
    TLStartRime(BundleRimeFolder(), held);
    ASSERT_TRUE(WaitWhileWorking());
    EXPECT_EQ(TLRimeEngineState(), RimeEngineState::kFailed);
    EXPECT_EQ(TLRimeStatus(), kLeaseRefusal);
    EXPECT_FALSE(TLRimeReady());
    return;
  }
  StartAndWait();
  const auto before = Listing(user());
  ASSERT_EQ(RunSecondProcess(user()), 0) << "the second process was not refused";
  EXPECT_EQ(Listing(user()), before);
  // The first process goes on undisturbed and can still maintain its engine.
  EXPECT_EQ(TLRimeStatus(), "Rime 已就绪");
  std::string error;
  ASSERT_TRUE(TLRedeployRime(&error)) << error;
  ASSERT_TRUE(WaitWhileWorking());
  EXPECT_EQ(TLRimeStatus(), "Rime 已就绪");
}

}  // namespace
}  // namespace tolvane::rime::testing
