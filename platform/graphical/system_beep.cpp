/*
 * Rings the desktop's bell through GDK's default display, silent without one.
 */
#include "platform/system_beep.h"

#include <gdk/gdk.h>

namespace tolvane::platform {

void SystemBeep() {
  if (GdkDisplay* display = gdk_display_get_default()) {
    gdk_display_beep(display);
  }
}

}  // namespace tolvane::platform
