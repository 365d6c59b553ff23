#pragma once

// The text of what a call throws, for tests that check a refusal's exact words.

#include <functional>
#include <string>

namespace tolvane::test_support {

// What `action` throws as a std::exception, by its what(); empty when it returns.
std::string ErrorOf(const std::function<void()>& action);

}  // namespace tolvane::test_support
