#pragma once

// The main queue's own drain, for the platform's event sources. The system's run loop runs the
// blocks queued for the main thread between two input events; here every incoming D-Bus call
// waits in the main context like a block does, so a burst of keys would run ahead of blocks
// queued long before its last key. An event source that delivers input calls this first.

namespace tolvane::platform::linux_glib {

// Main thread only: runs, in order, the main-queue blocks queued before this call; blocks they
// queue run later, as usual.
void RunQueuedMainBlocks();

}  // namespace tolvane::platform::linux_glib
