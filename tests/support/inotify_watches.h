#pragma once

// How many inotify watches this process holds, over all its inotify descriptors, as the kernel
// lists them; folder-watch tests compare it before and after.

#include <cstddef>

namespace tolvane::test_support {

std::size_t InotifyWatchCount();

}  // namespace tolvane::test_support
