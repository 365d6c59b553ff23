// Prints:
//   warm_start_ms        median time from an unchanged data directory (its preparation included)
//                        to the start-up schema ready; target at most 200
//   idle_wakeups_per_s   context switches of all the process's threads per second, once the
//                        background preparation is over; target 0
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "bench/table/bench_measures.h"
#include "catalog/data_directory/data_directory_preparation.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "platform/main_loop.h"
#include "platform/timer.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using tolvane::catalog::TolvaneSchemaCatalog;

const fs::path kResources = TOLVANE_BUNDLE_RESOURCES;

// Whether every native schema has its table and, for a sentence schema, a settled preparation.
bool PreparationOver(TolvaneSchemaCatalog& catalog) {
  for (const std::string& name : catalog.names()) {
    if (catalog.isRime(name) || !catalog.schema(name)) {
      if (!catalog.isRime(name) && catalog.preparationStatus(name) == "码表尚未就绪，可重新准备") {
        return false;
      }
      continue;
    }
    const auto future = catalog.sentence(name);
    if (future.valid() && future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      return false;
    }
  }
  return true;
}

// Voluntary and involuntary context switches of every thread of this process.
unsigned long long ContextSwitches() {
  unsigned long long total = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.find("ctxt_switches:") != std::string::npos) {
        total += std::stoull(line.substr(line.find(':') + 1));
      }
    }
  }
  return total;
}

// Runs the main loop for `duration` with nothing but one timer to end it.
void IdleFor(std::chrono::milliseconds duration) {
  auto timer =
      tolvane::platform::Timer::OneShot(duration, [] { tolvane::platform::QuitMainLoop(); });
  tolvane::platform::RunMainLoop();
}

}  // namespace

int main() {
  // The data root sits two levels below the temporary folder, so that the watches of its parent
  // see none of the churn of a shared "/tmp".
  tolvane::test_support::TemporaryFolder temporary;
  const fs::path dataRoot = temporary.path() / "home" / "Tolvane";
  const fs::path config = dataRoot / "config.txt";
  const fs::path model = kResources / "Models" / "sentence-fivegram-mobile.bin";
  tolvane::platform::Error error;
  if (!tolvane::catalog::TLPrepareDataDirectory(kResources, config, &error)) {
    std::fprintf(stderr, "data directory preparation failed: %s\n", error.message.c_str());
    return 1;
  }
  std::unique_ptr<TolvaneSchemaCatalog> catalog;
  const double warm = tolvane::bench::MedianOf(5, [&] {
    if (catalog) {  // let the previous run's background work finish first
      tolvane::platform::RunMainLoopUntil([&] { return PreparationOver(*catalog); },
                                          std::chrono::minutes(2));
      catalog.reset();
    }
    tolvane::bench::Stopwatch watch;
    if (!tolvane::catalog::TLPrepareDataDirectory(kResources, config, &error)) {
      return -1.0;
    }
    catalog = std::make_unique<TolvaneSchemaCatalog>(dataRoot / "码表", model, config, true);
    tolvane::platform::RunMainLoopUntil([&] { return catalog->isReady(catalog->selectedName()); },
                                        std::chrono::minutes(1));
    return watch.Seconds() * 1000;
  });
  std::printf("warm_start_ms %.1f\n", warm);

  tolvane::platform::RunMainLoopUntil([&] { return PreparationOver(*catalog); },
                                      std::chrono::minutes(2));
  IdleFor(std::chrono::milliseconds(500));  // deliveries of the last results settle
  const auto window = std::chrono::seconds(3);
  const unsigned long long before = ContextSwitches();
  IdleFor(window);
  const unsigned long long after = ContextSwitches();
  // The timer that ends the window wakes the main thread once.
  const double wakeups = after - before > 1 ? static_cast<double>(after - before - 1) : 0.0;
  std::printf("idle_wakeups_per_s %.2f\n", wakeups / window.count());
  return 0;
}
