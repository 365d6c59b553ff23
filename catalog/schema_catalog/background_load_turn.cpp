/*
 * Lets one load at a time through a process-wide flag: the constructor blocks until it can set it,
 * the destructor clears it and wakes the waiters.
 */
#include "catalog/schema_catalog/background_load_turn.h"

#include <condition_variable>
#include <mutex>

namespace tolvane::catalog {
namespace {

struct Turns {
  std::mutex mutex;
  std::condition_variable changed;
  bool taken = false;
  int urgentWaiting = 0;

  static Turns& Shared() {
    // Never destroyed: a load may still run while the process exits.
    static auto* turns = new Turns;
    return *turns;
  }
};

}  // namespace

TLBackgroundLoadTurn::TLBackgroundLoadTurn(bool urgent) {
  Turns& turns = Turns::Shared();
  std::unique_lock lock(turns.mutex);
  if (urgent) {
    // Counted before waiting, so ordinary loads hold back even when the flag is free.
    ++turns.urgentWaiting;
    turns.changed.wait(lock, [&] { return !turns.taken; });
    --turns.urgentWaiting;
  } else {
    turns.changed.wait(lock, [&] { return !turns.taken && turns.urgentWaiting == 0; });
  }
  turns.taken = true;
}

TLBackgroundLoadTurn::~TLBackgroundLoadTurn() {
  Turns& turns = Turns::Shared();
  {
    const std::lock_guard lock(turns.mutex);
    turns.taken = false;
  }
  // Waiters have different conditions; waking just one could reach an ordinary load that must go
  // on waiting, while the urgent one sleeps on.
  turns.changed.notify_all();
}

}  // namespace tolvane::catalog
