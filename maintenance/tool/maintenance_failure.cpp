/*
 * Turns refusals into exceptions and a stop signal into a flag: the handler does nothing but set
 * TLInterrupted, and the failure is thrown later, at the next CheckInterrupted call.
 */
#include "maintenance/tool/maintenance_failure.h"

#include <stdexcept>
#include <string>

namespace tolvane::maintenance {

volatile std::sig_atomic_t TLInterrupted = 0;

namespace {

bool validUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A lead byte of 0xE7 shifted right by 4 gives 14, so three bytes; a stray 0x80 matches no
    // case and gets 0.
    std::size_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
    if (length == 0 || i + length > text.size())
      return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
        return false;
    }
    i += length;
  }
  return true;
}

extern "C" void onInterrupt(int) {
  TLInterrupted = 1;
}

}  // namespace

void Fail(std::string_view message) {
  throw std::runtime_error(validUtf8(message) ? std::string(message) : "Maintenance failed");
}

void CheckInterrupted() {
  if (TLInterrupted)
    Fail("维护已停止。");
}

void InstallInterruptHandler() {
  // No SA_RESTART flag is set, so a blocking system call may return EINTR.
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
}

}  // namespace tolvane::maintenance
