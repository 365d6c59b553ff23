/*
 * Runs callbacks after a delay or at an interval, through GLib timeout sources on the default main
 * context. The state is shared between the Timer and the GLib source's callback data, so a
 * callback may cancel or destroy its own Timer. The active flag tells fire and IsActive whether
 * the timer can still go off.
 */
#include "platform/timer.h"

#include <glib.h>

#include <atomic>

#include "platform/linux/block_runner.h"

namespace tolvane::platform {

struct Timer::Source {
  GSource* source = nullptr;
  Fired fired;
  bool repeating = false;
  std::atomic<bool> active{true};

  ~Source() {
    if (!g_source_is_destroyed(source))
      g_source_destroy(source);
    g_source_unref(source);
  }
};

namespace {

using SharedSource = std::shared_ptr<Timer::Source>;

gboolean fire(gpointer data) {
  // The copy keeps the timer's state alive even if its owner is destroyed by the callback.
  SharedSource source = *static_cast<SharedSource*>(data);
  if (!source->active)
    return G_SOURCE_REMOVE;
  // A one-shot timer is marked inactive before its callback, so IsActive is already false inside
  // it.
  if (!source->repeating)
    source->active = false;
  linux_glib::RunBlock(source->fired);
  // The flag is read again after the callback, which may have cancelled the timer.
  return source->repeating && source->active ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

SharedSource start(std::chrono::milliseconds delay, Timer::Fired fired, bool repeating) {
  auto source = std::make_shared<Timer::Source>();
  source->fired = std::move(fired);
  source->repeating = repeating;
  // A negative delay counts as zero.
  const auto milliseconds = static_cast<guint>(std::max<std::int64_t>(0, delay.count()));
  source->source = g_timeout_source_new(milliseconds);
  // GLib holds its own reference in a heap-allocated pointer, which the second function deletes
  // when the source lets go of its callback.
  g_source_set_callback(source->source, fire, new SharedSource(source),
                        [](gpointer data) { delete static_cast<SharedSource*>(data); });
  g_source_attach(source->source, g_main_context_default());
  return source;
}

}  // namespace

Timer::Timer(std::shared_ptr<Source> source) : source_(std::move(source)) {}

Timer Timer::OneShot(std::chrono::milliseconds delay, Fired fired) {
  return Timer(start(delay, std::move(fired), false));
}

Timer Timer::Repeating(std::chrono::milliseconds interval, Fired fired) {
  return Timer(start(interval, std::move(fired), true));
}

Timer::~Timer() {
  Cancel();
}

Timer::Timer(Timer&& other) noexcept : source_(std::move(other.source_)) {}

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    // Cancelled first, so that the timer held until now does not go on firing without an owner.
    Cancel();
    source_ = std::move(other.source_);
  }
  return *this;
}

void Timer::Cancel() {
  // Empty after a move or an earlier Cancel, so cancelling twice does no harm.
  if (!source_)
    return;
  source_->active = false;
  // Destroying the GLib source releases its reference to the state.
  if (!g_source_is_destroyed(source_->source))
    g_source_destroy(source_->source);
  source_.reset();
}

bool Timer::IsActive() const {
  return source_ && source_->active;
}

}  // namespace tolvane::platform
