/*
 * Queues each message under a mutex until TakeUserNotices empties the queue, and writes it to the
 * system log after the lock is released.
 */
#include "platform/user_notices.h"

#include <mutex>
#include <utility>

#include "platform/system_log.h"

namespace tolvane::platform {
namespace {

std::mutex waitingMutex;
std::vector<std::string> waiting;

}  // namespace

void NoticeToUser(std::string_view message) {
  {
    std::lock_guard lock(waitingMutex);
    waiting.emplace_back(message);
  }
  LogToSystem(message);
}

std::vector<std::string> TakeUserNotices() {
  std::lock_guard lock(waitingMutex);
  return std::exchange(waiting, {});
}

}  // namespace tolvane::platform
