/*
 * Hides variables from this process while still passing them to the programs it starts.
 * SetAsideFromEnvironment moves them into one mutex-guarded list. LaunchEnvironment and
 * NewLaunchContext replay that list in order, so for a repeated name the later value wins.
 */
#include "platform/linux/launch_environment.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::platform::linux_glib {
namespace {

struct SetAside {
  std::mutex lock;
  std::vector<std::pair<std::string, std::string>> variables;
};

SetAside& setAside() {
  static SetAside kept;
  return kept;
}

}  // namespace

void SetAsideFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr)
    return;
  SetAside& kept = setAside();
  const std::lock_guard guard(kept.lock);
  // Copied before unsetenv, because value points into the environment itself.
  kept.variables.emplace_back(name, value);
  ::unsetenv(name);
}

GStrvPtr LaunchEnvironment() {
  // A private copy. g_environ_setenv takes the array over and may return a different one, so its
  // result must replace the old pointer.
  gchar** environment = g_get_environ();
  SetAside& kept = setAside();
  const std::lock_guard guard(kept.lock);
  for (const auto& [name, value] : kept.variables)
    environment = g_environ_setenv(environment, name.c_str(), value.c_str(), TRUE);
  return GStrvPtr(environment);
}

GObjectPtr<GAppLaunchContext> NewLaunchContext() {
  GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
  SetAside& kept = setAside();
  const std::lock_guard guard(kept.lock);
  for (const auto& [name, value] : kept.variables)
    g_app_launch_context_setenv(context.get(), name.c_str(), value.c_str());
  return context;
}

}  // namespace tolvane::platform::linux_glib
