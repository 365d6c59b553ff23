#include "platform/main_loop.h"

#include <glib-unix.h>
#include <glib.h>
#include <signal.h>

#include <mutex>
#include <vector>

#include "platform/dispatch.h"

namespace tolvane::platform {
namespace {

// Running loops, innermost last; touched on the main thread only.
std::vector<GMainLoop*>& runningLoops() {
  static std::vector<GMainLoop*> loops;
  return loops;
}

// Set on the main thread once a termination signal has been seen; the outermost loop then no
// longer runs.
bool terminationSeen = false;

}  // namespace

void RunMainLoop() {
  AssertMainThread("The main loop runs on the main thread");
  // A termination seen while the program started (its start-up waits run the loop's events)
  // ends the outermost loop before it begins.
  if (terminationSeen && runningLoops().empty())
    return;
  GMainLoop* loop = g_main_loop_new(g_main_context_default(), FALSE);
  runningLoops().push_back(loop);
  g_main_loop_run(loop);
  runningLoops().pop_back();
  g_main_loop_unref(loop);
}

void QuitMainLoop() {
  // Through the main queue, so a quit asked for before the loop starts is not lost.
  AsyncMain([] {
    if (!runningLoops().empty())
      g_main_loop_quit(runningLoops().back());
  });
}

void QuitMainLoopOnTermination() {
  AssertMainThread("Termination is observed on the main thread");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        signal,
        [](gpointer) -> gboolean {
          terminationSeen = true;
          for (GMainLoop* loop : runningLoops())
            g_main_loop_quit(loop);
          return G_SOURCE_CONTINUE;
        },
        nullptr);
  }
}

bool RunMainLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  AssertMainThread("The main loop runs on the main thread");
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  GMainContext* context = g_main_context_default();
  // The tick wakes the loop so that conditions changed by other threads are seen.
  GSource* tick = g_timeout_source_new(10);
  g_source_set_callback(
      tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  g_source_attach(tick, context);
  bool held = condition();
  while (!held && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(context, TRUE);
    held = condition();
  }
  g_source_destroy(tick);
  g_source_unref(tick);
  return held;
}

bool RunPendingEvents() {
  AssertMainThread("The main loop runs on the main thread");
  bool any = false;
  while (g_main_context_iteration(g_main_context_default(), FALSE))
    any = true;
  return any;
}

}  // namespace tolvane::platform
