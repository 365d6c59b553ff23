#pragma once

// Notices between the processes of one user's desktop session. A notice has a name, an object
// text (by convention the configuration path, so that processes of one data directory hear each
// other) and a JSON user info. A process never hears its own notices. Without a session bus the
// centre is unavailable: posting does nothing and reports it, observers are never called, and
// everything else runs on.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/notification_center.h"

namespace tolvane::platform {

struct DistributedNotification {
  std::string name;
  std::string object;
  nlohmann::json userInfo = nlohmann::json::object();
};

class DistributedNotificationCenter {
 public:
  using Observer = std::function<void(const DistributedNotification&)>;

  // The process-wide centre on the user's session bus, connected on first use.
  static DistributedNotificationCenter& Default();

  // A centre on the bus at `busAddress` (a bus address such as "unix:path=..."); a bus that
  // cannot be reached leaves the centre unavailable.
  explicit DistributedNotificationCenter(const std::string& busAddress);
  // Must be destroyed on the main thread.
  ~DistributedNotificationCenter();
  DistributedNotificationCenter(const DistributedNotificationCenter&) = delete;
  DistributedNotificationCenter& operator=(const DistributedNotificationCenter&) = delete;

  bool IsAvailable() const;
  // Why the centre is unavailable; empty when it is available.
  const std::string& UnavailableReason() const;

  // Calls `observer` on the main thread for every notice of another process named `name` whose
  // object equals `object`; an empty `object` matches every object. Notices posted after it
  // returns are heard. Must be called on the main thread.
  [[nodiscard]] ObserverToken AddObserver(std::string name, std::string object, Observer observer);

  // Sends the notice to every other process on the bus; returns false (and sends nothing) when
  // the centre is unavailable, the user info is not an object (null counts as empty) or the
  // texts are not UTF-8, or the bus refused the notice.
  bool Post(const DistributedNotification& notification);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tolvane::platform
