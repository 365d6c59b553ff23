/*
 * Sends key events one at a time through an input context created for the run, timing each
 * blocking call, and reduces the samples to a median and a 99th percentile.
 */
#include "bench/frontend/key_round_trip.h"

#include <ibus.h>

#include <iterator>
#include <vector>

#include "bench/table/bench_measures.h"
#include "platform/linux/glib_ptr.h"

namespace tolvane::bench {
namespace {

using platform::linux_glib::GObjectPtr;

struct Key {
  guint keyval;
  guint keycode;  // evdev
};
constexpr Key kTyped[] = {{'d', 32}, {'d', 32}, {'d', 32}, {' ', 57}};

}  // namespace

std::optional<RoundTrip> MeasureKeyRoundTrip(bool focused, int keys) {
  ibus_init();
  GObjectPtr<IBusBus> bus(ibus_bus_new());
  if (!bus || !ibus_bus_is_connected(bus.get()))
    return std::nullopt;
  GObjectPtr<IBusInputContext> context(ibus_bus_create_input_context(bus.get(), "round-trip"));
  if (!context)
    return std::nullopt;
  ibus_input_context_set_capabilities(context.get(), IBUS_CAP_PREEDIT_TEXT | IBUS_CAP_FOCUS);
  if (focused)
    ibus_input_context_focus_in(context.get());
  std::vector<double> samples;
  for (int i = 0; i < 2 * keys; ++i) {
    // Even `i` is a press and odd `i` its release: 0 and 1 give the first `d`, 6 and 7 the Space,
    // 8 starts over.
    const Key& key = kTyped[(i / 2) % std::size(kTyped)];
    const Stopwatch watch;
    ibus_input_context_process_key_event(context.get(), key.keyval, key.keycode,
                                         i % 2 != 0 ? IBUS_RELEASE_MASK : 0);
    samples.push_back(watch.Seconds() * 1e3);
    // Handles signals already queued, without blocking; it runs after the sample is taken, so this
    // work stays out of the figure.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  if (focused)
    ibus_input_context_focus_out(context.get());
  ibus_proxy_destroy(IBUS_PROXY(context.get()));
  return RoundTrip{Percentile(samples, 0.5), Percentile(samples, 0.99)};
}

}  // namespace tolvane::bench
