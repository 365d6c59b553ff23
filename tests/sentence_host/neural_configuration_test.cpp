/*
 * Checks the process-wide neural configuration: its status text, its change notices, and the
 * scorer and policy functions it hands out. Loading finishes in the background and notices arrive
 * through the main queue, so tests run the main loop until a condition holds, or drain the queue
 * before they count. Because the configuration is global, each teardown invalidates it, and the
 * next test relies on starting unprepared.
 */
#include "sentence_host/neural/neural_configuration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "load_gate_fixture.h"
#include "platform/dispatch.h"
#include "platform/main_loop.h"
#include "platform/notification_center.h"
#include "tests/support/error_of.h"
#include "tiny_qwen_fixture.h"

namespace tolvane::sentence_host {
namespace {

using namespace std::chrono_literals;
using sentence_host::testing::ReferenceScore;
using sentence_host::testing::TempFolder;

constexpr double kTolerance = 1e-4;

using test_support::ErrorOf;

class NeuralConfigurationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    model_ = folder_->path() / "tiny-qwen3.gguf";
    sentence_host::testing::WriteTinyQwen(model_);
    other_ = folder_->path() / "other-qwen3.gguf";
    sentence_host::testing::WriteTinyQwen(other_, {.seed = 11});
    corrupt_ = folder_->path() / "corrupt.gguf";
    std::FILE* file = std::fopen(corrupt_.c_str(), "wb");
    std::fputs("no model here", file);
    std::fclose(file);
  }
  static void TearDownTestSuite() { delete folder_; }

  void SetUp() override {
    // gtest builds a new fixture for each test, so `notices_` starts at 0 every time.
    observer_ = platform::NotificationCenter::Default().AddObserver(
        TLNeuralStatusChangedNotification, nullptr,
        [this](const platform::Notification&) { ++notices_; });
  }
  void TearDown() override {
    // Blocks queued by the test or by the invalidation run here, while this fixture still exists,
    // and not during the next test.
    TLInvalidateNeuralModel();
    Drain();
  }

  // Runs every block queued on the main queue so far.
  void Drain() {
    bool reached = false;
    // The main queue runs in order, so once this block has run, those queued before it have too.
    platform::AsyncMain([&] { reached = true; });
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return reached; }, 30s));
  }
  bool RunUntil(const std::function<bool()>& condition) {
    return platform::RunMainLoopUntil(condition, 30s);
  }

  static inline TempFolder* folder_ = nullptr;
  static inline std::filesystem::path model_;
  static inline std::filesystem::path other_;
  static inline std::filesystem::path corrupt_;
  platform::ObserverToken observer_;
  int notices_ = 0;
};

TEST_F(NeuralConfigurationTest, WithoutConfigurationNothingIsHandedOut) {
  EXPECT_EQ(TLNeuralStatus(), "神经重排：未准备");
  // The functions themselves are empty here, so a caller must test them before calling.
  EXPECT_FALSE(TLNeuralScorer());
  const NeuralPolicy policy = TLNeuralPolicy();
  EXPECT_FALSE(policy.generation);
  EXPECT_FALSE(policy.subscribe);
  EXPECT_FALSE(policy.loading);
}

TEST_F(NeuralConfigurationTest, SwitchedOffConfigurationIsAnnouncedEveryTimeWithItsReason) {
  TLConfigureNeural(model_, false, "整句模式未启用");
  Drain();
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(TLNeuralStatus(), "神经重排：整句模式未启用");
  const NeuralPolicy policy = TLNeuralPolicy();
  EXPECT_EQ(policy.generation(), (std::pair<uint64_t, bool>{0, false}));
  EXPECT_FALSE(policy.loading());

  // A second switch-off changes only the reason, yet it is announced again, while the generation
  // stays at 0. Without a reason the status falls back to 已关闭.
  TLConfigureNeural(model_, false, std::nullopt);
  Drain();
  EXPECT_EQ(notices_, 2);
  EXPECT_EQ(TLNeuralStatus(), "神经重排：已关闭");
  EXPECT_EQ(policy.generation(), (std::pair<uint64_t, bool>{0, false}));
  // Once configured, a scorer is handed out even when switched off; it refuses at the call.
  EXPECT_EQ(ErrorOf([] { TLNeuralScorer()({{u"ab"}}, {}); }),
            "Q8 model not ready; retain fivegram candidates");
}

TEST_F(NeuralConfigurationTest, SwitchingOnAnnouncesLoadingAndReadyAndScoresUtf8Texts) {
  const NeuralPolicy policy = TLNeuralPolicy();  // before configuration: empty for good
  TLConfigureNeural(model_, true, std::nullopt);
  ASSERT_TRUE(RunUntil([&] { return TLNeuralStatus() == "神经重排：CPU 已就绪"; }));
  // Waited for separately, as the status text alone does not show that the last notice has been
  // delivered.
  ASSERT_TRUE(RunUntil([&] { return notices_ == 3; }));  // loading, configured, ready
  EXPECT_FALSE(policy.generation);

  const NeuralPolicy live = TLNeuralPolicy();
  EXPECT_EQ(live.generation(), (std::pair<uint64_t, bool>{2, true}));
  EXPECT_FALSE(live.loading());
  const NeuralScorerFunction scorer = TLNeuralScorer();
  const std::vector<double> scores = scorer({{u"ab", u"你好", u"ab"}}, {});
  ASSERT_EQ(scores.size(), 3u);
  EXPECT_NEAR(scores[0], ReferenceScore(model_, "ab"), kTolerance);
  EXPECT_NEAR(scores[1], ReferenceScore(model_, "你好"), kTolerance);
  // Exact equality, with no tolerance: the same text twice in one request must give the same
  // score.
  EXPECT_EQ(scores[0], scores[2]);
  // Six texts are one over the limit of five.
  EXPECT_EQ(ErrorOf([&] { scorer({std::vector<std::u16string>(6, u"a")}, {}); }),
            "Mac Qwen requires 1..5 candidates");

  testing::CallCounter followed;
  const NeuralSubscription token = live.subscribe(followed.Callback());
  // `live` was fetched before this switch, yet its `generation` must report it, so holders need
  // not fetch the policy again.
  TLConfigureNeural(model_, false, "已在设置中关闭");
  EXPECT_TRUE(followed.WaitFor(2));  // the switch and the loader's pass
  EXPECT_EQ(TLNeuralStatus(), "神经重排：已在设置中关闭");
  EXPECT_FALSE(live.generation().second);
}

TEST_F(NeuralConfigurationTest, AnotherModelFileIsIgnoredUntilInvalidation) {
  TLConfigureNeural(model_, false, "第一");
  // Differs from the first call in path, switch and reason, but leaves neither a notice nor a new
  // status: the first path holds until invalidation.
  TLConfigureNeural(other_, true, "第二");
  Drain();
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(TLNeuralStatus(), "神经重排：第一");

  const NeuralScorerFunction old = TLNeuralScorer();
  TLInvalidateNeuralModel();
  Drain();
  EXPECT_EQ(notices_, 1);  // the switch-off of an invalidation is not announced
  EXPECT_EQ(TLNeuralStatus(), "神经重排：未准备");
  EXPECT_FALSE(TLNeuralScorer());

  // After the invalidation another path is accepted. Its load fails, and the loader's message is
  // appended to the status.
  TLConfigureNeural(corrupt_, true, std::nullopt);
  ASSERT_TRUE(RunUntil([&] {
    return TLNeuralStatus() == "神经重排：模型加载失败，使用五阶 · cannot load Qwen model";
  }));
  // `old` was handed out before the invalidation and must keep refusing.
  EXPECT_EQ(ErrorOf([&] { old({{u"ab"}}, {}); }), "Q8 model not ready; retain fivegram candidates");
}

TEST_F(NeuralConfigurationTest, InvalidationSwitchesOffTheInstanceOpenSessionsHold) {
  TLConfigureNeural(model_, true, std::nullopt);
  ASSERT_TRUE(RunUntil([&] { return TLNeuralStatus() == "神经重排：CPU 已就绪"; }));
  const NeuralScorerFunction scorer = TLNeuralScorer();
  const NeuralPolicy policy = TLNeuralPolicy();
  testing::CallCounter followed;
  const NeuralSubscription token = policy.subscribe(followed.Callback());
  // Scorer and policy were taken while the model was ready. The copies remain callable afterwards,
  // so they have to report the switch-off themselves.
  TLInvalidateNeuralModel();
  EXPECT_TRUE(followed.WaitFor(2));  // the switch and the loader's pass
  EXPECT_FALSE(policy.generation().second);
  EXPECT_EQ(ErrorOf([&] { scorer({{u"ab"}}, {}); }),
            "Q8 model not ready; retain fivegram candidates");
}

TEST_F(NeuralConfigurationTest, ConfigurationOffTheMainThreadIsRefused) {
  std::string failure;
  // `ErrorOf` catches the exception inside the thread, since one that left the thread function
  // would end the process.
  std::thread other([&] { failure = ErrorOf([] { TLConfigureNeural(model_, true, {}); }); });
  other.join();
  EXPECT_EQ(failure, "Neural configuration belongs to main thread");
  // The refused call must leave the configuration as it was.
  EXPECT_EQ(TLNeuralStatus(), "神经重排：未准备");
}

}  // namespace
}  // namespace tolvane::sentence_host
