/*
 * Gives the Rime tests byte-exact file access, the data folder paths and waits that keep the main
 * loop running, because the engine's state is awaited from the same thread. The fixture methods
 * build on those waits to start the engine and to wind it down after each test.
 */
#include "rime_fixture.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/main_loop.h"
#include "rime/rime_bridge.h"

namespace tolvane::rime::testing {
namespace fs = std::filesystem;

void WriteText(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path BundleRimeFolder() {
  return fs::path(TOLVANE_BUNDLE_RESOURCES) / "Rime";
}
fs::path SystemRimeData() {
  return "/usr/share/rime-data";
}

bool WaitFor(const std::function<bool()>& condition) {
  return platform::RunMainLoopUntil(condition, std::chrono::minutes(1));
}

bool WaitWhileWorking() {
  // Leaving kWorking means finished, not succeeded: a failed deployment ends this wait too, so
  // callers check the status separately.
  return WaitFor([] { return TLRimeEngineState() != RimeEngineState::kWorking; });
}

void RimeBridgeTest::TearDown() {
  WaitWhileWorking();
  platform::RunPendingEvents();
  TLStopRime();
}

void RimeBridgeTest::StartAndWait() {
  TLStartRime(BundleRimeFolder(), user());
  ASSERT_TRUE(WaitWhileWorking());
  ASSERT_EQ(TLRimeStatus(), "Rime 已就绪");
}

}  // namespace tolvane::rime::testing
