/*
 * Drives the C scoring functions against small model files written into temporary folders. The
 * suite fixture loads one model into a static handle that its tests share, so a test that left
 * this handle unusable would break the ones after it. Scores are compared with `ReferenceScore`,
 * which reads the same model file, while failures are judged by the status, the calling thread's
 * error text and an output buffer that must keep its old contents. The tests outside the fixture
 * create and destroy their own handles.
 */
#include "sentence_host/neural/lm_scoring.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tiny_qwen_fixture.h"

namespace tolvane::sentence_host {
namespace {

using testing::ReferenceScore;
using testing::TempFolder;
using testing::WriteTinyQwen;

constexpr double kTolerance = 1e-4;
// Prefilled into output buffers so that a failed call can be shown to have written nothing. Real
// scores are below zero, so none can equal it.
constexpr double kUntouched = 12345.0;

// One model for the whole suite: writing and loading it is the slow part.
class LmScoringTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    model_ = folder_->path() / "tiny-qwen3.gguf";
    WriteTinyQwen(model_);
    ASSERT_EQ(nrs_create_from_file(model_.c_str(), &handle_), 0) << nrs_last_error();
  }
  static void TearDownTestSuite() {
    // The handle goes first, so whatever it still holds of the model file is released before the
    // folder is deleted.
    nrs_destroy(handle_);
    handle_ = nullptr;
    delete folder_;
  }

  // Scores one batch on the shared handle and turns a nonzero status into an exception carrying
  // the thread's error text, so callers handle only scores or a throw.
  static std::vector<double> Score(const std::vector<std::string>& texts) {
    std::vector<const char*> pointers;
    // The reference matters: the pointers must lead into the caller's strings, as those of a loop
    // copy would dangle after each pass.
    for (const auto& text : texts)
      pointers.push_back(text.c_str());
    std::vector<double> scores(texts.size(), kUntouched);
    const int32_t status =
        nrs_score(handle_, pointers.data(), static_cast<int32_t>(pointers.size()), scores.data());
    if (status != 0)
      throw std::runtime_error(nrs_last_error());
    return scores;
  }

  static inline TempFolder* folder_ = nullptr;
  static inline std::filesystem::path model_;
  static inline void* handle_ = nullptr;
};

TEST_F(LmScoringTest, BatchScoresEqualSingleScoresAndAnIndependentLogSoftmax) {
  // Covers a single text, the full five, equal texts, texts of unequal length with nothing in
  // common, and texts that begin with one another. In the second batch, four texts share the start
  // 今天天气 with the first and then part.
  const std::vector<std::vector<std::string>> batches = {
      {"今天天气很好"},
      {"今天天气很好", "今天天气很差", "今天天气不错", "今天天气好", "今天天气很好吗"},
      {"ab", "ab"},
      {"x", "hello world"},
      {"a", "b", "c"},
      {"重复重复", "重复", "重复重复重复"},
  };
  for (const auto& batch : batches) {
    SCOPED_TRACE(batch.front() + " ... (" + std::to_string(batch.size()) + ")");
    const std::vector<double> together = Score(batch);
    for (size_t i = 0; i < batch.size(); ++i) {
      SCOPED_TRACE(batch[i]);
      // The single score is the link between the two checks: if only the first fails, batching
      // changed the result; if only the second fails, the scoring itself is off.
      const double alone = Score({batch[i]}).front();
      EXPECT_NEAR(together[i], alone, kTolerance);
      EXPECT_NEAR(alone, ReferenceScore(model_, batch[i]), kTolerance);
    }
  }
}

TEST_F(LmScoringTest, DifferentTextsScoreDifferently) {
  // The third text is the beginning of the first, so a score that ignored the remaining characters
  // would show up as equal.
  const std::vector<double> scores = Score({"今天天气很好", "今天天气很差", "今天"});
  EXPECT_NE(scores[0], scores[1]);
  EXPECT_NE(scores[0], scores[2]);
  for (double score : scores)
    EXPECT_LT(score, 0.0);
}

TEST_F(LmScoringTest, CandidateLengthIsBoundedByTheContext) {
  // Each 'a' takes one token, and the two places held back leave room for the BOS and EOS tokens
  // that scoring requires. This is the exact limit: one more letter must be refused.
  const std::string longest(kMaxCandidateTokens - 2, 'a');
  // This sum runs over far more tokens than the others, so rounding differences add up and the
  // tolerance is ten times wider.
  EXPECT_NEAR(Score({longest}).front(), ReferenceScore(model_, longest), 1e-3);
  try {
    Score({longest + "a"});
    ADD_FAILURE() << "an over-long candidate was scored";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "candidate exceeds the Qwen context size");
  }
}

// One bad request. The null flags replace a single argument at the call, and `count` is kept apart
// from `texts.size()` so that the two can disagree, as in "no candidate" with one text and a count
// of 0.
struct ScoreErrorCase {
  const char* name;
  bool null_handle;
  std::vector<const char*> texts;
  int32_t count;
  bool null_texts;
  bool null_scores;
  const char* message;
};

TEST_F(LmScoringTest, BadScoringRequestsFailWithTheirMessageAndLeaveScoresUntouched) {
  // Three texts of 200 bytes, 600 together, each from its own letter so that they share no
  // beginning. The message expected is the one for the batch, so each text alone has to stay
  // within the candidate limit.
  static const std::string kWide(200, 'q');
  static const std::string kWide2(200, 'r');
  static const std::string kWide3(200, 's');
  const std::vector<ScoreErrorCase> cases = {
      {"null handle", true, {"甲"}, 1, false, false, "Qwen scorer arguments are required"},
      {"null texts", false, {"甲"}, 1, true, false, "Qwen scorer arguments are required"},
      {"null scores", false, {"甲"}, 1, false, true, "Qwen scorer arguments are required"},
      {"no candidate", false, {"甲"}, 0, false, false, "candidate count must be between 1 and 5"},
      {"six candidates",
       false,
       {"a", "b", "c", "d", "e", "f"},
       6,
       false,
       false,
       "candidate count must be between 1 and 5"},
      {"null text", false, {"甲", nullptr}, 2, false, false, "candidate text is required"},
      {"empty text", false, {"甲", ""}, 2, false, false, "candidate text must not be empty"},
      {"batch too large",
       false,
       {kWide.c_str(), kWide2.c_str(), kWide3.c_str()},
       3,
       false,
       false,
       "candidate batch exceeds the Qwen batch size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Six slots match the largest count passed, so a wrong write lands inside the buffer and is
    // seen.
    std::vector<double> scores(6, kUntouched);
    const int32_t status =
        nrs_score(c.null_handle ? nullptr : handle_, c.null_texts ? nullptr : c.texts.data(),
                  c.count, c.null_scores ? nullptr : scores.data());
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(nrs_last_error(), c.message);
    EXPECT_EQ(scores, std::vector<double>(6, kUntouched));
  }
  // A successful call must clear the text left by the failures above.
  Score({"甲"});
  EXPECT_STREQ(nrs_last_error(), "");
}

TEST_F(LmScoringTest, ErrorTextBelongsToTheCallingThread) {
  EXPECT_EQ(nrs_score(nullptr, nullptr, 1, nullptr), 1);
  std::string other_thread_text = "unset";
  // The new thread has made no failing call, so it must see an empty text although this thread has
  // one. The join comes before the string is read.
  std::thread([&] { other_thread_text = nrs_last_error(); }).join();
  EXPECT_EQ(other_thread_text, "");
  EXPECT_STREQ(nrs_last_error(), "Qwen scorer arguments are required");
}

// Answers true from its stop-th poll on, or throws there; counts the polls it answered.
struct StopAfter {
  int stop;
  bool throws;
  // Atomic because the scoring threads poll as well as the calling one.
  std::atomic<int> polls{0};
  std::atomic<bool> fired{false};

  static bool Poll(void* data) {
    auto* self = static_cast<StopAfter*>(data);
    // `fetch_add` returns the old value, so adding 1 gives this poll's number: with `stop` 3,
    // polls 1 and 2 answer false and poll 3 fires.
    if (self->polls.fetch_add(1) + 1 < self->stop)
      return false;
    // Set before the throw, so the test sees that the probe fired in either mode.
    self->fired = true;
    if (self->throws)
      throw std::runtime_error("abort function failed");
    return true;
  }
};

TEST_F(LmScoringTest, StopAtAnyStepCancelsWithoutScoresAndLeavesTheHandleUsable) {
  const std::vector<std::string> texts = {"今天天气很好", "今天天气很差"};
  const std::vector<double> expected = Score(texts);
  const char* pointers[] = {texts[0].c_str(), texts[1].c_str()};
  // A stop number that is never reached lets the call finish while counting its polls, which fixes
  // the upper end of the stops tried below.
  StopAfter counter{std::numeric_limits<int>::max(), false};
  double ignored[2];
  ASSERT_EQ(nrs_score_cancellable(handle_, pointers, 2, ignored, &StopAfter::Poll, &counter), 0);
  const int polls = counter.polls;
  // Polls 1 to 4 come before the decode and 5 is the library's first during it; the last poll
  // follows the scoring threads, whose polls precede it; one more lets the call finish.
  for (bool throws : {false, true}) {
    for (int stop : {1, 3, 4, 5, 6, 9, polls - 1, polls, polls + 1}) {
      SCOPED_TRACE((throws ? "throw at poll " : "stop at poll ") + std::to_string(stop));
      StopAfter probe{stop, throws};
      std::vector<double> scores(2, kUntouched);
      const int32_t status =
          nrs_score_cancellable(handle_, pointers, 2, scores.data(), &StopAfter::Poll, &probe);
      // The last stop, `polls + 1`, lies beyond a full run, so that probe never fires and the call
      // must succeed. This relies on each run polling equally often.
      EXPECT_EQ(probe.fired, stop <= polls);
      if (probe.fired) {
        EXPECT_EQ(status, 1);
        // The same text is expected in both modes; the message of the thrown exception is not
        // passed on.
        EXPECT_STREQ(nrs_last_error(), "sentence request canceled");
        EXPECT_EQ(scores, std::vector<double>(2, kUntouched));
      } else {
        ASSERT_EQ(status, 0) << nrs_last_error();
        EXPECT_NEAR(scores[0], expected[0], kTolerance);
        EXPECT_NEAR(scores[1], expected[1], kTolerance);
      }
      // Scores again on the same handle after each attempt, since leftovers of an aborted decode
      // would shift these values.
      const std::vector<double> after = Score(texts);
      EXPECT_NEAR(after[0], expected[0], kTolerance);
    }
  }
}

TEST_F(LmScoringTest, SeparateHandlesScoreConcurrently) {
  const std::vector<std::string> texts = {"并行打分", "并行"};
  const std::vector<double> expected = Score(texts);
  void* second = nullptr;
  ASSERT_EQ(nrs_create_from_file(model_.c_str(), &second), 0) << nrs_last_error();
  // The two threads share only the texts, which they read; handle, pointer array and output vector
  // are separate for each.
  auto run = [&](void* handle, std::vector<double>& out) {
    const char* pointers[] = {texts[0].c_str(), texts[1].c_str()};
    for (int round = 0; round < 10; ++round) {
      if (nrs_score(handle, pointers, 2, out.data()) != 0)
        return;
    }
  };
  std::vector<double> first_scores(2, kUntouched);
  std::vector<double> second_scores(2, kUntouched);
  // `std::thread` copies its arguments, so `std::ref` is needed for the results to reach
  // `second_scores`. They are read only after the join, and the handle is destroyed after it too.
  std::thread other(run, second, std::ref(second_scores));
  run(handle_, first_scores);
  other.join();
  nrs_destroy(second);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_NEAR(first_scores[i], expected[i], kTolerance);
    EXPECT_NEAR(second_scores[i], expected[i], kTolerance);
  }
}

TEST(LmScoringExportTest, FunctionsAreExportedUnderTheirCNames) {
  const std::pair<const char*, void*> functions[] = {
      {"nrs_create_from_file", reinterpret_cast<void*>(&nrs_create_from_file)},
      {"nrs_score_cancellable", reinterpret_cast<void*>(&nrs_score_cancellable)},
      {"nrs_score", reinterpret_cast<void*>(&nrs_score)},
      {"nrs_destroy", reinterpret_cast<void*>(&nrs_destroy)},
      {"nrs_last_error", reinterpret_cast<void*>(&nrs_last_error)},
  };
  for (const auto& [name, address] : functions) {
    // A name exported with C++ mangling would not be found, and `dlsym` would return null instead
    // of the function's address.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, name), address) << name;
  }
}

TEST(LmScoringCreateTest, UnusableModelFilesFailWithTheirMessage) {
  TempFolder folder;
  const auto valid = folder.path() / "valid.gguf";
  WriteTinyQwen(valid);
  const auto garbage = folder.path() / "garbage.gguf";
  std::ofstream(garbage) << "not a model at all";
  const auto truncated = folder.path() / "truncated.gguf";
  {
    std::ifstream in(valid, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Keeps the first half of a valid file, so it starts like a model and then breaks off.
    std::ofstream(truncated, std::ios::binary).write(bytes.data(), bytes.size() / 2);
  }
  const std::string missing = (folder.path() / "missing.gguf").string();

  struct Case {
    const char* name;
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"null path", nullptr, "Qwen model path is required"},
      {"empty path", "", "Qwen model path is required"},
      {"missing file", missing.c_str(), "cannot load Qwen model"},
      {"garbage file", garbage.c_str(), "cannot load Qwen model"},
      {"truncated model", truncated.c_str(), "cannot load Qwen model"},
      {"folder", folder.path().c_str(), "cannot load Qwen model"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int marker = 0;
    // Starts non-null so that the check below proves a failed creation writes null into it.
    void* handle = &marker;
    EXPECT_EQ(nrs_create_from_file(c.path, &handle), 1);
    EXPECT_STREQ(nrs_last_error(), c.message);
    EXPECT_EQ(handle, nullptr);
  }
  // A missing output pointer is reported with the same text as a missing path, even though the
  // file is valid.
  EXPECT_EQ(nrs_create_from_file(valid.c_str(), nullptr), 1);
  EXPECT_STREQ(nrs_last_error(), "Qwen model path is required");
  nrs_destroy(nullptr);
}

TEST(LmScoringCreateTest, ModelWithoutBosAndEosCannotScore) {
  TempFolder folder;
  const auto path = folder.path() / "no-specials.gguf";
  // Creation succeeds for this model; the lack of BOS and EOS is reported only when a score is
  // requested.
  WriteTinyQwen(path, {.seed = 3, .byte_vocabulary = false});
  void* handle = nullptr;
  ASSERT_EQ(nrs_create_from_file(path.c_str(), &handle), 0) << nrs_last_error();
  const char* texts[] = {"abc"};
  double score = kUntouched;
  EXPECT_EQ(nrs_score(handle, texts, 1, &score), 1);
  EXPECT_STREQ(nrs_last_error(), "model does not define BOS and EOS tokens");
  EXPECT_EQ(score, kUntouched);
  nrs_destroy(handle);
}

}  // namespace
}  // namespace tolvane::sentence_host
