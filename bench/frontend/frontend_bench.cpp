// Prints key_to_paint_p99_ms (a key event handed to a real input controller until its real
// candidate window on a private X server is painted, 桐码单字 and 五笔86 codes typed and
// committed) and rss_growth_mib (resident memory after a further 100,000 keys minus before,
// after a warm-up); then, through scripts/run and the real program, service_resident_mib,
// service_peak_mib, cpu_per_key_ms, burst_10000_lost_or_garbled, lost_or_doubled and the key round
// trips (see service_session.h).

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/frontend/service_session.h"
#include "bench/inside_session.h"
#include "bench/table/bench_measures.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "frontend/controller/input_controller.h"
#include "frontend/menus/catalog_menu_source.h"
#include "frontend/panel/candidate_panel.h"
#include "platform/main_loop.h"
#include "tests/frontend/notice/display_fixture.h"
#include "tests/frontend/session/session_fixture.h"
#include "tests/support/temporary_folder.h"

namespace {

using namespace tolvane;
using namespace std::chrono_literals;
using frontend::testing::CharacterKey;
using frontend::testing::CodeKey;
using frontend::testing::FakeTextClient;
using frontend::testing::KeyUp;
namespace fs = std::filesystem;

constexpr char kSingle[] = "桐码单字";
constexpr char kWubi[] = "五笔86";
constexpr std::uint16_t kSpace = 49;
constexpr std::size_t kCodesPerSchema = 300;
constexpr char kInsideSession[] = "--inside-session";

// The first `count` codes of three or four letters of a built-in table.
std::vector<std::string> TableCodes(const std::string& schema, std::size_t count) {
  std::ifstream in(fs::path(TOLVANE_BUNDLE_RESOURCES) / "Tables" / fs::u8path(schema) /
                   fs::u8path(schema + ".txt"));
  std::vector<std::string> codes;
  std::string line;
  while (codes.size() < count && std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    if (line.empty() || line[0] == '#' || space < 3 || space > 4)
      continue;
    const std::string code = line.substr(0, space);
    if (codes.empty() || codes.back() != code)
      codes.push_back(code);
  }
  return codes;
}

// A data root holding copies of the two built-in tables, with home and settings beside it.
struct DataRoot {
  test_support::TemporaryFolder folder;
  DataRoot() {
    const fs::path home = folder.path() / "home";
    fs::create_directories(home);
    fs::create_directories(folder.path() / "码表");
    setenv("HOME", home.c_str(), 1);
    setenv("TOLVANE_TEST_CONFIG", (folder.path() / "config.txt").c_str(), 1);
    for (const std::string name : {kSingle, kWubi})
      fs::copy(fs::path(TOLVANE_BUNDLE_RESOURCES) / "Tables" / fs::u8path(name),
               folder.path() / "码表" / fs::u8path(name), fs::copy_options::recursive);
    catalog::TLCatalog = std::make_unique<catalog::TolvaneSchemaCatalog>(
        folder.path() / "码表", folder.path() / "no-model.bin", folder.path() / "config.txt",
        false);
    frontend::TLConfigureMenus(
        std::make_shared<frontend::CatalogMenuSource>([root = folder.path()] { return root; }),
        frontend::MenuServices{});
  }
  ~DataRoot() { catalog::TLCatalog.reset(); }
};

class Typist {
 public:
  Typist()
      : panel_(std::make_shared<frontend::TolvaneCandidatePanel>()),
        controller_(std::make_unique<frontend::TolvaneInputController>(panel_)) {
    client_.setCaret({200, 300, 2, 18});
    controller_->activateServer(client_);
  }
  ~Typist() { controller_->deactivateServer(client_); }

  void choose(const std::string& schema) { controller_->chooseScheme(schema); }

  // Sends one key down and up; with `latencies`, records the time until the window's next paint.
  void press(const platform::KeyEvent& down, std::vector<double>* latencies) {
    const std::uint64_t before = panel_->paints();
    const bench::Stopwatch watch;
    controller_->handleEvent(down, client_);
    if (latencies && platform::RunMainLoopUntil([&] { return panel_->paints() > before; }, 1s))
      latencies->push_back(watch.Seconds() * 1e3);
    controller_->handleEvent(KeyUp(down), client_);
    platform::RunPendingEvents();
  }

  // Types each code and commits it with Space; the number of keys sent.
  std::size_t typeCodes(const std::vector<std::string>& codes, std::vector<double>* latencies) {
    std::size_t keys = 0;
    for (const std::string& code : codes) {
      for (char letter : code)
        press(CharacterKey(static_cast<char16_t>(letter)), latencies);
      press(CodeKey(kSpace), nullptr);
      keys += code.size() + 1;
    }
    return keys;
  }

  std::size_t committedLength() const { return client_.committed().size(); }
  // The document stops keeping its list of writes, which is the test client's, not ours.
  void stopRecordingCalls() { client_.stopRecordingCalls(); }

 private:
  std::shared_ptr<frontend::TolvaneCandidatePanel> panel_;
  std::unique_ptr<frontend::TolvaneInputController> controller_;
  FakeTextClient client_;
};

void Print(const char* key, double value) {
  std::printf("%s %.2f\n", key, value);
  std::fflush(stdout);
}

// key_to_paint_p99_ms and rss_growth_mib; false when nothing was painted or committed.
bool MeasureInProcess() {
  frontend::testing::PrivateDisplay display;
  DataRoot root;
  const std::vector<std::string> single = TableCodes(kSingle, kCodesPerSchema);
  const std::vector<std::string> wubi = TableCodes(kWubi, kCodesPerSchema);
  Typist typist;

  std::vector<double> latencies;
  for (const auto* schema : {&single, &wubi}) {
    typist.choose(schema == &single ? kSingle : kWubi);
    typist.typeCodes(*schema, nullptr);  // warm-up: fonts, glyph caches, first layouts
    typist.typeCodes(*schema, &latencies);
  }
  if (latencies.empty() || typist.committedLength() == 0) {
    std::fprintf(stderr, "no key painted the candidate window or committed text\n");
    return false;
  }
  Print("key_to_paint_p99_ms", bench::Percentile(latencies, 0.99));

  typist.stopRecordingCalls();
  const std::uint64_t before = bench::ResidentBytes();
  std::size_t keys = 0;
  for (bool first = true; keys < 100000; first = !first) {
    typist.choose(first ? kSingle : kWubi);
    keys += typist.typeCodes(first ? single : wubi, nullptr);
  }
  const std::uint64_t after = bench::ResidentBytes();
  Print("rss_growth_mib", (static_cast<double>(after) - static_cast<double>(before)) / (1 << 20));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == kInsideSession)
    return bench::MeasureService();
  // The private display ends before the session of the real program starts.
  if (!MeasureInProcess())
    return 1;
  return bench::RunInsideSession(argv[0], kInsideSession);
}
