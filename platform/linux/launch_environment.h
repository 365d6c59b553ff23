#pragma once

// What this process takes out of its own environment for itself alone: the programs it starts
// belong to the user's session and get the session's value back.

#include <gio/gio.h>

#include <memory>

#include "platform/linux/glib_ptr.h"

namespace tolvane::platform::linux_glib {

struct GStrvFree {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;

// Removes `name` from this process's environment; programs started afterwards get the value it
// had. Called before any thread starts.
void SetAsideFromEnvironment(const char* name);

// The environment of a program started now: this process's, with what was set aside.
GStrvPtr LaunchEnvironment();

// A launch context that gives an application started through it the same.
GObjectPtr<GAppLaunchContext> NewLaunchContext();

}  // namespace tolvane::platform::linux_glib
