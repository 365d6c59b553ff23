#pragma once

// Fixtures of the management-URL tests: environment variables set for one test and the
// hexadecimal schema payload of a text. Temporary folders and a private bus come from the
// platform layer's fixture.

#include <optional>
#include <string>
#include <string_view>

#include "platform_fixture.h"

namespace tolvane::frontend::testing {

using platform::testing::TempDir;
using platform::testing::WriteText;

// Sets (or with nothing, removes) an environment variable and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// Four lower-case hexadecimal digits per UTF-16 unit of the UTF-8 `text`.
std::string HexPayload(std::string_view text);

}  // namespace tolvane::frontend::testing
