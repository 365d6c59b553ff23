// The screen-parameters notice over a private X server: the signals GDK raises when the screens
// change reach the observer, on the main thread.

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <thread>

#include "display_fixture.h"
#include "platform/screen_parameters.h"

namespace tolvane::platform {
namespace {

// The signals are emitted by hand, so the test needs no real change of the screens. GLib runs
// handlers inside the emission, which is why the count can be read straight after it without
// turning the main loop.
TEST(ScreenParameters, EveryChangeOfTheScreensReachesTheObserver) {
  frontend::testing::PrivateDisplay display;
  int changes = 0;
  const std::thread::id main = std::this_thread::get_id();
  bool onMain = true;
  ObserveScreenParameters([&] {
    ++changes;
    onMain = onMain && std::this_thread::get_id() == main;
  });
  GdkDisplay* gdk = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_monitor(gdk, 0);
  ASSERT_NE(monitor, nullptr);
  struct Change {
    const char* what;
    gpointer instance;
    const char* signal;
  };
  const Change table[] = {
      {"screen resized", gdk_display_get_default_screen(gdk), "size-changed"},
      {"monitors rearranged", gdk_display_get_default_screen(gdk), "monitors-changed"},
      {"monitor removed", gdk, "monitor-removed"},
  };
  for (const Change& change : table) {
    const int before = changes;
    // This signal carries the monitor as an argument, and GLib reads as many variable arguments as
    // the signal declares, so it can't share the bare call below.
    if (g_str_equal(change.signal, "monitor-removed"))
      g_signal_emit_by_name(change.instance, change.signal, monitor);
    else
      g_signal_emit_by_name(change.instance, change.signal);
    EXPECT_EQ(changes, before + 1) << change.what;
  }
  const int before = changes;
  // Notifying raises the property's signal though its value stays the same. The two notices are
  // counted separately, so two notices must add two.
  g_object_notify(G_OBJECT(monitor), "geometry");
  g_object_notify(G_OBJECT(monitor), "scale-factor");
  EXPECT_EQ(changes, before + 2) << "a monitor's geometry and scale";
  EXPECT_TRUE(onMain);
}

}  // namespace
}  // namespace tolvane::platform
