/*
 * Brings the GDK signals that tell of a changed display layout together in one callback. Each
 * ObserveScreenParameters() call makes one heap copy of the function and passes it as user data to
 * handlers on the display, its default screen and its monitors. One change may raise several of
 * these signals, so the callback can run more than once for it.
 */
#include "platform/screen_parameters.h"

#include <gdk/gdk.h>

#include <memory>
#include <utility>

namespace tolvane::platform {
namespace {

using Callback = std::function<void()>;

void Changed(Callback* changed) {
  (*changed)();
}

// The signals pass different arguments before the user data, so each shape needs its own handler.
void MonitorChanged(GdkDisplay*, GdkMonitor*, gpointer changed) {
  Changed(static_cast<Callback*>(changed));
}

void ScreenChanged(GdkScreen*, gpointer changed) {
  Changed(static_cast<Callback*>(changed));
}

void Watch(GdkMonitor* monitor, Callback* changed) {
  // The plus turns the lambda into a plain function pointer, which G_CALLBACK can cast.
  auto notify =
      +[](GObject*, GParamSpec*, gpointer data) { Changed(static_cast<Callback*>(data)); };
  for (const char* property : {"notify::geometry", "notify::workarea", "notify::scale-factor"})
    g_signal_connect(monitor, property, G_CALLBACK(notify), changed);
}

void MonitorAdded(GdkDisplay*, GdkMonitor* monitor, gpointer changed) {
  // A monitor plugged in later needs its own property handlers, or its later changes of geometry
  // or scale would go unnoticed.
  Watch(monitor, static_cast<Callback*>(changed));
  Changed(static_cast<Callback*>(changed));
}

}  // namespace

void ObserveScreenParameters(std::function<void()> changed) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !changed)
    return;
  // Lives as long as the display: freed when it is finalised, with the monitors it owns.
  auto* callback = new Callback(std::move(changed));
  g_object_weak_ref(
      G_OBJECT(display), +[](gpointer data, GObject*) { delete static_cast<Callback*>(data); },
      callback);
  // Monitors already present do not raise "monitor-added", so they are connected here.
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
    Watch(gdk_display_get_monitor(display, i), callback);
  g_signal_connect(display, "monitor-added", G_CALLBACK(MonitorAdded), callback);
  g_signal_connect(display, "monitor-removed", G_CALLBACK(MonitorChanged), callback);
  if (GdkScreen* screen = gdk_display_get_default_screen(display)) {
    g_signal_connect(screen, "size-changed", G_CALLBACK(ScreenChanged), callback);
    g_signal_connect(screen, "monitors-changed", G_CALLBACK(ScreenChanged), callback);
  }
}

}  // namespace tolvane::platform
