#pragma once

// The in-process notification centre. Observers run on the main thread: a notice posted on the
// main thread reaches them before Post returns; one posted elsewhere is delivered by a block on
// the main queue.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace tolvane::platform {

struct Notification {
  std::string name;
  // Identity of the sender (an object's address), or null.
  const void* object = nullptr;
  nlohmann::json userInfo = nlohmann::json::object();
};

// Keeps an observer registered; destroying or resetting it removes the observer, after which it
// is never called again (also not by a notice already on its way).
class ObserverToken {
 public:
  ObserverToken() = default;
  explicit ObserverToken(std::function<void()> remove) : remove_(std::move(remove)) {}
  ~ObserverToken() { Reset(); }
  ObserverToken(ObserverToken&& other) noexcept : remove_(std::move(other.remove_)) {
    other.remove_ = nullptr;
  }
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;

  void Reset();
  explicit operator bool() const { return static_cast<bool>(remove_); }

 private:
  std::function<void()> remove_;
};

class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;

  // The process-wide centre.
  static NotificationCenter& Default();

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Calls `observer` for every notice named `name` whose object is `object`; a null `object`
  // matches every sender. Callable from any thread.
  [[nodiscard]] ObserverToken AddObserver(std::string name, const void* object, Observer observer);

  // Delivers `notification` to the matching observers, in the order they were added.
  void Post(Notification notification);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tolvane::platform
