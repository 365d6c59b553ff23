#pragma once

// A Rime session of "Rime · 拼音" over the bundle's Rime folder, deployed once per test
// program, writing into a fake document, with a clock the test moves.

#include <gtest/gtest.h>

#include <memory>

#include "frontend/rime_session/rime_session.h"
#include "tests/frontend/session/session_fixture.h"

namespace tolvane::frontend::testing {

class RimeSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Types `keys`, each a key-down and its key-up; the number of key-downs consumed.
  int typeKeys(std::u16string_view keys);
  // The session's option entry of `option` setting `value`.
  rime::RimeOptionEntry entry(const std::string& option, bool value);

  FakeTextClient client_;
  std::shared_ptr<TolvaneRimeSession> session_;
  double now_ = 1000;

 private:
  static bool ready_;
};

}  // namespace tolvane::frontend::testing
