#pragma once

// What the engine lifecycle needs of every live Rime input session: whether it is busy, and the
// two calls around a maintenance window. Sessions register with TLRegisterRimeSession.

#include <string>

namespace tolvane::rime {

class RimeLiveSession {
 public:
  virtual ~RimeLiveSession() = default;
  // The raw input; non-empty while composing.
  virtual std::u16string raw() const = 0;
  virtual bool compositionMenuActive() const = 0;
  // True while the session is delivering input to its client.
  virtual bool maintenanceBlocked() const = 0;
  // A maintenance window opens: drop the engine session; no engine call until resumed.
  virtual void releaseIdleRimeSession() = 0;
  // A window finished in success: the engine may be used again.
  virtual void resumeAfterMaintenance() = 0;
};

}  // namespace tolvane::rime
