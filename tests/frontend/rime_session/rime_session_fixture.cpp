/*
 * Asks for the shared engine before a suite's tests and gives each test a newly activated
 * pinyin_simp session. The session's clock reads now_, so time passes for it only when a test
 * changes that field. typeKeys and entry then work on this session through client_.
 */
#include "rime_session_fixture.h"

#include "rime/rime_bridge.h"
#include "rime_engine_fixture.h"

namespace tolvane::frontend::testing {

bool RimeSessionTest::ready_ = false;

void RimeSessionTest::SetUpTestSuite() {
  ready_ = rime::testing::StartSharedEngine();
}

void RimeSessionTest::TearDownTestSuite() {
  rime::testing::StopSharedEngine();
}

void RimeSessionTest::SetUp() {
  ASSERT_TRUE(ready_);
  session_ = TolvaneRimeSession::Make("pinyin_simp", client_);
  session_->setClock([this] { return now_; });
  session_->activate(client_);
  ASSERT_FALSE(session_->blocked());
}

void RimeSessionTest::TearDown() {
  session_.reset();
}

int RimeSessionTest::typeKeys(std::u16string_view keys) {
  int consumed = 0;
  for (char16_t key : keys) {
    const platform::KeyEvent down = CharacterKey(key);
    consumed += session_->handleEvent(down, client_) ? 1 : 0;
    session_->handleEvent(KeyUp(down), client_);
  }
  return consumed;
}

// A miss records a non-fatal failure and returns a default entry, so the calling test runs on.
rime::RimeOptionEntry RimeSessionTest::entry(const std::string& option, bool value) {
  for (const auto& candidate : session_->optionChoices()) {
    if (candidate.option == option && candidate.value == value)
      return candidate;
  }
  ADD_FAILURE() << "no entry " << option;
  return {};
}

}  // namespace tolvane::frontend::testing
