// Objects handed over are freed on the releaser's own thread, never on the caller's, and none is
// left alive once the releaser is gone.

#include "core/sentence/deferred_release.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace tolvane::core {
namespace {

constexpr int kObjects = 1000;

struct Freed {
  std::atomic<int> count{0};
  std::atomic<int> onCaller{0};
  std::thread::id caller = std::this_thread::get_id();
};

std::shared_ptr<const int> Tracked(Freed& freed) {
  return std::shared_ptr<const int>(new int(0), [&freed](const int* object) {
    if (std::this_thread::get_id() == freed.caller)
      ++freed.onCaller;
    ++freed.count;
    delete object;
  });
}

TEST(DeferredRelease, FreesEveryObjectOffTheCallersThread) {
  Freed freed;
  std::vector<std::weak_ptr<const int>> watched;
  {
    DeferredRelease release;
    for (int i = 0; i < kObjects; ++i) {
      auto object = Tracked(freed);
      watched.push_back(object);
      release.Release(std::move(object));
    }
    release.Release(nullptr);
  }
  EXPECT_EQ(freed.count, kObjects);
  EXPECT_EQ(freed.onCaller, 0);
  for (const auto& object : watched)
    EXPECT_TRUE(object.expired());
}

TEST(DeferredRelease, AnObjectStillHeldElsewhereOutlivesTheRelease) {
  Freed freed;
  const auto held = Tracked(freed);
  {
    DeferredRelease release;
    release.Release(held);
  }
  EXPECT_EQ(freed.count, 0);
  EXPECT_EQ(*held, 0);
}

}  // namespace
}  // namespace tolvane::core
