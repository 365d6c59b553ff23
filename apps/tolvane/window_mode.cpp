/*
 * Opens the window a command line asks for, then keeps the process alive in the main loop until
 * nothing needs it any more. RunWindowMode picks the action by mode and returns early when it
 * fails or leaves nothing to wait for; the other paths share runWhileWindowsShown.
 */
#include "apps/tolvane/window_mode.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>

#include "frontend/urls/management_urls.h"
#include "frontend/urls/manual_window.h"
#include "platform/main_loop.h"
#include "platform/timer.h"

namespace tolvane::app {
namespace {

bool anyWindowShown() {
  GList* windows = gtk_window_list_toplevels();
  bool shown = false;
  // Hidden toplevels do not count, and the first visible one ends the search. The list is ours to
  // free but the widgets are not, so g_list_free releases only the links.
  for (GList* item = windows; item != nullptr && !shown; item = item->next)
    shown = gtk_widget_get_visible(GTK_WIDGET(item->data));
  g_list_free(windows);
  return shown;
}

// Runs the main loop until the last window is closed and no export is under way.
void runWhileWindowsShown() {
  // Polls ten times a second, and both conditions must hold in the same tick, so an export
  // outlives the last window. The local keeps the timer alive until the loop returns.
  platform::Timer watch = platform::Timer::Repeating(std::chrono::milliseconds(100), [] {
    if (!anyWindowShown() && !frontend::TLDesktopExportRunning())
      platform::QuitMainLoop();
  });
  platform::RunMainLoop();
}

}  // namespace

int RunWindowMode(const CommandLine& line) {
  switch (line.mode) {
    case ProgramMode::kURL:
      // The request is dereferenced unchecked, so kURL mode must come with one set.
      if (!frontend::TLPerformDesktopRequest(*line.request)) {
        std::fputs("Tolvane: requested schema is unavailable.\n", stderr);
        return kExitUnsupported;
      }
      // The schema's folder is already shown in the file manager.
      if (line.request->action == "native-folder")
        return kExitSuccess;
      break;
    case ProgramMode::kManual:
      frontend::TLShowManual();
      break;
    case ProgramMode::kSettings:
    case ProgramMode::kSupport:
      if (!frontend::TLPerformDesktopAction(line.mode == ProgramMode::kSettings ? "settings"
                                                                                : "support")) {
        std::fputs("Tolvane: the settings window is not available.\n", stderr);
        return kExitBuiltinFailure;
      }
      break;
    default:
      return kExitUnsupported;
  }
  runWhileWindowsShown();
  return kExitSuccess;
}

}  // namespace tolvane::app
