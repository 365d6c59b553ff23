/*
 * Sends messages to syslog, or to a capture function instead while one is set. LogCaughtException
 * adds the current exception's text and goes through the same path.
 */
#include "platform/system_log.h"

#include <syslog.h>

#include <exception>
#include <mutex>

namespace tolvane::platform {
namespace {

std::mutex captureMutex;
std::function<void(const std::string&)> capture;

}  // namespace

void LogToSystem(std::string_view message) {
  const std::string text(message);
  {
    // The capture runs with this lock held, so it must not log or set a capture itself: the mutex
    // is not recursive.
    std::lock_guard lock(captureMutex);
    if (capture) {
      capture(text);
      return;
    }
  }
  ::syslog(LOG_USER | LOG_ERR, "%s", text.c_str());
}

void LogCaughtException(std::string_view context) {
  std::string message(context);
  try {
    // Rethrows the exception being handled to learn its type. Call this only while one is being
    // handled; otherwise a bare throw terminates the process.
    throw;
  } catch (const std::exception& error) {
    message += std::string(": ") + error.what();
  } catch (...) {
    message += ": an exception of no standard type";
  }
  LogToSystem(message);
}

void CopySystemLogToStandardError() {
  ::openlog("Tolvane", LOG_PID | LOG_PERROR, LOG_USER);
}

// An empty function sends messages to syslog again.
void SetSystemLogCapture(std::function<void(const std::string&)> newCapture) {
  std::lock_guard lock(captureMutex);
  capture = std::move(newCapture);
}

}  // namespace tolvane::platform
