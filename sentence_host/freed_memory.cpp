#include "sentence_host/freed_memory.h"

#include <cstdlib>  // defines __GLIBC__ under the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tolvane::sentence_host {

#if defined(__GLIBC__)
namespace {
// The main thread and one for the workers: loads allocate in bursts, rarely at once.
constexpr int kAllocatorArenas = 2;
// Blocks from this size on are mapped on their own and unmapped when freed. Left to itself the
// allocator raises the threshold to the size of each large block freed (up to 32 MiB), so the
// large buffers of later loads come from the arenas and their pages stay resident once freed.
constexpr int kOwnMappingBytes = 128 * 1024;
}  // namespace
#endif

void TLBoundAllocatorArenas() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, kAllocatorArenas);
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
}

void TLReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace tolvane::sentence_host
