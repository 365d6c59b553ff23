#pragma once

// Loading a schema or preparing sentence data frees far more than it keeps (file text, line
// lists, sort buffers), mostly on worker threads whose allocator arenas keep the freed pages
// resident. After such a load the freed pages are handed back to the system.

namespace tolvane::sentence_host {

// Returns the allocator's free pages to the system; nothing where the allocator offers no way.
// Takes a few milliseconds: call it on a worker, after a load.
void TLReturnFreedMemory();

// Bounds the allocator's arenas: by default every thread that allocates at once gets an arena
// of its own, whose freed pages stay apart from the others' and resident; and gives every large
// block a mapping of its own, returned to the system as soon as it is freed. Call it first in
// main(), before any thread starts.
void TLBoundAllocatorArenas();

// Returns the free pages when the scope ends, after every local declared later is gone: put it
// first in the body of a load.
class TLFreedMemoryOnExit {
 public:
  TLFreedMemoryOnExit() = default;
  ~TLFreedMemoryOnExit() { TLReturnFreedMemory(); }
  TLFreedMemoryOnExit(const TLFreedMemoryOnExit&) = delete;
  TLFreedMemoryOnExit& operator=(const TLFreedMemoryOnExit&) = delete;
};

}  // namespace tolvane::sentence_host
