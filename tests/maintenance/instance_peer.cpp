// A stand-in for a running input-method instance. On the session bus it serves the settings
// port "org.tolvane.inputmethod.settings.<pid>" the way the input method does: a request whose
// data is not the configuration path gets no reply; message 2 answers the idle byte, message 3
// the draft byte. Arguments: CONFIGURATION IDLE(0|1) DRAFT(0|1) TERM(obey|ignore|kept); "kept"
// obeys in the child of a service keeper, as the input-method service runs.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/main_loop.h"
#include "platform/message_port.h"
#include "platform/service_keeper.h"
#include "platform/timer.h"

using namespace tolvane::platform;

int main(int argc, char** argv) {
  if (argc != 5)
    return 64;
  const std::string configuration = argv[1];
  const std::string idle(1, argv[2][0] == '1' ? '\x01' : '\x00');
  const std::string draft(1, argv[3][0] == '1' ? '\x01' : '\x00');
  const std::string termination = argv[4];
  if (termination == "ignore")
    signal(SIGTERM, SIG_IGN);
  if (termination == "kept")
    KeepServiceAlive();
  std::string error;
  auto port = LocalMessagePort::Open(
      "org.tolvane.inputmethod.settings." + std::to_string(getpid()),
      [&](std::int32_t id, std::string_view data) -> std::optional<std::string> {
        if (data != configuration)
          return std::nullopt;
        if (id == 2)
          return idle;
        if (id == 3)
          return draft;
        return std::nullopt;
      },
      &error);
  if (!port) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 3;
  }
  std::puts("ready");
  std::fflush(stdout);
  // Never outlive a test that failed to end us.
  Timer safety = Timer::OneShot(std::chrono::seconds(60), [] { QuitMainLoop(); });
  RunMainLoop();
  return 0;
}
