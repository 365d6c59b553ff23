#pragma once

// Test support for the sentence session: a small scripted back end behind a real SentenceHost,
// a gate that holds the worker inside a key so that later keys queue up behind it, and a
// fixture that pumps the real main loop until a condition holds.

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frontend/sentence_session/sentence_session.h"
#include "sentence_host/sentence_backend.h"
#include "tests/frontend/session/session_fixture.h"

namespace tolvane::frontend::testing {

// Holds the worker inside Apply while closed. A commit key held there gives up when the host
// asks to cancel the commit.
class WorkerGate {
 public:
  void close();
  void open();
  // Blocks while closed; false when `cancelled` turned true first.
  bool pass(const std::function<bool()>& cancelled);
  // How many keys (observe-only ones included) the back end has applied so far.
  std::size_t applied() const;
  void countApplied();
  bool waiting() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
  bool waiting_ = false;
  std::size_t applied_ = 0;
};

// Letters compose a raw code shown as marked text; Space, a selection or a punctuation key
// commits "[raw]" (punctuation adds its full-width mark), Return and a literal key commit the
// raw code itself, English text is committed as it is, Backspace deletes a letter or, with
// nothing composed, the text element before the caret.
class ScriptedBackend : public sentence_host::SentenceBackend {
 public:
  explicit ScriptedBackend(std::shared_ptr<WorkerGate> gate) : gate_(std::move(gate)) {}

  sentence_host::SentenceUpdate Apply(const sentence_host::SentenceKey& key) override;
  std::u16string Raw() const override { return raw_; }
  sentence_host::SentenceUpdate Restore(std::u16string_view raw) override;
  void SetRefreshNotification(std::function<void()>) override {}
  std::optional<sentence_host::SentenceUpdate> PollRefresh() override { return std::nullopt; }
  void FinishRefresh(bool) override {}
  bool IsCommitKey(const sentence_host::SentenceKey& key) const override;
  void SetCommitCancellation(std::function<bool()> cancelled) override {
    cancelled_ = std::move(cancelled);
  }

 private:
  sentence_host::SentenceUpdate Composing() const;
  sentence_host::SentenceUpdate Commit(std::u16string text);

  std::shared_ptr<WorkerGate> gate_;
  std::function<bool()> cancelled_;
  std::u16string raw_;
};

// The fake document, whose marked range can also be made to fail once.
class SentenceDocument : public FakeTextClient {
 public:
  platform::TextRange markedRange() const override;
  void failNextMarkedRange() { rangeFailures_ = 1; }

 private:
  mutable int rangeFailures_ = 0;
};

class SentenceSessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An active session of `client` with the default input options, or `options`.
  std::shared_ptr<TolvaneSentenceSession> makeSession(platform::TextClient& client);
  std::shared_ptr<TolvaneSentenceSession> makeSession(platform::TextClient& client,
                                                      const InputOptions& options);
  // Types `text` (letters, Space, the punctuation of a US keyboard); true when every key was
  // consumed.
  bool type(std::u16string_view text);
  bool key(const platform::KeyEvent& event) { return session_->handleEvent(event, client_); }
  // Runs the main loop until `condition` holds (false after five seconds).
  static bool pumpUntil(const std::function<bool()>& condition);
  // Runs the main loop until the session (the fixture's own by default) has nothing outstanding.
  bool settle() { return settle(*session_); }
  static bool settle(TolvaneSentenceSession& session);

  std::shared_ptr<WorkerGate> gate_ = std::make_shared<WorkerGate>();
  bool failFactory_ = false;
  SentenceDocument client_;
  std::shared_ptr<TolvaneSentenceSession> session_;
  std::vector<std::string> notices_;
};

}  // namespace tolvane::frontend::testing
