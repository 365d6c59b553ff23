// The cost of the Rime bridge per key: the same words typed key by key on bare librime (a press
// and the candidate page read back) and through the Rime input session (press and release, the
// commit, context and schema read back and written into a document), both on the one engine the
// bridge deployed from the bundle's pinyin schema, word by word in turn.
//
// Prints rime_key_us, bridge_key_us (medians of one key) and bridge_ratio (target at most 1.5).

#include <rime_api.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/table/bench_measures.h"
#include "frontend/rime_session/rime_session.h"
#include "platform/main_loop.h"
#include "rime/rime_bridge.h"
#include "tests/frontend/session/session_fixture.h"
#include "tests/support/temporary_folder.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 100;
constexpr char kSchema[] = "pinyin_simp";
constexpr std::uint16_t kEscape = 53;
const std::vector<std::string> kWords = {"nihao",   "women", "zhongguo", "shijian", "xiexie",
                                         "pengyou", "dian",  "xuexi",    "gongzuo", "tianqi"};

fs::path BundleRimeFolder() {
  return fs::path(TOLVANE_BUNDLE_RESOURCES) / "Rime";
}

// A session opened directly on the bridge's engine: a key is a press and the candidate page
// read back, as any host of the engine must do at the least.
class BareSession {
 public:
  BareSession() : api_(rime::TLRimeApi()), session_(api_->create_session()) {
    if (!session_ || !api_->select_schema(session_, kSchema))
      throw std::runtime_error("bare librime session unavailable");
  }
  ~BareSession() { api_->destroy_session(session_); }
  BareSession(const BareSession&) = delete;
  BareSession& operator=(const BareSession&) = delete;

  int KeyToPage(char letter) {
    api_->process_key(session_, letter, 0);
    RimeContext context{};
    RIME_STRUCT_INIT(RimeContext, context);
    int shown = 0;
    if (api_->get_context(session_, &context)) {
      shown = context.menu.num_candidates;
      api_->free_context(&context);
    }
    return shown;
  }
  void Clear() { api_->clear_composition(session_); }

 private:
  RimeApi* api_;
  RimeSessionId session_;
};

void StartBridge(const fs::path& dataRoot) {
  rime::TLStartRime(BundleRimeFolder(), dataRoot / "码表" / "Rime");
  platform::RunMainLoopUntil(
      [] { return rime::TLRimeEngineState() != rime::RimeEngineState::kWorking; },
      std::chrono::minutes(5));
  if (!rime::TLRimeReady())
    throw std::runtime_error("Rime bridge not ready: " + rime::TLRimeStatus());
}

struct KeyTimes {
  std::vector<double> bare;
  std::vector<double> bridged;
};

// Types every word on both sides in turn, so that both see the same load of the machine; the
// first round warms caches and is not counted.
KeyTimes TimeKeys() {
  frontend::testing::FakeTextClient document;
  auto session = frontend::TolvaneRimeSession::Make(kSchema, document);
  session->activate(document);
  if (session->blocked())
    throw std::runtime_error("Rime session unavailable");
  BareSession bare;
  KeyTimes times;
  for (int round = 0; round <= kRounds; ++round) {
    for (const std::string& word : kWords) {
      for (char letter : word) {
        bench::Stopwatch key;
        const int shown = bare.KeyToPage(letter);
        if (round > 0)
          times.bare.push_back(key.Microseconds());
        if (shown == 0)
          throw std::runtime_error("bare librime shows no candidates for " + word);
      }
      bare.Clear();
      for (char letter : word) {
        const platform::KeyEvent down = frontend::testing::CharacterKey(letter);
        const platform::KeyEvent up = frontend::testing::KeyUp(down);
        bench::Stopwatch key;
        session->handleEvent(down, document);
        session->handleEvent(up, document);
        if (round > 0)
          times.bridged.push_back(key.Microseconds());
      }
      if (session->candidateStrings().empty())
        throw std::runtime_error("the Rime session shows no candidates for " + word);
      session->handleEvent(frontend::testing::CodeKey(kEscape), document);
    }
  }
  return times;
}

void Print(const char* key, double value) {
  std::printf("%s %.6g\n", key, value);
}

int Run() {
  test_support::TemporaryFolder temporary;
  StartBridge(temporary.path());
  KeyTimes times = TimeKeys();
  rime::TLStopRime();
  const double bare = bench::Percentile(std::move(times.bare), 0.5);
  const double bridged = bench::Percentile(std::move(times.bridged), 0.5);
  Print("rime_key_us", bare);
  Print("bridge_key_us", bridged);
  Print("bridge_ratio", bridged / bare);
  return 0;
}

}  // namespace
}  // namespace tolvane

int main() {
  try {
    return tolvane::Run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_rime: %s\n", error.what());
    return 1;
  }
}
