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

TEST(SentenceHostStressTest, RandomTrafficKeepsTheDeliveryProtocol) {
  testing::HangGuard guard(std::chrono::seconds(240));
  sentence_host::testing::TempFolder folder;
  const std::filesystem::path model = folder.path() / "tiny-qwen3.gguf";
  sentence_host::testing::WriteTinyQwen(model);
  std::shared_ptr<MacSharedQwen> shared = MakeSharedQwen(model);
  const auto clock = [] { return SentenceHost::Clock::now(); };
  int refreshes = 0;
  const std::vector<std::u16string> texts = {u"a", u"b", u"c", testing::kThrowText};

  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const auto chance = [&](int percent) {
      return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    testing::CallCounter notifications;
    const auto makeHost = [&] {
      auto host = std::make_unique<SentenceHost>(
          [shared] { return std::make_unique<RerankingBackend>(shared); }, clock);
      host->SetNotification(notifications.Callback());
      return host;
    };
    std::unique_ptr<SentenceHost> host = makeHost();
    uint64_t lastSequence = 0;
    std::optional<uint64_t> taken;
    uint64_t retried = 0;  // 0: none
    int hosts = 1;
    int delivered = 0;
    const auto replaceHost = [&] {
      host = makeHost();  // the old one is destroyed wherever its worker stands
      lastSequence = 0;
      taken.reset();
      retried = 0;
      ++hosts;
    };

    for (int step = 0; step < 500; ++step) {
      // Bursts of traffic alternate with pauses in which re-ranked results can arrive.
      const bool busy = step % 100 < 70;
      if (chance(3))
        shared->SetEnabled(chance(70));
      if (busy && chance(2))
        replaceHost();
      if (busy && chance(40)) {
        SentenceKey key;
        if (chance(15))
          key.virtualKey = testing::kSpace;
        else
          key.text = texts[std::uniform_int_distribution<std::size_t>(0, 3)(random)];
        key.observeOnly = chance(10);
        bool quiet = false;
        host->Push(std::move(key), &quiet);
      }
      if (chance(5))
        host->CancelPendingCommit();
      if (chance(5))
        host->Activate(chance(50));
      if (!busy)
        notifications.WaitFor(notifications.Count() + 1, 10ms);  // a re-ranked result, maybe
      host->WaitForDelivery(clock() + 2ms);
      if (std::optional<SentenceUpdate> update = host->Take()) {
        // Sequences only grow, except that a retried update comes again under its number.
        if (update->sequence != retried) {
          ASSERT_GT(update->sequence, lastSequence);
        }
        retried = 0;
        lastSequence = update->sequence;
        taken = update->sequence;
        refreshes += update->refresh ? 1 : 0;
      }
      if (taken) {
        if (busy && chance(8)) {
          if (host->RetryDelivery(*taken))
            retried = *taken;
        } else if (host->CanDeliver(*taken) && host->Acknowledge(*taken, !busy || !chance(3))) {
          ++delivered;
        }
        taken.reset();
      }
      bool lost = false;
      if (host->ConsumeTermination(&lost)) {
        EXPECT_FALSE(host->Push(SentenceKey{}));
        replaceHost();
      }
    }
    host = nullptr;
    EXPECT_GT(delivered, 0);
    EXPECT_GT(notifications.Count(), 0);
    EXPECT_GT(hosts, 1);
  }
  EXPECT_GT(refreshes, 0);
  shared->SetEnabled(false);
}

}  // namespace
}  // namespace tolvane::sentence_host
