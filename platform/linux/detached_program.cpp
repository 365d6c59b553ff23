#include "platform/detached_program.h"

#include <glib.h>

namespace tolvane::platform {

bool StartDetachedProgram(const std::string& executable) {
  std::string path = executable;
  char* argv[] = {path.data(), nullptr};
  return g_spawn_async(
             nullptr, argv, nullptr,
             static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
             nullptr, nullptr, nullptr, nullptr) == TRUE;
}

}  // namespace tolvane::platform
