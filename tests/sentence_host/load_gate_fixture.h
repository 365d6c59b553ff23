// A model loader that waits at a gate the test opens, and a counter of callback calls.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "sentence_host/neural/shared_qwen.h"

namespace tolvane::sentence_host::testing {

// Shared between a test and the loaders made from it; waits are bounded by 30 s.
class LoadGate {
 public:
  // A loader that waits until Open, then loads `model`, or fails as an unloadable model does
  // when `model` is empty. The thread that destroys the loader is recorded.
  MacSharedQwen::Loader Loader(std::filesystem::path model);
  bool WaitEntered();  // a load has reached the gate
  void Open();
  bool WaitLoaderDestroyed();
  std::thread::id LoaderDestroyedOn();

 private:
  struct Sentinel;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
  bool destroyed_ = false;
  std::thread::id destroyedOn_;
};

// Counts calls from any thread and waits for a count.
class CallCounter {
 public:
  std::function<void()> Callback();
  int Count();
  // Whether at least `count` calls came within `limit`.
  bool WaitFor(int count, std::chrono::milliseconds limit = std::chrono::seconds(30));

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

}  // namespace tolvane::sentence_host::testing
