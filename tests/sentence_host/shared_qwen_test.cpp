/*
 * Tests the Qwen scorer on its own, then the shared instance that loads and unloads it in the
 * background. Scorer results are compared with a reference score, and errors with their exact
 * text. The shared tests switch the instance on or off, wait on a CallCounter for the subscriber
 * calls, and only then read the status. Where a load must be caught midway, a LoadGate holds it
 * until the test opens it. Objects that a loader or callback uses are declared before the
 * instance, so that they are destroyed after it.
 */
#include "sentence_host/neural/shared_qwen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "load_gate_fixture.h"
#include "sentence_host/neural/qwen_scorer.h"
#include "tiny_qwen_fixture.h"

namespace tolvane::sentence_host {
namespace {

using namespace std::chrono_literals;
using sentence_host::testing::ReferenceScore;
using sentence_host::testing::TempFolder;
using testing::CallCounter;
using testing::LoadGate;

constexpr double kTolerance = 1e-4;
// Compared in full, after Failure has put its "runtime: " prefix in front, so a change of wording
// in the scorer or the shared instance fails these tests.
const std::string kCanceled = "Mac Qwen request canceled or deadline exceeded";
const std::string kNotReady = "Q8 model not ready; retain fivegram candidates";

// Far enough ahead that a test using it should not run into the deadline.
std::chrono::steady_clock::time_point Later() {
  return std::chrono::steady_clock::now() + 10s;
}

// The message of what `call` throws, prefixed by its kind; "" when it does not throw.
std::string Failure(const std::function<void()>& call) {
  // The two types are unrelated, since invalid_argument derives from logic_error, so the handler
  // order is free. An exception of another kind passes through and fails the test.
  try {
    call();
  } catch (const std::invalid_argument& e) {
    return std::string("invalid: ") + e.what();
  } catch (const std::runtime_error& e) {
    return std::string("runtime: ") + e.what();
  }
  return "";
}

class QwenTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests share both model files and must not
  // change them.
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    model_ = folder_->path() / "tiny-qwen3.gguf";
    sentence_host::testing::WriteTinyQwen(model_);
    corrupt_ = folder_->path() / "corrupt.gguf";
    // Starts with the GGUF magic but has no valid header after it, so loading has to fail on the
    // contents rather than on a missing file.
    std::FILE* file = std::fopen(corrupt_.c_str(), "wb");
    std::fputs("GGUF but nothing more", file);
    std::fclose(file);
  }
  static void TearDownTestSuite() { delete folder_; }

  static inline TempFolder* folder_ = nullptr;
  static inline std::filesystem::path model_;
  static inline std::filesystem::path corrupt_;
};

TEST_F(QwenTest, ScorerGivesOneScorePerTextInOrder) {
  MacQwenScorer scorer(model_);
  // "ab" appears twice to show that a duplicate still gets its own score: four texts, four scores.
  const std::vector<std::string> texts = {"hello", "ab", "zz top", "ab"};
  const std::vector<double> scores = scorer.Score(texts, {}, Later());
  ASSERT_EQ(scores.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_NEAR(scores[i], ReferenceScore(model_, texts[i]), kTolerance) << texts[i];
}

TEST_F(QwenTest, ScorerRefusesWhatItCannotScore) {
  MacQwenScorer scorer(model_);
  std::stop_source stopped;
  stopped.request_stop();
  // The clock has reached this point by the time Score runs, so the deadline counts as passed
  // without any sleep.
  const auto past = std::chrono::steady_clock::now();
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    std::stop_token stop;
    std::chrono::steady_clock::time_point deadline;
    std::string failure;
  };
  // One scorer runs through the cases in order, so the last one, five texts at the upper limit,
  // also shows that the refusals left it usable. The NUL case needs the explicit length 3, because
  // a plain literal would end at "a" and be valid.
  const std::vector<Case> cases = {
      {"no text", {}, {}, Later(), "invalid: Mac Qwen requires 1..5 candidates"},
      {"six texts",
       std::vector<std::string>(6, "a"),
       {},
       Later(),
       "invalid: Mac Qwen requires 1..5 candidates"},
      {"empty text", {"a", ""}, {}, Later(), "invalid: Invalid Qwen candidate text"},
      {"NUL byte", {std::string("a\0b", 3)}, {}, Later(), "invalid: Invalid Qwen candidate text"},
      {"stopped", {"a"}, stopped.get_token(), Later(), "runtime: " + kCanceled},
      {"deadline passed", {"a"}, {}, past, "runtime: " + kCanceled},
      {"too long for the context",
       {std::string(600, 'x')},
       {},
       Later(),
       "runtime: candidate exceeds the Qwen context size"},
      {"five texts", std::vector<std::string>(5, "a"), {}, Later(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Failure([&] { scorer.Score(c.texts, c.stop, c.deadline); }), c.failure) << c.name;
  }
}

// Whenever the deadline falls, the call either returns every score or the cancel error, never
// the library's own abort text, and the model stays usable.
TEST_F(QwenTest, DeadlineDuringScoringGivesTheCancelError) {
  MacQwenScorer scorer(model_);
  const std::vector<std::string> texts(5, std::string(90, 'q'));
  int canceled = 0;
  // Tries 120 deadlines, from 0 to 2975 microseconds in steps of 25, so that they fall at
  // different points of the work.
  for (int micros = 0; micros < 3000; micros += 25) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
    const std::string failure = Failure([&] { scorer.Score(texts, {}, deadline); });
    if (!failure.empty()) {
      ASSERT_EQ(failure, "runtime: " + kCanceled) << micros;
      ++canceled;
    }
  }
  // The 0 microsecond round has already expired when scoring starts, so at least one cancel is
  // certain even on a fast machine.
  EXPECT_GT(canceled, 0);
  EXPECT_NEAR(scorer.Score({"ab"}, {}, Later())[0], ReferenceScore(model_, "ab"), kTolerance);
}

TEST_F(QwenTest, StopFromAnotherThreadCancelsACallInFlight) {
  MacQwenScorer scorer(model_);
  const std::vector<std::string> texts(5, std::string(90, 'q'));
  // The stop may land before, during or after the call, so either outcome is accepted and the race
  // is repeated.
  for (int round = 0; round < 20; ++round) {
    std::stop_source stop;
    std::thread stopper([&] { stop.request_stop(); });
    const std::string failure = Failure([&] { scorer.Score(texts, stop.get_token(), Later()); });
    // The thread refers to the stop source of this round, so it must end before the round does.
    stopper.join();
    EXPECT_TRUE(failure.empty() || failure == "runtime: " + kCanceled) << failure;
  }
}

TEST_F(QwenTest, UnloadableModelThrowsTheLoadError) {
  EXPECT_EQ(Failure([&] { MacQwenScorer scorer(corrupt_); }), "runtime: cannot load Qwen model");
}

TEST_F(QwenTest, SwitchingOnLoadsAndSwitchingOffUnloadsWithANewGenerationEachTime) {
  CallCounter calls;  // outlives the instance, whose loader may still be calling it
  MacSharedQwen shared(model_);
  const NeuralSubscription subscription = shared.Subscribe(calls.Callback());
  EXPECT_EQ(shared.GetStatus().code, MacSharedQwen::kOff);
  EXPECT_EQ(shared.GetStatus().generation, 0u);
  EXPECT_EQ(Failure([&] { shared.Score({"ab"}, {}); }), "runtime: " + kNotReady);

  shared.SetEnabled(true);
  // The first call comes from the switch, with generation 1, and the second from the finished
  // load, with generation 2.
  ASSERT_TRUE(calls.WaitFor(2));
  MacSharedQwen::Status status = shared.GetStatus();
  EXPECT_EQ(status.code, MacSharedQwen::kReady);
  EXPECT_EQ(status.generation, 2u);
  EXPECT_EQ(status.error, "");
  shared.SetEnabled(true);  // already on
  EXPECT_EQ(shared.GetStatus().generation, 2u);
  EXPECT_NEAR(shared.Score({"ab"}, {})[0], ReferenceScore(model_, "ab"), kTolerance);

  shared.SetEnabled(false);
  // Read without waiting: the status is off as soon as SetEnabled returns, and scores are refused
  // from then on, before the background pass has reported.
  EXPECT_EQ(shared.GetStatus().code, MacSharedQwen::kOff);
  EXPECT_EQ(Failure([&] { shared.Score({"ab"}, {}); }), "runtime: " + kNotReady);
  ASSERT_TRUE(calls.WaitFor(4));
  status = shared.GetStatus();
  EXPECT_EQ(status.code, MacSharedQwen::kOff);
  EXPECT_EQ(status.generation, 4u);
  // Two calls for switching on and two for switching off; the repeated SetEnabled(true) added
  // none.
  EXPECT_EQ(calls.Count(), 4);
}

TEST_F(QwenTest, FailedLoadReportsItsErrorAndRefusesScores) {
  CallCounter calls;
  MacSharedQwen shared(corrupt_);
  const NeuralSubscription subscription = shared.Subscribe(calls.Callback());
  shared.SetEnabled(true);
  ASSERT_TRUE(calls.WaitFor(2));
  const MacSharedQwen::Status status = shared.GetStatus();
  EXPECT_EQ(status.code, MacSharedQwen::kFailed);
  // The status carries the bare message, without the prefix that Failure adds.
  EXPECT_EQ(status.error, "cannot load Qwen model");
  EXPECT_EQ(status.generation, 2u);
  EXPECT_EQ(Failure([&] { shared.Score({"ab"}, {}); }), "runtime: " + kNotReady);
}

TEST_F(QwenTest, SwitchDuringASlowLoadDropsTheLoad) {
  LoadGate gate;
  CallCounter calls;
  MacSharedQwen shared(model_, gate.Loader(model_));
  const NeuralSubscription subscription = shared.Subscribe(calls.Callback());
  shared.SetEnabled(true);
  // Once the loader has entered, it stays at the gate, so the loading status below can be read
  // without a race.
  ASSERT_TRUE(gate.WaitEntered());
  EXPECT_EQ(shared.GetStatus().code, MacSharedQwen::kLoading);
  EXPECT_EQ(shared.GetStatus().generation, 1u);
  EXPECT_EQ(Failure([&] { shared.Score({"ab"}, {}); }), "runtime: " + kNotReady);
  shared.SetEnabled(false);
  EXPECT_EQ(shared.GetStatus().code, MacSharedQwen::kOff);
  EXPECT_EQ(calls.Count(), 2);
  gate.Open();
  // Two more calls follow the two switches, but only one more generation, 3: a dropped load still
  // calls the subscribers without changing the status.
  ASSERT_TRUE(calls.WaitFor(4));
  const MacSharedQwen::Status status = shared.GetStatus();
  EXPECT_EQ(status.code, MacSharedQwen::kOff);
  EXPECT_EQ(status.error, "");
  EXPECT_EQ(status.generation, 3u);
  EXPECT_EQ(Failure([&] { shared.Score({"ab"}, {}); }), "runtime: " + kNotReady);
}

TEST_F(QwenTest, DestructionWaitsForALoadAndDropsItsResult) {
  LoadGate gate;
  CallCounter calls;
  // Held by pointer so that the test can destroy it at a chosen moment. The subscription then
  // outlives the instance, and its release must cope with that.
  auto shared = std::make_unique<MacSharedQwen>(model_, gate.Loader(model_));
  const NeuralSubscription subscription = shared->Subscribe(calls.Callback());
  shared->SetEnabled(true);
  ASSERT_TRUE(gate.WaitEntered());
  std::thread opener([&] { gate.Open(); });  // ends the load before or while it is waited for
  shared = nullptr;
  opener.join();
  EXPECT_TRUE(gate.WaitLoaderDestroyed());
  EXPECT_EQ(calls.Count(), 2);  // the switch, then the dropped pass; no status change after it
}

// The last release on the main thread never waits there for a running load.
TEST_F(QwenTest, LastReleaseOnTheMainThreadHandsTheDestructionToAnotherThread) {
  LoadGate gate;
  std::shared_ptr<MacSharedQwen> shared = MakeSharedQwen(model_, gate.Loader(model_));
  shared->SetEnabled(true);
  ASSERT_TRUE(gate.WaitEntered());
  shared = nullptr;  // would wait for the gate, which opens only afterwards
  // Reached only if the release above returned at once; had it waited for the load, the test would
  // hang.
  gate.Open();
  ASSERT_TRUE(gate.WaitLoaderDestroyed());
  // The thread id is read after the wait, once the destruction has recorded it.
  EXPECT_NE(gate.LoaderDestroyedOn(), std::this_thread::get_id());
}

TEST_F(QwenTest, DroppedSubscriptionIsNotCalledAgain) {
  CallCounter kept;
  CallCounter dropped;
  // A failing load is enough here, since it also makes two calls per switch-on.
  MacSharedQwen shared(corrupt_);
  const NeuralSubscription keep = shared.Subscribe(kept.Callback());
  NeuralSubscription drop = shared.Subscribe(dropped.Callback());
  shared.SetEnabled(true);
  // Each subscriber is called in turn, so wait for both before dropping one.
  ASSERT_TRUE(kept.WaitFor(2));
  ASSERT_TRUE(dropped.WaitFor(2));
  drop.reset();
  shared.SetEnabled(false);
  // The kept counter shows that the calls for switching off went out, which gives the unchanged
  // count of the dropped one its meaning.
  ASSERT_TRUE(kept.WaitFor(4));
  EXPECT_EQ(dropped.Count(), 2);
}

}  // namespace
}  // namespace tolvane::sentence_host
