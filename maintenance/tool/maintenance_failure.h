#pragma once

// How the maintenance tool fails and stops. Every refusal is a std::runtime_error whose text is
// the whole message shown to the user; there are no error codes. SIGUSR1 (the wizard's Stop)
// only raises TLInterrupted, which every journaled move, digest chunk, commit and account step
// reads, so a stop always ends at a checkpoint that the rollback can undo.

#include <csignal>
#include <string_view>

namespace tolvane::maintenance {

// 0 at start; the SIGUSR1 handler stores 1; the rollback resets it to 0 before it undoes.
extern volatile std::sig_atomic_t TLInterrupted;

// Throws std::runtime_error(message); "Maintenance failed" when the message is not UTF-8.
[[noreturn]] void Fail(std::string_view message);

// Fails with "维护已停止。" when TLInterrupted is set.
void CheckInterrupted();

// Installs the SIGUSR1 handler that only sets TLInterrupted.
void InstallInterruptHandler();

}  // namespace tolvane::maintenance
