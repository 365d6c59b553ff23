// The table engine beside librime on the same Wubi 86 table and the same keys, in one run.
// Prints "key value" lines: raw figures, then the ratios the targets are stated in
//   key_p50_ratio, key_p99_ratio  ours over librime's, one key to its candidate page
//   load_ratio                    our schema load from text over librime's cold deploy, with
//                                 an equal schema live as in the service (our_load_alone_s:
//                                 with none)
//   resident_mib                  our resident memory for one loaded schema
//   load_growth                   our load of ten times the rows over our load of the table

#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/table/bench_measures.h"
#include "bench/table/rime_table_engine.h"
#include "core/table/composition/ordinary_composition.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "tests/support/temporary_folder.h"

namespace {

using namespace tolvane;

constexpr std::uint32_t kCodeStride = 37;  // about 2,900 of the table's codes
constexpr int kLoadRuns = 3;
constexpr double kMiB = 1024.0 * 1024.0;

const std::filesystem::path kSchemaFolder =
    std::filesystem::path(TOLVANE_BUNDLE_RESOURCES) / "Tables" / std::filesystem::path(u"五笔86");
const std::filesystem::path kSchemaTable = kSchemaFolder / std::filesystem::path(u"五笔86.txt");

void Print(const char* key, double value) {
  std::printf("%s %.6g\n", key, value);
}

// Every kCodeStride-th code of plain letters a to y; "z" starts reverse lookup in librime.
std::vector<std::string> SampleCodes(const core::CompactLexicon& lexicon) {
  std::vector<std::string> codes;
  for (std::uint32_t i = 0; i < lexicon.CodeCount(); i += kCodeStride) {
    std::string code;
    for (char16_t unit : lexicon.CodeView(i)) {
      code.push_back(unit >= u'a' && unit <= u'y' ? static_cast<char>(unit) : '\0');
    }
    if (!code.empty() && code.find('\0') == std::string::npos) {
      codes.push_back(std::move(code));
    }
  }
  return codes;
}

struct KeyRun {
  std::vector<double> microseconds;
  std::size_t candidatesShown = 0;
};

KeyRun TimeOurKeys(const core::SchemaLexicon& schema, const std::vector<std::string>& codes) {
  core::OrdinaryComposition composition;
  core::OrdinarySettings settings;
  settings.pageKeys = u"[ ]";
  core::SelectionKeys keys;
  core::OutputState state;
  core::SendHistory history;
  core::OutputContext context{
      false, {}, [](std::size_t) { return std::size_t{0}; }, [] { return core::OutputClock{}; }};
  KeyRun run;
  for (const std::string& code : codes) {
    for (char letter : code) {
      bench::Stopwatch key;
      composition.KeyDown(std::int32_t{'A'} + (letter - 'a'), false, schema, settings, keys, state,
                          history, context);
      core::CandidatePage page = composition.Page(schema, settings);
      run.microseconds.push_back(key.Microseconds());
      run.candidatesShown += page.candidates.size();
    }
    composition.Clear();
  }
  return run;
}

KeyRun TimeRimeKeys(bench::RimeTableEngine& rime, const std::vector<std::string>& codes) {
  KeyRun run;
  for (const std::string& code : codes) {
    for (char letter : code) {
      bench::Stopwatch key;
      int shown = rime.KeyToPage(letter);
      run.microseconds.push_back(key.Microseconds());
      run.candidatesShown += static_cast<std::size_t>(shown);
    }
    rime.Clear();
  }
  return run;
}

double TimeLoad(const std::filesystem::path& folder) {
  return bench::MedianOf(kLoadRuns, [&] {
    bench::Stopwatch load;
    core::SchemaLexicon schema = core::LoadSchemaLexicon(folder);
    return load.Seconds();
  });
}

// The table ten times: copy k > 0 appends the digit k to every code, so codes, short-symbol
// codes and rows all grow tenfold while the texts stay the same.
void WriteTenfoldTable(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::ifstream in(source, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(std::move(line));
  }
  std::ofstream out(target, std::ios::binary);
  for (char copy = '0'; copy <= '9'; ++copy) {
    for (const std::string& line : lines) {
      std::size_t space = line.find(' ');
      if (line.empty() || line.front() == '#' || space == std::string::npos) {
        continue;
      }
      out << line.substr(0, space);
      if (copy != '0') {
        out << copy;
      }
      out << line.substr(space) << '\n';
    }
  }
  if (!out.flush()) {
    throw std::runtime_error("Cannot write the tenfold table");
  }
}

// Loads of the bare table (no side files) and of ten times its rows.
double LoadGrowth(const test_support::TemporaryFolder& temporary) {
  std::filesystem::path one = temporary.path() / "one";
  std::filesystem::path ten = temporary.path() / "ten";
  std::filesystem::create_directories(one);
  std::filesystem::create_directories(ten);
  std::filesystem::copy_file(kSchemaTable, one / "table.txt");
  WriteTenfoldTable(kSchemaTable, ten / "table.txt");
  double oneSeconds = TimeLoad(one);
  double tenSeconds = TimeLoad(ten);
  Print("load_one_s", oneSeconds);
  Print("load_ten_s", tenSeconds);
  return tenSeconds / oneSeconds;
}

int Run() {
  test_support::TemporaryFolder temporary;

  std::uint64_t before = bench::ResidentBytes();
  auto schema = std::make_unique<core::SchemaLexicon>(core::LoadSchemaLexicon(kSchemaFolder));
  double residentMiB = static_cast<double>(bench::ResidentBytes() - before) / kMiB;
  double ourLoad = TimeLoad(kSchemaFolder);  // an equal schema live, as most are in the service
  std::vector<std::string> codes = SampleCodes(schema->lexicon);
  KeyRun ours = TimeOurKeys(*schema, codes);
  const std::uint32_t codeCount = schema->lexicon.CodeCount();
  schema.reset();
  // No live schema from here on, so that no load takes derived tables from another.
  double aloneLoad = TimeLoad(kSchemaFolder);
  double growth = LoadGrowth(temporary);

  bench::RimeTableEngine rime(TOLVANE_RIME_DATA_DIR, temporary.path() / "rime", "wubi86");
  KeyRun theirs = TimeRimeKeys(rime, codes);

  double ourP50 = bench::Percentile(ours.microseconds, 0.5);
  double ourP99 = bench::Percentile(ours.microseconds, 0.99);
  double rimeP50 = bench::Percentile(theirs.microseconds, 0.5);
  double rimeP99 = bench::Percentile(theirs.microseconds, 0.99);
  Print("codes", static_cast<double>(codeCount));
  Print("keys_typed", static_cast<double>(ours.microseconds.size()));
  Print("our_candidates_shown", static_cast<double>(ours.candidatesShown));
  Print("rime_candidates_shown", static_cast<double>(theirs.candidatesShown));
  Print("our_load_s", ourLoad);
  Print("our_load_alone_s", aloneLoad);
  Print("rime_deploy_s", rime.DeploySeconds());
  Print("our_key_p50_us", ourP50);
  Print("our_key_p99_us", ourP99);
  Print("rime_key_p50_us", rimeP50);
  Print("rime_key_p99_us", rimeP99);
  Print("key_p50_ratio", ourP50 / rimeP50);
  Print("key_p99_ratio", ourP99 / rimeP99);
  Print("load_ratio", ourLoad / rime.DeploySeconds());
  Print("resident_mib", residentMiB);
  Print("load_growth", growth);
  return 0;
}

}  // namespace

int main() {
  try {
    return Run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_table: %s\n", error.what());
    return 1;
  }
}
