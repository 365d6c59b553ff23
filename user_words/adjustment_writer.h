#pragma once

// The background writer of adjustment files, so that no keystroke ever waits on the disk. A
// change is checked on the caller's thread and shown at once by its caller; its records are
// appended here, on one serial queue ("org.tolvane.user-words"), in the order they were queued,
// under the same lock, size limit and atomic rewrite as AppendRecords. Writes that pile up for
// one file while the queue is busy share one lock, one read and one rewrite; each still counts
// as a change of its own for undo. Process exit waits for every queued write.
//
// A kill of the process loses only writes that had not yet been rewritten into the file; the
// file always holds whole records, in queue order, and nothing written earlier.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/error.h"

namespace tolvane::user_words {

// How long a queued write waits for another process's writer before it fails. Only the queue
// waits; callers on the main thread never do.
inline constexpr std::chrono::milliseconds kQueuedLockPatience{3000};

// Runs on the main queue after the write: nothing on success, else why it failed.
using WriteCompletion = std::function<void(const std::optional<platform::Error>& failure)>;

// Queues an append of `records` (whole records, each ending in CR LF) to `file`. `done` (may be
// empty) runs on the main queue, in queue order.
void QueueAppendRecords(std::filesystem::path file, std::u16string records, WriteCompletion done);

// Blocks until every write queued so far has reached the file or failed; the completions still
// run later on the main queue. Callable from any thread but the queue's own.
void WaitForQueuedWrites();
// The same, giving up at `deadline`; returns whether every queued write had finished.
bool WaitForQueuedWrites(std::chrono::steady_clock::time_point deadline);

}  // namespace tolvane::user_words
