#pragma once

// The superuser reads and writes every file whatever its permissions, so what a user may not
// read or write is tried as an ordinary account: "nobody" when the tests run as the superuser,
// else the account that runs them.

#include <sys/types.h>

#include <filesystem>
#include <functional>

namespace tolvane::test_support {

inline constexpr uid_t kOrdinaryUid = 65534;  // nobody
inline constexpr gid_t kOrdinaryGid = 65534;

// In a child process: becomes that account for good (no groups, real, effective and saved ids),
// or ends the child with status 121.
void BecomeOrdinaryAccount();

// Gives `folder` and everything below it to that account.
void HandOverToOrdinaryAccount(const std::filesystem::path& folder);

// Runs `body` in a child process as that account. The child's failed expectations print as the
// test's own; an exception escaping `body` counts as one. Whether the child ended by itself
// with none.
bool RunAsOrdinaryAccount(const std::function<void()>& body);

}  // namespace tolvane::test_support
