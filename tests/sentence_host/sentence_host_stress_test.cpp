// Seeded random keys, deliveries, cancellations, model switches and host destructions against
// a back end that re-ranks on a thread of its own through the shared scorer. Run it under
// ThreadSanitizer; without it, it still checks the delivery protocol's invariants.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "load_gate_fixture.h"
#include "platform/main_loop.h"
#include "scripted_backend_fixture.h"
#include "sentence_host/neural/shared_qwen.h"
#include "sentence_host/sentence_host.h"
#include "tiny_qwen_fixture.h"

namespace tolvane::sentence_host {
namespace {

using namespace std::chrono_literals;

// Appends typed text, commits on Space (polling its cancellation), throws on "!", and after
// every key has its neural thread score the raw code and announce the result, re-ranked or
// not, as a refresh.
class RerankingBackend : public SentenceBackend {
 public:
  explicit RerankingBackend(std::shared_ptr<MacSharedQwen> shared)
      : shared_(std::move(shared)), worker_([this](std::stop_token stop) { Work(stop); }) {}
  ~RerankingBackend() override {
    worker_.request_stop();
    wake_.notify_all();
  }

  SentenceUpdate Apply(const SentenceKey& key) override {
    if (key.text == testing::kThrowText)
      throw std::runtime_error("scripted failure");
    SentenceUpdate update;
    if (key.observeOnly)
      return update;
    if (key.virtualKey == testing::kSpace) {
      for (int i = 0; i < 50 && !(cancelled_ && cancelled_()); ++i)
        std::this_thread::yield();
      update.commitText = raw_;
      raw_.clear();
    } else {
      raw_ += key.text;
    }
    update.raw = raw_;
    Request();
    return update;
  }
  std::u16string Raw() const override { return raw_; }
  SentenceUpdate Restore(std::u16string_view raw) override {
    raw_ = raw;
    SentenceUpdate update;
    update.raw = raw_;
    return update;
  }
  void SetRefreshNotification(std::function<void()> notification) override {
    std::lock_guard lock(mutex_);
    notification_ = std::move(notification);
  }
  std::optional<SentenceUpdate> PollRefresh() override {
    std::lock_guard lock(mutex_);
    if (!scored_ || scoredFor_ != raw_)
      return std::nullopt;
    scored_ = false;
    SentenceUpdate update;
    update.raw = raw_;
    update.candidates = {raw_};
    const uint64_t generation = generation_;
    update.stillCurrent = [this, generation] { return current_.load() == generation; };
    return update;
  }
  void FinishRefresh(bool) override {}
  bool IsCommitKey(const SentenceKey& key) const override {
    return key.virtualKey == testing::kSpace;
  }
  void SetCommitCancellation(std::function<bool()> cancelled) override {
    cancelled_ = std::move(cancelled);
  }

 private:
  void Request() {
    {
      std::lock_guard lock(mutex_);
      requested_ = raw_;
      ++generation_;
      current_ = generation_;
    }
    wake_.notify_all();
  }

  void Work(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      wake_.wait(lock, stop, [this] { return requested_.has_value(); });
      if (stop.stop_requested())
        return;
      const std::u16string raw = *std::exchange(requested_, std::nullopt);
      lock.unlock();
      try {
        if (!raw.empty())
          shared_->Score({std::string(raw.begin(), raw.end())}, stop);
      } catch (const std::exception&) {
        // Not ready or cancelled: the five-gram order stands, and is announced all the same.
      }
      const bool ok = !raw.empty() && !stop.stop_requested();
      lock.lock();
      if (ok) {
        scored_ = true;
        scoredFor_ = raw;
        if (notification_) {
          const std::function<void()> notify = notification_;
          lock.unlock();
          notify();
          lock.lock();
        }
      }
    }
  }

  std::shared_ptr<MacSharedQwen> shared_;
  std::u16string raw_;
  std::function<bool()> cancelled_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::optional<std::u16string> requested_;
  std::function<void()> notification_;
  bool scored_ = false;
  std::u16string scoredFor_;
  uint64_t generation_ = 0;
  std::atomic<uint64_t> current_{0};
  std::jthread worker_;  // last: stops before the members it reads
};

SentenceHost::Clock::time_point Now() {
  return SentenceHost::Clock::now();
}

// One seed's traffic against a host, replaced now and then, checking the delivery protocol at
// every step.
class RandomTraffic {
 public:
  RandomTraffic(uint32_t seed, std::shared_ptr<MacSharedQwen> shared)
      : random_(seed), shared_(std::move(shared)), host_(MakeHost()) {}

  void Step(int step) {
    // Bursts of traffic alternate with pauses in which re-ranked results can arrive.
    const bool busy = step % 100 < 70;
    if (Chance(3))
      shared_->SetEnabled(Chance(70));
    if (busy && Chance(2))
      ReplaceHost();
    if (busy && Chance(40))
      PushRandomKey();
    if (Chance(5))
      host_->CancelPendingCommit();
    if (Chance(5))
      host_->Activate(Chance(50));
    if (!busy)
      notifications_.WaitFor(notifications_.Count() + 1, 10ms);  // a re-ranked result, maybe
    host_->WaitForDelivery(Now() + 2ms);
    ASSERT_NO_FATAL_FAILURE(TakeUpdate());
    AnswerTaken(busy);
    bool lost = false;
    if (host_->ConsumeTermination(&lost)) {
      EXPECT_FALSE(host_->Push(SentenceKey{}));
      ReplaceHost();
    }
  }

  void EndHost() { host_ = nullptr; }
  int Delivered() const { return delivered_; }
  int Hosts() const { return hosts_; }
  int Refreshes() const { return refreshes_; }
  int Notifications() { return notifications_.Count(); }

 private:
  bool Chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; }

  std::unique_ptr<SentenceHost> MakeHost() {
    auto host = std::make_unique<SentenceHost>(
        [shared = shared_] { return std::make_unique<RerankingBackend>(shared); }, Now);
    host->SetNotification(notifications_.Callback());
    return host;
  }

  void ReplaceHost() {
    host_ = MakeHost();  // the old one is destroyed wherever its worker stands
    lastSequence_ = 0;
    taken_.reset();
    retried_ = 0;
    ++hosts_;
  }

  void PushRandomKey() {
    static const std::u16string kTexts[] = {u"a", u"b", u"c", testing::kThrowText};
    SentenceKey key;
    if (Chance(15))
      key.virtualKey = testing::kSpace;
    else
      key.text = kTexts[std::uniform_int_distribution<std::size_t>(0, 3)(random_)];
    key.observeOnly = Chance(10);
    bool quiet = false;
    host_->Push(std::move(key), &quiet);
  }

  void TakeUpdate() {
    std::optional<SentenceUpdate> update = host_->Take();
    if (!update)
      return;
    // Sequences only grow, except that a retried update comes again under its number.
    if (update->sequence != retried_) {
      ASSERT_GT(update->sequence, lastSequence_);
    }
    retried_ = 0;
    lastSequence_ = update->sequence;
    taken_ = update->sequence;
    refreshes_ += update->refresh ? 1 : 0;
  }

  void AnswerTaken(bool busy) {
    if (!taken_)
      return;
    if (busy && Chance(8)) {
      if (host_->RetryDelivery(*taken_))
        retried_ = *taken_;
    } else if (host_->CanDeliver(*taken_) && host_->Acknowledge(*taken_, !busy || !Chance(3))) {
      ++delivered_;
    }
    taken_.reset();
  }

  std::mt19937 random_;
  std::shared_ptr<MacSharedQwen> shared_;
  testing::CallCounter notifications_;
  std::unique_ptr<SentenceHost> host_;
  uint64_t lastSequence_ = 0;
  std::optional<uint64_t> taken_;
  uint64_t retried_ = 0;  // 0: none
  int hosts_ = 1;
  int delivered_ = 0;
  int refreshes_ = 0;
};

TEST(SentenceHostStressTest, RandomTrafficKeepsTheDeliveryProtocol) {
  testing::HangGuard guard(std::chrono::seconds(240));
  sentence_host::testing::TempFolder folder;
  const std::filesystem::path model = folder.path() / "tiny-qwen3.gguf";
  sentence_host::testing::WriteTinyQwen(model);
  std::shared_ptr<MacSharedQwen> shared = MakeSharedQwen(model);
  int refreshes = 0;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    RandomTraffic traffic(seed, shared);
    for (int step = 0; step < 500; ++step) {
      ASSERT_NO_FATAL_FAILURE(traffic.Step(step));
    }
    traffic.EndHost();
    EXPECT_GT(traffic.Delivered(), 0);
    EXPECT_GT(traffic.Notifications(), 0);
    EXPECT_GT(traffic.Hosts(), 1);
    refreshes += traffic.Refreshes();
  }
  EXPECT_GT(refreshes, 0);
  shared->SetEnabled(false);
}

}  // namespace
}  // namespace tolvane::sentence_host
