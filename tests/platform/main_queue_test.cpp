// The main queue's drain before an input event: the blocks queued until then run at once, in
// order and once; a block they queue waits for the main loop as usual.

#include "platform/linux/main_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/dispatch.h"
#include "platform/main_loop.h"

namespace tolvane::platform {
namespace {

using namespace std::chrono_literals;

TEST(MainQueueDrain, RunsTheBlocksQueuedSoFarInOrderAndOnlyOnce) {
  std::vector<int> order;
  AsyncMain([&] {
    order.push_back(1);
    AsyncMain([&] { order.push_back(3); });
  });
  AsyncMain([&] { order.push_back(2); });
  linux_glib::RunQueuedMainBlocks();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // The idle sources of the drained blocks find nothing left; the later block runs once.
  EXPECT_TRUE(RunMainLoopUntil([&] { return order.size() >= 3; }, 5s));
  RunPendingEvents();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace tolvane::platform
