// Prints host_overhead_p99_ms: from Push to the update in the main thread's hands, less the
// back end's own work, over a back end doing fixed work per key; and cancel_p99_ms: from a stop
// request to the return of a score call running on the tiny generated model.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "bench/table/bench_measures.h"
#include "sentence_host/neural/shared_qwen.h"
#include "sentence_host/sentence_host.h"
#include "tests/sentence_host/tiny_qwen_fixture.h"

namespace tolvane::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kKeys = 3000;
constexpr auto kDecodeWork = 200us;
constexpr int kCancels = 300;

// Busy-waits instead of sleeping, since a sleep may wake late by an amount comparable to the times
// measured here.
void Spin(Clock::duration length) {
  const Clock::time_point until = Clock::now() + length;
  while (Clock::now() < until) {
  }
}

double Milliseconds(Clock::duration length) {
  return std::chrono::duration<double, std::milli>(length).count();
}

// Works for a fixed time on every key and tells how long its last Apply took.
class FixedWorkBackend : public sentence_host::SentenceBackend {
 public:
  explicit FixedWorkBackend(std::atomic<int64_t>* decodeNanos) : decodeNanos_(decodeNanos) {}
  sentence_host::SentenceUpdate Apply(const sentence_host::SentenceKey& key) override {
    const Clock::time_point start = Clock::now();
    Spin(kDecodeWork);
    // Keeps the text bounded so that late keys cost about the same as early ones: with one-letter
    // keys it grows to 31 units, then starts again at 1.
    raw_ = raw_.size() > 30 ? key.text : raw_ + key.text;
    sentence_host::SentenceUpdate update;
    update.raw = raw_;
    update.candidates = {raw_, raw_, raw_, raw_, raw_};
    // Covers the spin and the building of the update, and is stored before the return, so it is in
    // place when the update is delivered. The count is read back as nanoseconds, the tick of
    // `steady_clock` in libstdc++.
    decodeNanos_->store((Clock::now() - start).count());
    return update;
  }
  std::u16string Raw() const override { return raw_; }
  sentence_host::SentenceUpdate Restore(std::u16string_view raw) override {
    raw_ = raw;
    return {};
  }
  // Nothing refreshes or commits on its own here, so each key's update comes from `Apply` alone.
  void SetRefreshNotification(std::function<void()>) override {}
  std::optional<sentence_host::SentenceUpdate> PollRefresh() override { return std::nullopt; }
  void FinishRefresh(bool) override {}
  bool IsCommitKey(const sentence_host::SentenceKey&) const override { return false; }
  void SetCommitCancellation(std::function<bool()>) override {}

 private:
  std::atomic<int64_t>* decodeNanos_;
  std::u16string raw_;
};

double HostOverheadP99() {
  // Declared before the host, so it is destroyed after it: the back end keeps a pointer to it.
  std::atomic<int64_t> decodeNanos{0};
  sentence_host::SentenceHost host([&] { return std::make_unique<FixedWorkBackend>(&decodeNanos); },
                                   [] { return Clock::now(); });
  std::vector<double> overheads;
  for (int i = 0; i < kKeys; ++i) {
    sentence_host::SentenceKey key;
    key.text = u"a";
    const Clock::time_point pushed = Clock::now();
    if (!host.Push(key))
      throw std::runtime_error("host refused a key");
    // The result is not checked here; if nothing arrives within the second, the empty `Take` below
    // ends the run with an exception.
    host.WaitForDelivery(Clock::now() + 1s);
    const std::optional<sentence_host::SentenceUpdate> update = host.Take();
    const Clock::duration elapsed = Clock::now() - pushed;
    // Acknowledged after `elapsed` is taken, so this call is not counted. Only one key is in
    // flight at a time, which ties `decodeNanos` to the key just pushed.
    if (!update || !host.Acknowledge(update->sequence, true))
      throw std::runtime_error("host did not deliver");
    // With 260 us elapsed and 205 us spent in `Apply`, the sample is 0.055 ms.
    overheads.push_back(Milliseconds(elapsed - std::chrono::nanoseconds(decodeNanos.load())));
  }
  return Percentile(std::move(overheads), 0.99);
}

double CancelP99() {
  sentence_host::testing::TempFolder folder;
  const std::filesystem::path model = folder.path() / "tiny-qwen3.gguf";
  sentence_host::testing::WriteTinyQwen(model);
  sentence_host::MacSharedQwen shared(model.string());
  shared.SetEnabled(true);
  const Clock::time_point loadLimit = Clock::now() + 60s;
  // Ends on any state other than loading or after 60 s; the check below turns both a failed load
  // and a timeout into an exception.
  while (shared.GetStatus().code == sentence_host::MacSharedQwen::kLoading &&
         Clock::now() < loadLimit)
    std::this_thread::yield();
  if (shared.GetStatus().code != sentence_host::MacSharedQwen::kReady)
    throw std::runtime_error("tiny model did not load: " + shared.GetStatus().error);

  const std::vector<std::string> texts(5, std::string(100, 'q'));
  // One call left to finish gives the length from which the stop times below are derived.
  const Clock::time_point start = Clock::now();
  shared.Score(texts, {});
  const Clock::duration whole = Clock::now() - start;

  std::vector<double> latencies;
  // A call that finishes before its stop gives no sample, so up to 6000 attempts are allowed to
  // collect 300.
  for (int i = 0; latencies.size() < kCancels && i < kCancels * 20; ++i) {
    std::stop_source stop;
    std::atomic<bool> started{false};
    std::atomic<int64_t> returnedAt{0};
    std::atomic<bool> canceled{false};
    std::thread scorer([&] {
      started = true;
      try {
        shared.Score(texts, stop.get_token());
      } catch (const std::runtime_error&) {
        canceled = true;
      }
      // Taken on the scoring thread itself, so that thread exit and `join` do not add to the
      // latency.
      returnedAt = Clock::now().time_since_epoch().count();
    });
    // Waits until the thread runs; otherwise its start-up time would eat into the delay before the
    // stop.
    while (!started)
      std::this_thread::yield();
    // For a whole call of 80 ms the delays step through 0, 5, 10 up to 35 ms.
    Spin(whole * (i % 8) / 16);  // stop somewhere in the first half of the call
    const Clock::time_point requested = Clock::now();
    stop.request_stop();
    scorer.join();
    if (canceled)
      latencies.push_back(Milliseconds(Clock::time_point(Clock::duration(returnedAt)) - requested));
  }
  return Percentile(std::move(latencies), 0.99);
}

int Run() {
  std::printf("host_overhead_p99_ms %.3f\n", HostOverheadP99());
  std::printf("cancel_p99_ms %.3f\n", CancelP99());
  return 0;
}

}  // namespace
}  // namespace tolvane::bench

int main() {
  try {
    return tolvane::bench::Run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_host: %s\n", error.what());
    return 1;
  }
}
