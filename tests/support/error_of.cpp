/*
 * Runs an action and turns a std::exception into its text; anything else thrown passes through.
 */
#include "tests/support/error_of.h"

#include <exception>

namespace tolvane::test_support {

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

}  // namespace tolvane::test_support
