#pragma once

// The catalog's background loads of schemas and sentence data take turns: each holds buffers
// several times the size of what it keeps, so side by side their peaks add up; one after
// another, a load of the same tables as one before takes that one's tables by their key.
// An urgent load (what the selected schema waits for) takes the next turn before any other.

namespace tolvane::catalog {

class TLBackgroundLoadTurn {
 public:
  // Waits until no other load holds a turn.
  explicit TLBackgroundLoadTurn(bool urgent);
  ~TLBackgroundLoadTurn();
  TLBackgroundLoadTurn(const TLBackgroundLoadTurn&) = delete;
  TLBackgroundLoadTurn& operator=(const TLBackgroundLoadTurn&) = delete;
};

}  // namespace tolvane::catalog
