// A key stream from outside bytes typed into a Rime session of "pinyin_simp" over the bundle's
// Rime folder (deployed once per process), writing into a fake document. Each byte is one key
// of a US keyboard, pressed and released (the low six bits pick it, bit 6 is Shift, bit 7
// selects a candidate of the page with the mouse instead). No event may throw, no commit holds
// a control character, and retiring the session leaves no marked text behind.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "frontend/rime_session/rime_session.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/session_keys.h"
#include "rime_engine_fixture.h"
#include "session_fixture.h"

namespace {

using namespace tolvane;
using frontend::testing::FakeTextClient;
using frontend::testing::KeyUp;
namespace fuzz = tolvane::core::fuzz;

constexpr std::u16string_view kCharacters = u"nihaozhongwenxyz0123456789;',./[]-=` ";
constexpr std::uint16_t kCodes[] = {36, 48, 51, 53, 116, 121, 123, 124, 125, 126};

platform::KeyEvent Key(std::uint8_t byte) {
  return frontend::fuzz::SessionKey(byte, kCharacters, kCodes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    const bool started = rime::testing::StartSharedEngine();
    // Registered after the engine's own statics, so that it stops before they are destroyed.
    std::atexit([] { rime::testing::StopSharedEngine(); });
    return started;
  }();
  fuzz::Check(ready);
  FakeTextClient client;
  double now = 1000;
  auto session = frontend::TolvaneRimeSession::Make("pinyin_simp", client);
  session->setClock([&now] { return now; });
  session->activate(client);
  fuzz::Check(!session->blocked());
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    if (byte & 128) {
      session->selectCandidate(byte & 7, session->revision(), client);
    } else {
      const platform::KeyEvent down = Key(byte);
      session->handleEvent(down, client);
      now += 0.05;
      session->handleEvent(KeyUp(down), client);
    }
    now += 0.05;
  }
  frontend::fuzz::CheckCommitsPrintable(client);
  // Deactivating keeps the composition; retiring the session takes it out of the document.
  if (session->retireDiscardingComposition(client))
    fuzz::Check(client.markedText().empty());
  return 0;
}
