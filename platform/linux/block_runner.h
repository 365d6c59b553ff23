#pragma once

// Runs a queued block from a C callback, where no exception may pass.

#include <exception>

#include "platform/dispatch.h"

namespace tolvane::platform::linux_glib {

inline void RunBlock(const Block& block) noexcept {
  // An escaping exception is a programming fault; as with any queue, it ends the process.
  block();
}

}  // namespace tolvane::platform::linux_glib
