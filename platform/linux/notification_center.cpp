/*
 * Delivers notifications to observers chosen by name and, if they ask for it, by sending object.
 * AddObserver registers an entry and returns a token whose Reset removes it. Post runs the
 * matching observers at once on the main thread and otherwise queues the delivery there. The
 * registry sits in a shared State, which a queued delivery holds only weakly, so it does nothing
 * once the center is gone.
 */
#include "platform/notification_center.h"

#include <atomic>
#include <vector>

#include "platform/dispatch.h"
#include "platform/linux/observer_registry.h"

namespace tolvane::platform {

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    Reset();
    remove_ = std::move(other.remove_);
    other.remove_ = nullptr;
  }
  return *this;
}

void ObserverToken::Reset() {
  if (remove_) {
    // Moved out and cleared before the call, so a Reset reached from inside the callback finds
    // nothing and the removal runs once.
    auto remove = std::move(remove_);
    remove_ = nullptr;
    remove();
  }
}

namespace {

struct Entry {
  std::string name;
  const void* object = nullptr;
  NotificationCenter::Observer observer;
  std::atomic<bool> registered{true};
};

}  // namespace

struct NotificationCenter::State {
  ObserverRegistry<Entry> observers;

  void deliver(const Notification& notification) {
    // Observers may add or remove observers while they run.
    const auto matching = observers.Matching([&](const Entry& entry) {
      return entry.name == notification.name &&
             (entry.object == nullptr || entry.object == notification.object);
    });
    for (const auto& entry : matching) {
      // Checked again here, since an earlier observer in this delivery may have removed this one
      // after the list was taken.
      if (entry->registered)
        entry->observer(notification);
    }
  }
};

NotificationCenter& NotificationCenter::Default() {
  static auto* center = new NotificationCenter;
  return *center;
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

ObserverToken NotificationCenter::AddObserver(std::string name, const void* object,
                                              Observer observer) {
  auto entry = std::make_shared<Entry>();
  entry->name = std::move(name);
  entry->object = object;
  entry->observer = std::move(observer);
  return state_->observers.Add(std::move(entry));
}

void NotificationCenter::Post(Notification notification) {
  if (IsMainThread()) {
    state_->deliver(notification);
    return;
  }
  AsyncMain([weakState = std::weak_ptr<State>(state_), notification = std::move(notification)] {
    if (auto state = weakState.lock())
      state->deliver(notification);
  });
}

}  // namespace tolvane::platform
