#pragma once

// The base of a suite of window tests that share one private X display: started before the
// suite's first test, ended after its last.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/main_loop.h"
#include "tests/frontend/notice/display_fixture.h"

namespace tolvane::frontend::testing {

class PrivateDisplaySuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("GDK_BACKEND", "x11", 1);
    display_ = new PrivateDisplay;
  }
  static void TearDownTestSuite() {
    platform::RunPendingEvents();
    delete display_;
    display_ = nullptr;
  }

 private:
  static inline PrivateDisplay* display_ = nullptr;
};

}  // namespace tolvane::frontend::testing
