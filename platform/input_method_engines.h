#pragma once

// The engines of the desktop's input-method daemon in this user's session, and the user's
// preferences of them: the engines enabled, in the user's order, and the order the desktop's
// switcher shows them in. Each call is one small request that returns at once, but for Select,
// which waits for the daemon's answer. Main thread.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::platform {

class InputMethodEngines {
 public:
  InputMethodEngines();
  ~InputMethodEngines();
  InputMethodEngines(const InputMethodEngines&) = delete;
  InputMethodEngines& operator=(const InputMethodEngines&) = delete;

  // The engines the running daemon knows, in its order; nothing without a running daemon.
  std::optional<std::vector<std::string>> Known();
  // The daemon's global engine; empty without a running daemon or an engine.
  std::string Current();
  // Asks the daemon to make `name` its global engine and waits for the answer (the daemon ends
  // the call after `timeout`): whether it did; nothing without a running daemon.
  std::optional<bool> Select(const std::string& name, std::chrono::milliseconds timeout);

  // Whether the user's preferences can be read and written (the desktop keeps them).
  bool HasPreferences() const;
  // The enabled engines; empty without preferences.
  std::vector<std::string> Enabled() const;
  bool SetEnabled(const std::vector<std::string>& names);
  // The switcher's order; empty without preferences.
  std::vector<std::string> Order() const;
  bool SetOrder(const std::vector<std::string>& names);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Starts the desktop's own window of input-method preferences; false when it could not start.
bool OpenInputMethodPreferences();

}  // namespace tolvane::platform
