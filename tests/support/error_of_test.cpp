/*
 * Checks both outcomes of ErrorOf: the exception's own text, and an empty string after a normal
 * return.
 */
#include "tests/support/error_of.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tolvane::test_support {
namespace {

TEST(ErrorOfTest, GivesTheTextOfWhatIsThrownAndNothingForAReturn) {
  EXPECT_EQ(ErrorOf([] { throw std::invalid_argument("bad line 3"); }), "bad line 3");
  EXPECT_EQ(ErrorOf([] {}), "");
}

}  // namespace
}  // namespace tolvane::test_support
