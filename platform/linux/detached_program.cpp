/*
 * Starts a program without arguments, in the environment from LaunchEnvironment and with its
 * output discarded, and returns without waiting for it to end.
 */
#include "platform/detached_program.h"

#include <glib.h>

#include "platform/linux/launch_environment.h"

namespace tolvane::platform {

bool StartDetachedProgram(const std::string& executable) {
  // argv needs writable characters, hence the copy.
  std::string path = executable;
  char* argv[] = {path.data(), nullptr};
  const linux_glib::GStrvPtr environment = linux_glib::LaunchEnvironment();
  return g_spawn_async(
             nullptr, argv, environment.get(),
             static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
             nullptr, nullptr, nullptr, nullptr) == TRUE;
}

}  // namespace tolvane::platform
