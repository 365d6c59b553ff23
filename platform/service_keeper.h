#pragma once

// Keeps the input-method service running, as the desktop's service manager would: a small
// parent process starts the service in a child and starts it again when the child dies of a
// crash or a kill signal, so typing goes on a moment later. A child that ends by itself (the
// desktop's daemon ended, or it was asked to end) ends the keeper with its status; a
// termination request to the keeper is passed to the child. A child that keeps dying soon
// after its start is not started again.

namespace tolvane::platform {

struct KeptService {
  bool restarted = false;  // this child replaces one that died
  // The child it replaces was the desktop's current engine when it died.
  bool predecessorServed = false;
};

// Returns in the child (or in this process when no child can be made); the keeper itself
// never returns. Call before any thread starts.
KeptService KeepServiceAlive();

// Tells the keeper whether the desktop currently uses this process's engine. Nothing without
// a keeper.
void ReportServing(bool serving);

// Whether the process is a keeper (it runs the program's executable but serves nothing: no
// settings port, no drafts of its own).
bool IsServiceKeeper(int processId);

}  // namespace tolvane::platform
