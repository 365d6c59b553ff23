// scripts/bench settings: open_ms, from the request to open the settings window (message 1 of
// the settings port of the running program) to the window's first paint, and reopen_ms, the
// same after the window was closed. The program runs in service mode in a private desktop
// session of scripts/run, with a home and settings of its own, and is asked once it has
// finished starting.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/inside_session.h"
#include "bench/settings/first_paint_watch.h"
#include "frontend/urls/settings_port.h"
#include "platform/message_port.h"

namespace tolvane::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kTitle[] = "栖桐输入法设置";
constexpr std::chrono::seconds kPaintLimit{20};
constexpr std::chrono::seconds kSettleLimit{180};

// The settings port of the program serving this session's bus.
std::optional<platform::MessagePortPeer> ServicePort() {
  for (const auto& peer : platform::ListMessagePorts(frontend::kSettingsPortPrefix)) {
    if (peer.name == frontend::kSettingsPortPrefix + std::to_string(peer.processId))
      return peer;
  }
  return std::nullopt;
}

// Processor time the process has used so far, in clock ticks (user and system).
long long ProcessorTicks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto end = text.rfind(')');
  if (end == std::string::npos)
    return -1;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  long long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14)
      user = std::stoll(field);
    if (i == 15)
      system = std::stoll(field);
  }
  return user + system;
}

// A running service is one that has finished starting: it prepares its built-in tables and the
// sentence data in the background first. Settled once half a second passes with less than a
// tenth of one processor used; false when that does not happen within the limit.
bool WaitUntilSettled(int pid) {
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  const auto end = Clock::now() + kSettleLimit;
  long long before = ProcessorTicks(pid);
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long long now = ProcessorTicks(pid);
    if (now < 0)
      return false;
    if ((now - before) * 20 < ticksPerSecond)
      return true;
    before = now;
  }
  return false;
}

// Milliseconds from the request to the first paint; nothing when either fails.
std::optional<double> OpenOnce(FirstPaintWatch& watch, const std::string& port,
                               const std::string& key) {
  const auto asked = Clock::now();
  const platform::MessagePortReply reply =
      platform::SendPortMessage(port, frontend::kOpenSettingsMessage, key);
  if (reply.status != platform::MessagePortStatus::kSuccess) {
    std::fprintf(stderr, "the settings port did not answer the request\n");
    return std::nullopt;
  }
  const auto painted = watch.wait(kPaintLimit);
  if (!painted) {
    std::fprintf(stderr, "the settings window was not painted within %lld s\n",
                 static_cast<long long>(kPaintLimit.count()));
    return std::nullopt;
  }
  return std::chrono::duration<double, std::milli>(*painted - asked).count();
}

int MeasureInside() {
  FirstPaintWatch watch(kTitle);
  if (!watch.ready()) {
    std::fprintf(stderr, "no X display with the DAMAGE extension\n");
    return 1;
  }
  const auto port = ServicePort();
  const char* config = getenv("TOLVANE_TEST_CONFIG");
  if (!port || config == nullptr) {
    std::fprintf(stderr, "the running program's settings port was not found\n");
    return 1;
  }
  if (!WaitUntilSettled(port->processId)) {
    std::fprintf(stderr, "the running program did not settle after its start\n");
    return 1;
  }
  const std::string key = frontend::TLSettingsRequestKey(config);
  const auto open = OpenOnce(watch, port->name, key);
  if (!open)
    return 1;
  std::printf("open_ms %.1f\n", *open);
  std::fflush(stdout);
  watch.closeWindow();
  const auto reopen = OpenOnce(watch, port->name, key);
  if (!reopen)
    return 1;
  std::printf("reopen_ms %.1f\n", *reopen);
  return 0;
}

}  // namespace
}  // namespace tolvane::bench

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--inside") == 0)
    return tolvane::bench::MeasureInside();
  return tolvane::bench::RunInsideSession(std::filesystem::canonical("/proc/self/exe").string(),
                                          "--inside");
}
