#pragma once

// The system log (the journal, through syslog), for start-up failures and failed background
// work. Callable from any thread.

#include <functional>
#include <string>
#include <string_view>

namespace tolvane::platform {

void LogToSystem(std::string_view message);

// Inside a catch block: logs `context`, a colon and the message of the exception being handled.
void LogCaughtException(std::string_view context);

// From now on every message also goes to standard error, for a program with no terminal whose
// standard error the desktop's session log (or whoever started it) keeps.
void CopySystemLogToStandardError();

// While a capture is set, messages go to it instead of the system log (tests). An empty
// function ends the capture.
void SetSystemLogCapture(std::function<void(const std::string&)> capture);

}  // namespace tolvane::platform
