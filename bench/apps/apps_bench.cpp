// scripts/bench apps: for each application of the application matrix, 2,000 keys typed at
// full speed into its two fields, among them 50 moves of the focus to the other field while a
// code is composing. Prints, for each application APP:
//   APP_lost_or_doubled  characters lost, doubled or written into the wrong field (target 0)
//   APP_commit_p99_ms    99th percentile from the key that commits a code to its text in the
//                        field (target 10)
//   APP_keys_sent_per_s  the median rate at which a segment's keys were sent
//   APP_keys_taken_per_s the median rate from a segment's first key to its last text in the
//                        field: below the rate sent, keys wait in the application's queue
// A code left composing by a focus change may be committed in its own field, as code or word,
// or dropped; anything else counts.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/inside_session.h"
#include "bench/table/bench_measures.h"
#include "platform/text/utf8.h"
#include "tests/apps/matrix/matrix_application.h"
#include "tests/apps/table_words_fixture.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::testing::Application;
using app::testing::Fields;
using app::testing::WaitUntil;
using app::testing::XInput;
using Clock = std::chrono::steady_clock;

constexpr char kInsideSession[] = "--inside-session";
constexpr char kSchema[] = "桐码单字";
constexpr std::size_t kKeys = 2000;
constexpr std::size_t kFocusChanges = 50;
// Segments with faults whose texts are shown on standard error, for each application.
constexpr int kReportedSegments = 3;

// A code shorter than the maximum length whose one candidate is a single common character:
// typed with Space it writes that character and nothing else.
struct Word {
  std::string code;
  std::string text;
};

std::vector<Word> Words() {
  const auto table =
      app::testing::ReadTable(fs::path(TOLVANE_BUNDLE_RESOURCES) / "Tables", kSchema);
  std::vector<Word> words;
  for (const auto& code : table.codes) {
    const auto& candidates = table.rows.at(code);
    const auto text = platform::DecodeStrictUtf8(candidates.front());
    if (code.size() >= 2 && code.size() <= 3 && candidates.size() == 1 && text &&
        text->size() == 1 && app::testing::Common(candidates.front()))
      words.push_back({code, candidates.front()});
  }
  return words;
}

std::string& Field(Fields& fields, int field) {
  return field == 1 ? fields.first : fields.second;
}

// The words' characters in `text`: a browser's field and a document hold the code being composed
// as text too, whose ASCII letters must not count as a word arrived.
std::size_t WordCharacters(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text)
    count += (static_cast<unsigned char>(c) & 0xC0) == 0xC0;
  return count;
}

long Faults(const std::string& expected, const std::string& seen) {
  return LostOrDoubled(platform::DecodeStrictUtf8(expected).value_or(u""),
                       platform::DecodeStrictUtf8(seen).value_or(u""));
}

// What `before` grew by; all of `after` when it was changed instead.
std::string Added(const std::string& before, const std::string& after) {
  return after.starts_with(before) ? after.substr(before.size()) : after;
}

// The fields once they have stayed the same, with nothing composing, for a quarter second.
Fields Settled(Application& application) {
  Fields last = application.read().value_or(Fields{});
  auto since = Clock::now();
  WaitUntil(
      [&] {
        const Fields now = application.read().value_or(Fields{});
        if (!(now == last) || now.composing != last.composing) {
          last = now;
          since = Clock::now();
        }
        return !last.composing && Clock::now() - since >= 250ms;
      },
      20s);
  return last;
}

struct Result {
  long faults = 0;
  std::vector<double> latenciesMs;
  // For each segment, the rate its keys were sent at, and the rate from its first key to its
  // last text seen in the field: how fast the application took them.
  std::vector<double> sentPerSecond, takenPerSecond;
};

// No figures: the application did not come up, or its fields did not empty.
Result Failed() {
  Result failed;
  failed.faults = -1;
  return failed;
}

double PerSecond(std::size_t keys, Clock::duration span) {
  return static_cast<double>(keys) / std::chrono::duration<double>(span).count();
}

// Types `words` with Space into `field` at full speed; the latency of each commit seen arrive.
void TypeSegment(XInput& input, Application& application, int field, const std::vector<Word>& words,
                 Result& result) {
  Fields now = application.read().value_or(Fields{});
  const std::string start = Field(now, field);
  const auto begun = Clock::now();
  Clock::time_point lastSeen;
  std::size_t keys = 0;
  std::vector<Clock::time_point> sent;
  std::size_t arrived = 0;
  const auto observe = [&] {
    if (auto seen = application.read())
      now = *seen;
    const std::size_t count = WordCharacters(Added(start, Field(now, field)));
    for (; arrived < std::min(count, sent.size()); ++arrived) {
      lastSeen = Clock::now();
      result.latenciesMs.push_back(
          std::chrono::duration<double, std::milli>(lastSeen - sent[arrived]).count());
    }
  };
  for (const Word& word : words) {
    keys += word.code.size() + 1;
    for (const char key : word.code) {
      input.tap(std::string(1, key));
      observe();
    }
    input.tap("space");
    sent.push_back(Clock::now());
    observe();
  }
  result.sentPerSecond.push_back(PerSecond(keys, Clock::now() - begun));
  if (WaitUntil(
          [&] {
            observe();
            return arrived == sent.size();
          },
          5s))
    result.takenPerSecond.push_back(PerSecond(keys, lastSeen - begun));
}

Result Measure(XInput& input, const std::string& name, Application& application,
               const std::vector<Word>& words) {
  Result result;
  if (!application.activate() || !application.clear())
    return Failed();
  application.focus(1);
  std::size_t next = 0, keys = 0;
  int reported = 0;
  int field = 1;
  Fields before = Settled(application);
  for (std::size_t segment = 0; segment <= kFocusChanges; ++segment) {
    const std::size_t budget = kKeys * (segment + 1) / (kFocusChanges + 1);
    std::vector<Word> typed;
    std::string expected;
    for (; keys < budget; ++next) {
      typed.push_back(words[(next * 7919) % words.size()]);
      expected += typed.back().text;
      keys += typed.back().code.size() + 1;
    }
    TypeSegment(input, application, field, typed, result);
    const int other = 3 - field;
    Word left;
    if (segment < kFocusChanges) {
      left = words[(next++ * 7919) % words.size()];
      input.tap(app::testing::KeysOf(left.code), 0us);
      keys += left.code.size();
      WaitUntil(app::testing::CandidatePanelShown, 2s);
      application.focus(other);
    }
    Fields after = Settled(application);
    std::string added = Added(Field(before, field), Field(after, field));
    for (const std::string& outcome : {left.code, left.text})
      if (!outcome.empty() && added.ends_with(outcome)) {
        added.resize(added.size() - outcome.size());
        break;
      }
    const std::string moved = Added(Field(before, other), Field(after, other));
    const long faults = Faults(expected, added) + Faults("", moved);
    if (faults > 0 && ++reported <= kReportedSegments)
      std::fprintf(
          stderr, "%s segment %zu: field %d expected \"%s\", got \"%s\"; field %d got \"%s\"\n",
          name.c_str(), segment, field, expected.c_str(), added.c_str(), other, moved.c_str());
    result.faults += faults;
    // Each segment starts in empty fields, so that a click always puts the caret at the end.
    if (segment < kFocusChanges && !application.clear())
      return Failed();
    application.focus(other);
    before = Settled(application);
    field = other;
  }
  return result;
}

int MeasureApplications() {
  const auto words = Words();
  if (words.empty()) {
    std::fprintf(stderr, "no single-candidate codes in %s\n", kSchema);
    return 1;
  }
  const test_support::TemporaryFolder scratch;
  XInput input;
  int status = 0;
  for (const auto& kind : app::testing::Applications()) {
    const fs::path folder = scratch.path() / kind.name;
    fs::create_directories(folder);
    std::string why;
    const auto application = kind.start(input, folder, why);
    const Result result = application ? Measure(input, kind.name, *application, words) : Failed();
    if (result.faults < 0) {
      if (application)
        std::fprintf(stderr, "%s: its fields did not empty, no figures\n", kind.name.c_str());
      else
        std::fprintf(stderr, "%s did not come up: %s\n", kind.name.c_str(), why.c_str());
      status = 1;
      continue;
    }
    std::printf("%s_lost_or_doubled %ld\n", kind.name.c_str(), result.faults);
    std::printf("%s_commit_p99_ms %.2f\n", kind.name.c_str(), Percentile(result.latenciesMs, 0.99));
    std::printf("%s_keys_sent_per_s %.0f\n", kind.name.c_str(),
                Percentile(result.sentPerSecond, 0.5));
    std::printf("%s_keys_taken_per_s %.0f\n", kind.name.c_str(),
                Percentile(result.takenPerSecond, 0.5));
    std::fflush(stdout);
  }
  return status;
}

}  // namespace
}  // namespace tolvane::bench

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == tolvane::bench::kInsideSession)
    return tolvane::bench::MeasureApplications();
  return tolvane::bench::RunInsideSession(argv[0], tolvane::bench::kInsideSession);
}
