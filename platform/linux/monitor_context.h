#pragma once

// The main context of the folder watches' file monitors. Each monitor adds a source to the
// context it is made in, and every source on the main context is asked at every turn of its loop
// whether it is ready: a hundred folders watched would cost each key that much. The monitors live
// on this context instead, which one source of the main context runs when it is woken or its
// next timeout comes.

#include <glib.h>

namespace tolvane::platform::linux_glib {

// The context to make file monitors in, on the main thread; run from the default main context.
GMainContext* MonitorContext();

}  // namespace tolvane::platform::linux_glib
