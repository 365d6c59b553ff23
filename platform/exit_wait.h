#pragma once

// The wait that process exit makes for the blocks queued with AsyncGlobalAwaitedAtExit
// (dispatch.h), for a program that ends without running its exit handlers.

#include <chrono>

namespace tolvane::platform {

// Waits until every block queued with AsyncGlobalAwaitedAtExit has run, or until `deadline`;
// returns whether all had run.
bool AwaitBlocksAwaitedAtExit(std::chrono::steady_clock::time_point deadline);

}  // namespace tolvane::platform
