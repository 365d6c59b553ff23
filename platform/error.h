#pragma once

// The failure record of the framework-facing layers: a domain such as "Tolvane.Profile", a
// small code and the message shown to the user; and the one way to fill it.

#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace tolvane::platform {

struct Error {
  std::string domain;
  int code = 1;
  std::string message;
};

inline constexpr const char* kPosixDomain = "posix";

// Fills `error`, when the caller gave one, and returns false: the failing end of an operation
// that reports through an optional Error.
inline bool Fail(Error* error, std::string_view domain, std::string message, int code = 1) {
  if (error != nullptr)
    *error = {std::string(domain), code, std::move(message)};
  return false;
}

// The same for a system call's error number: {"posix", number, strerror(number)}.
inline bool FailPosix(Error* error, int number) {
  return Fail(error, kPosixDomain, std::strerror(number), number);
}

// The same for a library's error code: {"posix", its value, its message}.
inline bool FailPosix(Error* error, const std::error_code& code) {
  return Fail(error, kPosixDomain, code.message(), code.value());
}

}  // namespace tolvane::platform
