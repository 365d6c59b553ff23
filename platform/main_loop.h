#pragma once

// The main thread's event loop, which serves the main queue, timers, folder watches, message
// ports and notifications. Programs run it once; tests run it until a condition holds.

#include <chrono>
#include <functional>

namespace tolvane::platform {

// Runs the main loop on the calling (main) thread until QuitMainLoop is called.
void RunMainLoop();

// Makes the innermost RunMainLoop return; callable from any thread.
void QuitMainLoop();

// From now on SIGTERM, SIGINT and SIGHUP make the outermost RunMainLoop return instead of
// ending the process at once, so that the program's ordinary end (and its waits for pending
// writes) runs; a signal that arrives before the loop runs makes it return at once. Call on the
// main thread, before the program's start-up work.
void QuitMainLoopOnTermination();

// Runs the main loop until `condition` holds or `timeout` has passed; returns whether the
// condition held. The condition is checked after every event, and at least every 10 ms.
bool RunMainLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Runs every event that is ready now, without waiting; returns whether any ran.
bool RunPendingEvents();

}  // namespace tolvane::platform
