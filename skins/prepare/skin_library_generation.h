#pragma once

// The generation of the skin library, advanced by every queued change notice (own or another
// process's); part of the key of prepared skins, so such a change makes older preparations
// unreachable.

#include <atomic>
#include <cstdint>

namespace tolvane::skin {

inline std::atomic<std::uint64_t> skinLibraryGeneration{0};

}  // namespace tolvane::skin
