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
}  // namespace
#endif

void TLBoundAllocatorArenas() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, kAllocatorArenas);
#endif
}

void TLReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace tolvane::sentence_host
