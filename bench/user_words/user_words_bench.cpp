// Prints, for "{置顶}" of a candidate while typing in the full 五笔86 table whose adjustment
// file holds 10,000 records, with the data root in the system's temporary folder on its disk:
//   adjust_p99_ms   main-thread time of the pin: the patched lexicon installed and the records
//                   handed to the background writer; target at most 16
//   patch_p99_ms    of that, the patched lexicon alone (row read, copy, posting list rewritten)
//   flush_p99_ms    the background write that follows, until the file is on the disk; typing
//                   never waits for it
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/table/bench_measures.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "core/table/text/text_primitives.h"
#include "platform/main_loop.h"
#include "platform/text/utf8.h"
#include "tests/support/temporary_folder.h"
#include "user_words/adjustment_writer.h"
#include "user_words/candidate_row.h"
#include "user_words/live/catalog_user_words.h"
#include "user_words/live/user_schema_loader.h"
#include "user_words/user_word_store.h"

namespace {

namespace fs = std::filesystem;
using namespace tolvane;

constexpr int kRecords = 10000;
constexpr int kPins = 100;
constexpr char kSchema[] = "五笔86";

// 10,000 added words spread over the table's codes.
std::string AdjustmentRecords(const core::CompactLexicon& lexicon) {
  std::string text;
  for (int index = 0; index < kRecords; ++index) {
    const auto code = lexicon.Code(static_cast<std::uint32_t>(index * 7) % lexicon.CodeCount());
    text += "{添加}" + platform::Utf8String(code) + "\t栖桐" + std::to_string(index) + "\r\n";
  }
  return text;
}

// Milliseconds of each pin's steps.
struct PinTimes {
  std::vector<double> adjust, patch, flush;
};

// Pins the last candidate of the next code from `code` with three or more, timing its steps;
// false when the pin is refused.
bool PinOnce(catalog::TolvaneSchemaCatalog& catalog, user_words::TLCatalogUserWords& words,
             std::uint32_t& code, PinTimes& times) {
  const auto lexicon = catalog.schema(kSchema);
  while (lexicon->lexicon.CandidateCount(code) < 3) {
    code = (code + 1) % lexicon->lexicon.CodeCount();
  }
  const std::u16string stored = lexicon->lexicon.Code(code);
  std::vector<std::u16string> row = user_words::TLCandidateRow(lexicon->lexicon, stored);
  const std::u16string word(core::CandidateCommitText(row.back()));
  code = (code + 1) % lexicon->lexicon.CodeCount();

  bench::Stopwatch patching;
  std::rotate(row.begin(), row.end() - 1, row.end());
  const auto patched = user_words::TLReplaceCandidateRow(lexicon, stored, row);
  times.patch.push_back(patching.Microseconds() / 1000);

  bench::Stopwatch pinning;
  platform::Error error;
  if (!words.adjustWord(word, stored, u"{置顶}", kSchema, false, &error)) {
    std::fprintf(stderr, "pin refused: %s\n", error.message.c_str());
    return false;
  }
  times.adjust.push_back(pinning.Microseconds() / 1000);

  bench::Stopwatch flushing;
  user_words::WaitForQueuedWrites();
  times.flush.push_back(flushing.Microseconds() / 1000);
  // The reload that follows the write lands before the next keystroke's pin.
  const auto installed = catalog.schema(kSchema);
  platform::RunMainLoopUntil([&] { return catalog.schema(kSchema) != installed; },
                             std::chrono::seconds(60));
  return true;
}

}  // namespace

int main() {
  const test_support::TemporaryFolder root;
  const fs::path tables = fs::path(TOLVANE_BUNDLE_RESOURCES) / "Tables";
  const fs::path config = root.path() / "config.txt";
  const auto plain = user_words::TLLoadUserSchema(tables, config, kSchema);
  const std::string records = AdjustmentRecords(plain->lexicon);
  fs::create_directories(root.path() / "码表" / kSchema);
  std::ofstream(root.path() / "码表" / kSchema / "用户调整.txt", std::ios::binary) << records;
  std::ofstream(root.path() / "model.bin") << "NRSKNM01";

  catalog::CatalogServices services;
  services.loadSchema = user_words::TLLoadUserSchema;
  catalog::TolvaneSchemaCatalog catalog(tables, root.path() / "model.bin", config, false,
                                        std::move(services));
  const auto scope = user_words::CatalogScope(config);
  user_words::TLCatalogUserWords words(catalog, scope);
  const auto settle = [&] {
    const auto before = catalog.schema(kSchema);
    catalog.reloadUserSchema(kSchema);
    return platform::RunMainLoopUntil([&] { return catalog.schema(kSchema) != before; },
                                      std::chrono::seconds(60));
  };
  if (!settle()) {
    std::fprintf(stderr, "五笔86 did not load\n");
    return 1;
  }

  PinTimes times;
  std::uint32_t code = 0;
  for (int pin = 0; pin < kPins; ++pin) {
    if (!PinOnce(catalog, words, code, times))
      return 1;
  }
  std::printf("adjust_p99_ms %.2f\n", bench::Percentile(times.adjust, 0.99));
  std::printf("patch_p99_ms %.2f\n", bench::Percentile(times.patch, 0.99));
  std::printf("flush_p99_ms %.2f\n", bench::Percentile(times.flush, 0.99));
  return 0;
}
