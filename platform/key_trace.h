#pragma once

// The key trace. With TOLVANE_KEY_TRACE=1 in the program's environment, each key's path goes to
// the system log (platform/system_log.h), a line a step, each with the time it took: the
// desktop's key, its translation, what took it, the text committed or shown as preedit, and
// whether the key was consumed or passed on. The lines hold what the user types. Without the
// variable nothing is written and nothing is formatted. Main thread only.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_event.h"
#include "platform/key_translation.h"

namespace tolvane::platform {

// One key, from the desktop's event to the answer given for it. Steps taken meanwhile carry its
// number; the variable is read once per key.
class KeyTrace {
 public:
  explicit KeyTrace(const DesktopKeyEvent& key);
  // Logs the answer, with the time the whole key took.
  ~KeyTrace();
  KeyTrace(const KeyTrace&) = delete;
  KeyTrace& operator=(const KeyTrace&) = delete;

  // Logs the translation made since the trace began; none means the key went straight back.
  void translated(const std::optional<KeyEvent>& event);
  void answered(bool consumed) { consumed_ = consumed; }

 private:
  using Clock = std::chrono::steady_clock;

  std::uint64_t number_ = 0;  // 0 while untraced
  std::uint64_t outer_ = 0;   // the key traced when this one began
  Clock::time_point start_;
  bool consumed_ = false;
};

// One step of the key being traced, timed from construction to destruction, when its line is
// logged: `what`, then `detail` (a text the user typed goes in quotes), then the outcome. A step
// outside any key (a commit that arrives later) is traced as the last key was, and names it.
class KeyTraceStep {
 public:
  KeyTraceStep(std::string_view what, std::string_view detail);
  KeyTraceStep(std::string_view what, std::u16string_view text);
  ~KeyTraceStep();
  KeyTraceStep(const KeyTraceStep&) = delete;
  KeyTraceStep& operator=(const KeyTraceStep&) = delete;

  void setOutcome(std::string_view outcome);

 private:
  using Clock = std::chrono::steady_clock;

  std::optional<std::string> line_;  // none while untraced
  Clock::time_point start_;
};

}  // namespace tolvane::platform
