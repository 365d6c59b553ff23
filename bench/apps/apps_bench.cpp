// scripts/bench apps [APP...]: for each application of the application matrix, or each named,
// 2,000 keys typed at full speed into its two fields, among them 50 moves of the focus to the
// other field while a code is composing. Prints, for each application APP:
//   APP_lost_or_doubled  characters lost, doubled or written into the wrong field (target 0)
//   APP_commit_p99_ms    99th percentile from the key that commits a code to its text in the
//                        field (target 10)
//   APP_paced_commit_p99_ms the same for 200 more words typed with keys 10 ms apart, a pace
//                        every application keeps up with
//   APP_keys_sent_per_s  the median rate at which a segment's keys were sent
//   APP_keys_taken_per_s the median rate from a segment's first key to its last text in the
//                        field: below the rate sent, keys wait in the application's queue
// A code left composing by a focus change may be committed in its own field, as code or word,
// or dropped; anything else counts.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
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
// Keys this far apart, a pace every application keeps up with (six times a fast typist's): the
// latency of a commit is then its path from key to field, with no queue of keys before it.
constexpr auto kPacedGap = 10ms;
constexpr std::size_t kPacedWords = 200;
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

// What one segment showed: the latency of each commit seen arrive, the rate its keys were sent
// at, and the rate from its first key to its last text seen in the field, at which the
// application took them (none when not all arrived).
struct Segment {
  std::vector<double> latenciesMs;
  double sentPerSecond = 0;
  std::optional<double> takenPerSecond;
};

struct Result {
  long faults = 0;
  std::vector<double> latenciesMs, pacedLatenciesMs;
  std::vector<double> sentPerSecond, takenPerSecond;
  void add(const Segment& segment) {
    latenciesMs.insert(latenciesMs.end(), segment.latenciesMs.begin(), segment.latenciesMs.end());
    sentPerSecond.push_back(segment.sentPerSecond);
    if (segment.takenPerSecond)
      takenPerSecond.push_back(*segment.takenPerSecond);
  }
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

// Types `words` with Space into `field`, each key `gap` after the one before (none: at full
// speed), watching the field meanwhile.
Segment TypeSegment(XInput& input, Application& application, int field,
                    const std::vector<Word>& words, Clock::duration gap = {}) {
  Segment result;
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
  const auto pace = [&] {
    if (gap == Clock::duration{})
      return;
    const auto tapped = Clock::now();
    WaitUntil(
        [&] {
          observe();
          return Clock::now() - tapped >= gap;
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(4 * gap));
  };
  for (const Word& word : words) {
    keys += word.code.size() + 1;
    for (const char key : word.code) {
      input.tap(std::string(1, key));
      observe();
      pace();
    }
    input.tap("space");
    sent.push_back(Clock::now());
    observe();
    pace();
  }
  result.sentPerSecond = PerSecond(keys, Clock::now() - begun);
  if (WaitUntil(
          [&] {
            observe();
            return arrived == sent.size();
          },
          5s))
    result.takenPerSecond = PerSecond(keys, lastSeen - begun);
  return result;
}

// Words typed at kPacedGap into field 1 of emptied fields: the latency of each commit into
// `latenciesMs`; the faults, -1 when the fields did not empty.
long MeasurePaced(XInput& input, Application& application, const std::vector<Word>& words,
                  std::vector<double>& latenciesMs) {
  if (!application.clear())
    return -1;
  application.focus(1);
  const Fields before = Settled(application);
  std::vector<Word> typed;
  std::string expected;
  for (std::size_t i = 0; i < kPacedWords; ++i) {
    typed.push_back(words[(i * 104729) % words.size()]);
    expected += typed.back().text;
  }
  latenciesMs = TypeSegment(input, application, 1, typed, kPacedGap).latenciesMs;
  const Fields after = Settled(application);
  return Faults(expected, Added(before.first, after.first)) +
         Faults("", Added(before.second, after.second));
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
    result.add(TypeSegment(input, application, field, typed));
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
  const long paced = MeasurePaced(input, application, words, result.pacedLatenciesMs);
  if (paced < 0)
    return Failed();
  result.faults += paced;
  return result;
}

// The applications named in `only`, all when it is empty.
int MeasureApplications(const std::vector<std::string>& only) {
  const auto words = Words();
  if (words.empty()) {
    std::fprintf(stderr, "no single-candidate codes in %s\n", kSchema);
    return 1;
  }
  const test_support::TemporaryFolder scratch(app::testing::ScratchParent());
  XInput input;
  int status = 0;
  for (const auto& kind : app::testing::Applications()) {
    if (!only.empty() && std::find(only.begin(), only.end(), kind.name) == only.end())
      continue;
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
    std::printf("%s_paced_commit_p99_ms %.2f\n", kind.name.c_str(),
                Percentile(result.pacedLatenciesMs, 0.99));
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

// Arguments, when given, name the applications to measure ("GTK3 Qt5"); all by default.
int main(int argc, char** argv) {
  const bool inside = argc > 1 && std::string(argv[1]) == tolvane::bench::kInsideSession;
  const std::vector<std::string> only(argv + 1 + (inside ? 1 : 0), argv + argc);
  if (inside)
    return tolvane::bench::MeasureApplications(only);
  return tolvane::bench::RunInsideSession(argv[0], tolvane::bench::kInsideSession, only);
}
