#include "bench/frontend/service_session.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/frontend/key_round_trip.h"
#include "bench/table/bench_measures.h"
#include "core/table/lexicon/character_set.h"
#include "platform/text/utf8.h"
#include "tests/platform/entry_window_fixture.h"
#include "tests/support/temporary_folder.h"

extern char** environ;

namespace tolvane::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kSingle[] = "桐码单字";
constexpr char kSentenceSelection[] = "native:桐整句";
constexpr std::size_t kKeysPerMode = 5000;
// The burst a password manager's auto-type or a scanner sends: four-letter codes, each with Space.
constexpr std::size_t kBurstCodes = 2000;
// The default "最大码长": a code of this length with one candidate commits it at once.
constexpr std::size_t kMaximumCodeLength = 4;
// Keys of each round-trip measure, pressed and released.
constexpr int kRoundTripKeys = 1000;
constexpr auto kPreparationLimit = 60s;
constexpr auto kFirstSentenceLimit = 120s;
// A burst of the sentence schema, as code and as the sentence it writes.
constexpr char kSentenceBurst[] = "trwukhlgwwna ";
constexpr char kSentenceText[] = "我们中国人民";

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts `arguments` with this environment and the `extra` variables ("NAME=value"); -1 when
// it cannot start.
pid_t Spawn(const std::vector<std::string>& arguments, std::vector<std::string> extra = {}) {
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : extra)
    envp.push_back(variable.data());
  for (char** variable = environ; *variable != nullptr; ++variable)
    envp.push_back(*variable);
  envp.push_back(nullptr);
  pid_t pid = -1;
  return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

int Wait(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Run(const std::vector<std::string>& arguments) {
  return Wait(Spawn(arguments));
}

// Polls `condition` every 20 ms until it holds or `limit` passes.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= end)
      return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The process of `program` on our session bus (other sessions on the machine run their own
// copies), other than one named `skipped`; -1 when there is none.
pid_t SessionProcess(const std::string& program, const std::string& skipped = {}) {
  const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string wanted = std::string("DBUS_SESSION_BUS_ADDRESS=") + (address ? address : "");
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::error_code error;
    if (fs::read_symlink(entry.path() / "exe", error).string() != program ||
        (!skipped.empty() && ReadText(entry.path() / "comm") == skipped + "\n"))
      continue;
    std::istringstream variables(ReadText(entry.path() / "environ"));
    for (std::string variable; std::getline(variables, variable, '\0');)
      if (variable == wanted)
        return static_cast<pid_t>(std::stol(name));
  }
  return -1;
}

// The running program of this session, not its keeper. (The IBus daemon that starts it passes
// no IBus address, but the session bus's.)
pid_t ServicePid() {
  return SessionProcess(
      fs::weakly_canonical(fs::path(TOLVANE_BUNDLE_RESOURCES) / "../MacOS/Tolvane").string(),
      "TolvaneKeeper");
}

// The session's IBus daemon, which routes every key between the window and the service.
pid_t DaemonPid() {
  return SessionProcess("/usr/bin/ibus-daemon");
}

// A size line of /proc/PID/status ("VmRSS", "VmHWM") in MiB.
double StatusMib(pid_t pid, const std::string& field) {
  std::istringstream status(ReadText("/proc/" + std::to_string(pid) + "/status"));
  const std::string prefix = field + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(prefix, 0) == 0)
      return std::stod(line.substr(prefix.size())) / 1024;
  return 0;
}

double ResidentMib(pid_t pid) {
  return StatusMib(pid, "VmRSS");
}

// User and system CPU time the process has used so far, in milliseconds.
double CpuMs(pid_t pid) {
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  // The command name in parentheses may hold spaces; the fields are counted after it.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
  if (values.size() < 13)
    return 0;
  // Fields 14 and 15 of the line (utime, stime) are the 12th and 13th after the name.
  const double ticks = std::stod(values[11]) + std::stod(values[12]);
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The GTK window of entries whose state file tells what each entry holds; with `withoutInputMethod`
// its entries use GTK's own simple input context instead of IBus.
class EntryWindow : public platform::testing::EntryWindow {
 public:
  explicit EntryWindow(const fs::path& state, bool withoutInputMethod = false)
      : platform::testing::EntryWindow(
            state, Spawn({TOLVANE_E2E_WINDOW, state.string()},
                         withoutInputMethod
                             ? std::vector<std::string>{"GTK_IM_MODULE=gtk-im-context-simple"}
                             : std::vector<std::string>{})) {}

  std::string text() const { return fields()["first"]; }
  bool focused() const { return fields()["focus"] == "first"; }

  // The entry's text once nothing is composed and it has not changed for two seconds.
  std::string settledText() const {
    std::string last = text();
    auto since = Clock::now();
    WaitFor(
        [&] {
          const auto now = fields();
          if (now.at("first") != last || !now.at("preedit").empty()) {
            last = now.at("first");
            since = Clock::now();
          }
          return Clock::now() - since >= 2s;
        },
        120s);
    return last;
  }
};

int Xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"timeout", "300", "xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return Run(command);
}

// Codes of the built-in table whose one candidate is a single character that the default
// character set ("常用字集") shows, with that character: a code whose only candidate is hidden
// writes nothing.
std::vector<std::pair<std::string, std::string>> SingleCandidateCodes() {
  const auto shown = core::CharacterSet::Bundled();
  std::ifstream in(fs::path(TOLVANE_BUNDLE_RESOURCES) / "Tables" / fs::u8path(kSingle) /
                   fs::u8path(std::string(kSingle) + ".txt"));
  std::map<std::string, std::vector<std::string>> words;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string code, word;
    if (line[0] != '#' && fields >> code >> word && code.size() >= 2)
      words[code].push_back(word);
  }
  std::vector<std::pair<std::string, std::string>> codes;
  for (const auto& [code, list] : words) {
    const auto units = platform::DecodeStrictUtf8(list.front());
    if (list.size() == 1 && units && units->size() == 1 && shown->Allows(*units, false))
      codes.emplace_back(code, list.front());
  }
  return codes;
}

long LostOrDoubled(const std::string& expected, const std::string& seen) {
  return bench::LostOrDoubled(platform::DecodeStrictUtf8(expected).value_or(u""),
                              platform::DecodeStrictUtf8(seen).value_or(u""));
}

// The text after `before` in `after`; all of `after` if the entry was changed before it.
std::string Added(const std::string& before, const std::string& after) {
  return after.rfind(before, 0) == 0 ? after.substr(before.size()) : after;
}

// The schema the running program has stored as selected; it is saved before the newly chosen
// schema takes its first key.
std::string SelectedSchema() {
  const char* config = getenv("TOLVANE_TEST_CONFIG");
  if (config == nullptr)
    return {};
  static const std::regex schema(R"re("schema"\s*:\s*"([^"]*)")re");
  std::smatch match;
  const std::string text = ReadText(fs::path(config).parent_path() / "selection.json");
  return std::regex_search(text, match, schema) ? match[1].str() : std::string();
}

bool SentenceSelected() {
  return SelectedSchema() == kSentenceSelection;
}

// Presses the sentence shortcut, a toggle, once to reach `sentence`; true once the selection
// says so.
bool ToggleSentence(bool sentence) {
  if (SentenceSelected() != sentence)
    Xdotool({"key", "ctrl+shift+j"});
  if (WaitFor([&] { return SentenceSelected() == sentence; }, 5s))
    return true;
  std::fprintf(stderr, "the sentence shortcut did not change the schema\n");
  return false;
}

// Chooses 桐整句 and waits for its first sentence. Before its data is prepared the shortcut only
// beeps, so it is pressed again only while the selection still names another schema; once
// chosen, the first sentence may take long (the decoder starts), and is awaited, not toggled.
bool ChooseSentence(const EntryWindow& window, Clock::time_point deadline) {
  while (!SentenceSelected()) {
    if (Clock::now() >= deadline)
      return false;
    Xdotool({"key", "ctrl+shift+j"});
    WaitFor(SentenceSelected, 1s);
  }
  const std::string before = window.settledText();
  Xdotool({"key", "--delay", "40", "t", "r", "w", "u", "space"});
  return WaitFor([&] { return Added(before, window.text()) == "我们"; },
                 std::chrono::duration_cast<std::chrono::milliseconds>(kFirstSentenceLimit));
}

// Keys to type and the text they should write.
struct KeyStream {
  std::string typed;
  std::string expected;
};

// Codes of one single-character candidate, each with Space; a code of the maximum length
// commits its candidate at once, and the Space after it is typed as a space.
KeyStream TableStream(const std::vector<std::pair<std::string, std::string>>& codes) {
  KeyStream stream;
  for (std::size_t i = 0; stream.typed.size() < kKeysPerMode; ++i) {
    const auto& [code, word] = codes[(i * 7919) % codes.size()];
    stream.typed += code + " ";
    stream.expected += word + (code.size() >= kMaximumCodeLength ? " " : "");
  }
  return stream;
}

// The burst: `kBurstCodes` codes of four letters, each committed at once and followed by a space.
KeyStream BurstStream(const std::vector<std::pair<std::string, std::string>>& codes) {
  std::vector<std::pair<std::string, std::string>> full;
  for (const auto& entry : codes)
    if (entry.first.size() == kMaximumCodeLength)
      full.push_back(entry);
  KeyStream stream;
  for (std::size_t i = 0; !full.empty() && i < kBurstCodes; ++i) {
    const auto& [code, word] = full[(i * 7919) % full.size()];
    stream.typed += code + " ";
    stream.expected += word + " ";
  }
  return stream;
}

KeyStream SentenceStream() {
  KeyStream stream;
  while (stream.typed.size() < kKeysPerMode) {
    stream.typed += kSentenceBurst;
    stream.expected += kSentenceText;
  }
  return stream;
}

// Types `typed` with no delay between keys; the characters lost or doubled against `expected`.
long TypeAtFullSpeed(const EntryWindow& window, const std::string& typed,
                     const std::string& expected) {
  const std::string before = window.settledText();
  Xdotool({"type", "--delay", "0", typed});
  return LostOrDoubled(expected, Added(before, window.settledText()));
}

void Print(const char* key, double value) {
  std::printf("%s %.2f\n", key, value);
  std::fflush(stdout);
}

// True once the window has the focus; says so on stderr when it never takes it.
bool TakesFocus(const EntryWindow& window) {
  if (WaitFor([&] { return window.focused(); }, 20s))
    return true;
  std::fprintf(stderr, "the entry window did not take the focus\n");
  return false;
}

// The service's memory once the sentence schema, the last built-in to be prepared, writes its
// first sentence, or at the limit, once it stops growing; true when the sentence was written.
bool MeasureMemory(const EntryWindow& window, pid_t service, Clock::time_point started) {
  const bool sentenceReady = ChooseSentence(window, started + kPreparationLimit);
  double resident = ResidentMib(service);
  WaitFor(
      [&] {
        const double now = ResidentMib(service);
        const bool settled = now - resident < 1;
        resident = std::max(resident, now);
        return settled;
      },
      2s);
  Print("service_resident_mib", resident);
  Print("service_peak_mib", StatusMib(service, "VmHWM"));
  return sentenceReady;
}

// Table input in 桐码单字, then the burst of the same schema, whose CPU time in the service is
// its cost per key; the table stream's faults.
long MeasureTable(const EntryWindow& window, pid_t service, const KeyStream& table,
                  const KeyStream& burst) {
  const long tableFaults = TypeAtFullSpeed(window, table.typed, table.expected);
  std::printf("lost_or_doubled_table %ld\n", tableFaults);
  std::fflush(stdout);
  const pid_t daemon = DaemonPid();
  const double cpuBefore = CpuMs(service), daemonBefore = daemon > 0 ? CpuMs(daemon) : 0;
  const long burstFaults = TypeAtFullSpeed(window, burst.typed, burst.expected);
  const auto keys = static_cast<double>(burst.typed.size());
  Print("cpu_per_key_ms", (CpuMs(service) - cpuBefore) / keys);
  if (daemon > 0)
    Print("daemon_cpu_per_key_ms", (CpuMs(daemon) - daemonBefore) / keys);
  std::printf("burst_10000_lost_or_garbled %ld\n", burstFaults);
  std::fflush(stdout);
  return tableFaults;
}

// A key's round trip from an application that waits for each answer, through the engine and
// without one; last, since the measuring context takes the daemon's focus from the window.
bool MeasureRoundTrips() {
  const auto engine = MeasureKeyRoundTrip(true, kRoundTripKeys);
  const auto daemonOnly = MeasureKeyRoundTrip(false, kRoundTripKeys);
  if (!engine || !daemonOnly) {
    std::fprintf(stderr, "no IBus daemon answered the round trips\n");
    return false;
  }
  Print("key_round_trip_p50_ms", engine->p50Ms);
  Print("key_round_trip_p99_ms", engine->p99Ms);
  Print("key_round_trip_without_engine_p50_ms", daemonOnly->p50Ms);
  Print("key_round_trip_without_engine_p99_ms", daemonOnly->p99Ms);
  return true;
}

}  // namespace

int MeasureService() {
  const auto started = Clock::now();
  const pid_t service = ServicePid();
  if (service <= 0) {
    std::fprintf(stderr, "the running program of this session was not found\n");
    return 1;
  }
  const auto codes = SingleCandidateCodes();
  if (codes.empty())
    return 1;
  // The entry window rewrites its state file at every change. On a disk each rewrite waits for
  // the disk, the window falls seconds behind a full-speed typist and the X server then drops
  // keys before any input method sees them; so its state lives in memory.
  if (fs::is_directory("/dev/shm"))
    setenv("TMPDIR", "/dev/shm", 1);
  const test_support::TemporaryFolder states;
  const KeyStream table = TableStream(codes);
  const KeyStream sentence = SentenceStream();

  // What X delivers at full speed to the same window without an input method: the share of
  // the figures below that is not ours.
  {
    EntryWindow plain(states.path() / "plain-state", true);
    if (!TakesFocus(plain))
      return 1;
    Print("lost_without_input_method",
          static_cast<double>(TypeAtFullSpeed(plain, table.typed, table.typed)));
  }

  EntryWindow window(states.path() / "entry-state");
  if (!TakesFocus(window))
    return 1;
  const bool sentenceReady = MeasureMemory(window, service, started);
  if (sentenceReady && !ToggleSentence(false))
    return 1;
  const long tableFaults = MeasureTable(window, service, table, BurstStream(codes));

  // Sentence input in 桐整句: bursts each ended by Space.
  if (!sentenceReady && !ChooseSentence(window, Clock::now() + 2 * kPreparationLimit)) {
    std::fprintf(stderr, "the sentence schema never became ready: sentence input not measured\n");
    return 1;
  }
  if (sentenceReady && !ToggleSentence(true))
    return 1;
  const long sentenceFaults = TypeAtFullSpeed(window, sentence.typed, sentence.expected);
  std::printf("lost_or_doubled_sentence %ld\n", sentenceFaults);
  std::printf("lost_or_doubled %ld\n", tableFaults + sentenceFaults);
  std::fflush(stdout);
  return MeasureRoundTrips() ? 0 : 1;
}

}  // namespace tolvane::bench
