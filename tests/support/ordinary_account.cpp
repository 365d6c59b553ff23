/*
 * Lets tests run code without superuser rights by giving them up in a forked child, whose exit
 * status carries the outcome back to the parent.
 */
#include "tests/support/ordinary_account.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>

namespace tolvane::test_support {

void BecomeOrdinaryAccount() {
  if (geteuid() != 0)
    return;
  // Groups and group ids go first, because after the user id changes the process may no longer set
  // them.
  if (setgroups(0, nullptr) != 0 || setresgid(kOrdinaryGid, kOrdinaryGid, kOrdinaryGid) != 0 ||
      setresuid(kOrdinaryUid, kOrdinaryUid, kOrdinaryUid) != 0)
    _exit(121);
}

void HandOverToOrdinaryAccount(const std::filesystem::path& folder) {
  if (geteuid() != 0)
    return;
  // lchown changes a symbolic link itself, not the file it points to.
  if (lchown(folder.c_str(), kOrdinaryUid, kOrdinaryGid) != 0)
    throw std::runtime_error("cannot hand over " + folder.string());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (lchown(entry.path().c_str(), kOrdinaryUid, kOrdinaryGid) != 0)
      throw std::runtime_error("cannot hand over " + entry.path().string());
}

bool RunAsOrdinaryAccount(const std::function<void()>& body) {
  // Output still buffered at the fork would be copied into the child and printed twice.
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0)
    return false;
  if (child == 0) {
    BecomeOrdinaryAccount();
    try {
      body();
    } catch (const std::exception& failure) {
      ADD_FAILURE() << "as an ordinary account: " << failure.what();
    }
    std::cout.flush();
    std::fflush(nullptr);
    // _exit skips the exit handlers inherited from the parent, and with them the flushing of
    // streams, hence the flushes just before.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tolvane::test_support
