/*
 * Implements the guard that sets an environment variable for one scope and the encoder for schema
 * payloads, both shared by the URL tests.
 */
#include "urls_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/text/utf8.h"

namespace tolvane::frontend::testing {

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // Copied before the variable is changed, since the pointer from getenv may not outlive that. If
  // the variable was unset, saved_ stays empty and the destructor removes the variable again.
  if (const char* old = std::getenv(name_.c_str()))
    saved_ = old;
  if (value)
    setenv(name_.c_str(), value->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
  if (saved_)
    setenv(name_.c_str(), saved_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

std::string HexPayload(std::string_view text) {
  const auto units = platform::DecodeStrictUtf8(text);
  // Thrown rather than returned, so a mistyped test text cannot pass as a payload.
  if (!units)
    throw std::invalid_argument("not UTF-8");
  std::string hex;
  for (const char16_t unit : *units) {
    // Four digits and the closing zero, enough for a 16-bit unit. A character above U+FFFF takes
    // two units and so eight digits.
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04x", static_cast<unsigned>(unit));
    hex += digits;
  }
  return hex;
}

}  // namespace tolvane::frontend::testing
