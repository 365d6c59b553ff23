/*
 * Logs how a key is handled and how long it takes, when TOLVANE_KEY_TRACE is exactly "1". KeyTrace
 * spans one key: its constructor reads the setting and numbers the key, and its destructor reports
 * the result. A KeyTraceStep created in between picks up that number through the file's globals.
 * These are plain variables, so tracing expects a single thread.
 */
#include "platform/key_trace.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/system_log.h"
#include "platform/text/utf8.h"

namespace tolvane::platform {
namespace {

bool traceOn = false;          // as the environment said at the last key
std::uint64_t keysTraced = 0;  // the number of the last key traced
std::uint64_t tracedKey = 0;   // the key whose handling runs now, 0 for none

bool TraceRequested() {
  const char* value = std::getenv("TOLVANE_KEY_TRACE");
  return value != nullptr && std::string_view(value) == "1";
}

// Eight digits hold the largest 32-bit value. Nothing is padded with zeros, so 255 gives 0xff.
std::string Hex(std::uint32_t value) {
  char digits[8];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr;
  return "0x" + std::string(digits, end);
}

// The text in quotes; quotes, backslashes and control characters escaped.
std::string Quoted(std::u16string_view text) {
  std::string quoted = "\"";
  for (const char byte : Utf8String(text)) {
    // Where char is signed, the bytes of a multi-byte character would be negative and count as
    // below 0x20; as unsigned they pass through unescaped.
    const auto unit = static_cast<unsigned char>(byte);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += byte;
    } else if (unit < 0x20 || unit == 0x7F) {
      // Room for a backslash, an x, two digits and the terminator: a newline becomes \x0A.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", unit);
      quoted += escape;
    } else {
      quoted += byte;
    }
  }
  return quoted + "\"";
}

std::string Milliseconds(std::chrono::steady_clock::duration elapsed) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms",
                std::chrono::duration<double, std::milli>(elapsed).count());
  return text;
}

std::string KeyPrefix() {
  if (tracedKey != 0)
    return "Tolvane key " + std::to_string(tracedKey) + ": ";
  return "Tolvane after key " + std::to_string(keysTraced) + ": ";
}

std::string Described(const KeyEvent& event) {
  // The order must match the enumerators of event.type, whose value is the index.
  constexpr const char* kTypes[] = {"key-down", "key-up", "flags-changed"};
  std::string text = std::string(kTypes[static_cast<int>(event.type)]) + " code " +
                     std::to_string(event.keyCode) + " flags " + Hex(event.modifierFlags);
  if (!event.characters.empty())
    text += " characters " + Quoted(event.characters);
  return event.isRepeat ? text + " repeat" : text;
}

}  // namespace

KeyTrace::KeyTrace(const DesktopKeyEvent& key) : outer_(tracedKey) {
  traceOn = TraceRequested();
  if (!traceOn)
    return;
  number_ = ++keysTraced;
  tracedKey = number_;
  start_ = Clock::now();
  LogToSystem(KeyPrefix() + "desktop keysym " + Hex(key.keysym) + " keycode " +
              std::to_string(key.keycode) + " state " + Hex(key.state) +
              (key.release ? " release" : " press"));
}

KeyTrace::~KeyTrace() {
  if (number_ == 0)
    return;
  LogToSystem(KeyPrefix() + (consumed_ ? "consumed" : "passed on") + " (" +
              Milliseconds(Clock::now() - start_) + " in all)");
  // Restored after the last log line, whose prefix still needs this key's number. outer_ holds the
  // number of an enclosing key, or 0.
  tracedKey = outer_;
}

void KeyTrace::translated(const std::optional<KeyEvent>& event) {
  if (number_ == 0)
    return;
  const std::string translation =
      event ? "translated " + Described(*event) : std::string("not translated: nothing to handle");
  LogToSystem(KeyPrefix() + translation + " (" + Milliseconds(Clock::now() - start_) + ")");
}

KeyTraceStep::KeyTraceStep(std::string_view what, std::string_view detail) {
  if (!traceOn)
    return;
  // The prefix is fixed here but the line is logged by the destructor, so an inner step's line
  // comes before that of the step around it.
  line_ = KeyPrefix() + std::string(what);
  if (!detail.empty())
    *line_ += " " + std::string(detail);
  start_ = Clock::now();
}

KeyTraceStep::KeyTraceStep(std::string_view what, std::u16string_view text)
    : KeyTraceStep(what, std::string_view()) {
  if (line_)
    *line_ += " " + Quoted(text);
}

KeyTraceStep::~KeyTraceStep() {
  if (line_)
    LogToSystem(*line_ + " (" + Milliseconds(Clock::now() - start_) + ")");
}

void KeyTraceStep::setOutcome(std::string_view outcome) {
  if (line_)
    *line_ += ": " + std::string(outcome);
}

}  // namespace tolvane::platform
