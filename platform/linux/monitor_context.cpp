#include "platform/linux/monitor_context.h"

#include <poll.h>

#include <algorithm>
#include <array>

namespace tolvane::platform::linux_glib {
namespace {

constexpr int kMostRounds = 16;
constexpr std::size_t kMostDescriptors = 16;

using Descriptors = std::array<GPollFD, kMostDescriptors>;

// One turn of `context` that waits for nothing: its descriptors (as many as `fds` holds) polled
// without a timeout and what is ready dispatched. The count of descriptors polled; `timeout` is
// when a source will be ready as it stood before the turn, and `ready` whether one was.
gint Turn(GMainContext* context, Descriptors& fds, gint& timeout, bool& ready) {
  gint priority = 0;
  g_main_context_prepare(context, &priority);
  const gint count = std::min<gint>(
      g_main_context_query(context, G_MAXINT, &timeout, fds.data(), fds.size()), fds.size());
  ::poll(reinterpret_cast<pollfd*>(fds.data()), static_cast<nfds_t>(count), 0);
  ready = g_main_context_check(context, G_MAXINT, fds.data(), count);
  g_main_context_dispatch(context);
  return count;
}

// Runs the monitor context's ready sources, without waiting, until none is left ready; the
// timeout, in milliseconds, after which one will be (-1 for none).
gint RunReady(GMainContext* context) {
  gint timeout = 0;
  for (int round = 0; round < kMostRounds && timeout == 0; ++round) {
    Descriptors fds{};
    bool ready = false;
    Turn(context, fds, timeout, ready);
    if (!ready && timeout == 0)
      timeout = 1;  // ready by its time but not yet by the clock's millisecond
  }
  return timeout;
}

struct Runner {
  GSource source;
  GMainContext* context;
};

gboolean Dispatch(GSource* source, GSourceFunc, gpointer) {
  auto* runner = reinterpret_cast<Runner*>(source);
  const gint timeout = RunReady(runner->context);
  g_source_set_ready_time(source,
                          timeout < 0 ? -1 : g_source_get_time(source) + gint64{timeout} * 1000);
  return G_SOURCE_CONTINUE;
}

GSourceFuncs kRunnerFuncs = {nullptr, nullptr, Dispatch, nullptr, nullptr, nullptr};

// The descriptor that wakes `context`: the only one it polls while it has no sources.
gint WakeUpDescriptor(GMainContext* context) {
  Descriptors fds{};
  gint timeout = 0;
  bool ready = false;
  return Turn(context, fds, timeout, ready) == 1 ? fds[0].fd : -1;
}

GMainContext* Make() {
  GMainContext* context = g_main_context_new();
  g_main_context_acquire(context);  // owned by the main thread from now on
  GSource* source = g_source_new(&kRunnerFuncs, sizeof(Runner));
  reinterpret_cast<Runner*>(source)->context = context;
  g_source_set_name(source, "file monitors");
  const gint wakeUp = WakeUpDescriptor(context);
  if (wakeUp >= 0)
    g_source_add_unix_fd(source, wakeUp, G_IO_IN);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  return context;
}

}  // namespace

GMainContext* MonitorContext() {
  static GMainContext* const context = Make();
  return context;
}

}  // namespace tolvane::platform::linux_glib
