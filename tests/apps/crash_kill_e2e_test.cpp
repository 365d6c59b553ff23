// The program killed with SIGKILL at random points while it types, saves a candidate pin,
// commits a setting and learns a sentence correction, and a skin import killed the same way:
// after every kill the data root reads back whole, in its old or its new state, and every
// change that had been acknowledged before the kill (committed text shown, a file renamed into
// place, a journal row written) is still there. Asked to end with SIGTERM instead, while it
// works or while it starts, the program ends by itself once what it had queued is written.
//
// Run outside a session, the test starts itself through scripts/run, asked to start no input
// method: inside, the test starts Tolvane itself, selects it and kills it again and again, while
// the IBus daemon and the entry window live on. TOLVANE_KILLS sets the kills of each kind (100);
// TOLVANE_RELIABILITY_REPORT names a file that receives the totals as "key value" lines.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "catalog/profile/profile_files.h"
#include "core/learning/sentence_learning_store.h"
#include "platform/file_lock.h"
#include "platform/main_loop.h"
#include "platform/text/utf8.h"
#include "platform_fixture.h"
#include "program_session_fixture.h"
#include "skins/library/skin_library.h"
#include "table_words_fixture.h"
#include "user_words/user_word_store.h"

extern char** environ;

namespace tolvane::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::ReadText;
using platform::testing::TempDir;
using platform::testing::WriteText;
using testing::Outcome;
using testing::RunProgram;
using testing::Xdotool;

constexpr char kEngineName[] = "org.tolvane.inputmethod.Tolvane.Hans";
constexpr char kTableSchema[] = "桐码单字";  // the schema of a new data root
constexpr char kSentenceSchema[] = "桐整句";

int KillsOfEachKind() {
  const char* text = std::getenv("TOLVANE_KILLS");
  const int kills = text != nullptr ? std::atoi(text) : 0;
  return kills > 0 ? kills : 100;
}

fs::path DataRoot() {
  return fs::path(std::getenv("TOLVANE_TEST_CONFIG")).parent_path();
}

fs::path Config() {
  return std::getenv("TOLVANE_TEST_CONFIG");
}

fs::path AdjustmentFile() {
  return DataRoot() / "码表" / kTableSchema / "用户调整.txt";
}

fs::path LearningJournal() {
  return DataRoot() / "码表" / kSentenceSchema / "自学习-栖桐输入法.txt";
}

// A program started apart from this process, with its output appended to `log`; killed with
// SIGKILL when the object goes.
class Process {
 public:
  Process(const std::vector<std::string>& arguments, const fs::path& log) {
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = log.string();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // A group of its own, so that a kill reaches the service and the keeper that runs it alike.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() { kill(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool running() {
    if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_)
      pid_ = -1;
    return pid_ > 0;
  }
  // How the program ended on its own, once running() has seen it end.
  std::string ending() const {
    if (WIFEXITED(status_))
      return "exit status " + std::to_string(WEXITSTATUS(status_));
    return WIFSIGNALED(status_) ? "signal " + std::to_string(WTERMSIG(status_)) : "still running";
  }

  // Sends `signal` to the program; its keeper passes it on to the service.
  void send(int signal) const {
    if (pid_ > 0)
      ::kill(pid_, signal);
  }
  // The program's exit status once it has ended within 30 s (-1 when a signal ended it); nothing
  // while it still runs.
  std::optional<int> exitStatus() {
    if (!platform::RunMainLoopUntil([this] { return !running(); }, 30s))
      return std::nullopt;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  // Whether the service (the keeper's child) has its main thread waiting on a futex, as in the
  // waits of the program's end, not polling in the main loop.
  bool serviceWaits() const {
    const std::string keeper = std::to_string(pid_);
    std::ifstream children("/proc/" + keeper + "/task/" + keeper + "/children");
    std::string service, where;
    if (!(children >> service))
      return false;
    std::ifstream("/proc/" + service + "/wchan") >> where;
    return where.find("futex") != std::string::npos;
  }

  // SIGKILL to the whole group (the service and its keeper), then the waits; true when the
  // signal was what ended it.
  bool kill() {
    if (pid_ <= 0)
      return false;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // The service, a child of the keeper, is gone once nothing of the group is left (or only
    // its remains, while the system has not reaped them).
    platform::RunMainLoopUntil([this] { return ::kill(-pid_, 0) != 0; }, std::chrono::seconds(2));
    pid_ = -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

// xdotool's arguments that press the letters of `code`, then `then`, 40 ms apart.
std::vector<std::string> Keys(const std::string& code, const std::vector<std::string>& then) {
  std::vector<std::string> keys{"key", "--delay", "40"};
  for (const char letter : code)
    keys.emplace_back(1, letter);
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// Tolvane started over the session's data root and selected as the daemon's engine. The daemon
// gives a newly selected engine to the focused field only when focus next arrives there. Null,
// with `why` set, when the program does not come to have the field.
std::unique_ptr<Process> StartEngine(const fs::path& log, testing::EntryWindow& window,
                                     std::string& why) {
  fs::remove(log);  // the log then holds this start's output alone
  auto engine = std::make_unique<Process>(std::vector<std::string>{TOLVANE_PROGRAM}, log);
  const bool selected = platform::RunMainLoopUntil(
      [&] {
        if (!engine->running())
          return true;
        return RunProgram({"timeout", "5", "gdbus", "call", "--address",
                           std::getenv("IBUS_ADDRESS"), "--dest", "org.freedesktop.IBus",
                           "--object-path", "/org/freedesktop/IBus", "--method",
                           "org.freedesktop.IBus.SetGlobalEngine", kEngineName})
                   .status == 0;
      },
      30s);
  if (!selected || !engine->running()) {
    why = engine->running() ? "never selected" : "ended by itself: " + engine->ending();
    return nullptr;
  }
  // Focus arriving by the keyboard selects the entry's text; End keeps it from being typed over.
  // A Tab the killed program never took may have moved the focus on; Shift+Tab brings it back.
  testing::PressKeys({"Tab"});
  bool first = false;
  for (int step = 0; step < 3 && !first; ++step) {
    testing::PressKeys({"shift+Tab"});
    first = window.reaches({{"focus", "first"}}, 2s);
  }
  testing::PressKeys({"End"});
  if (!first) {
    why = "the entry never had the focus";
    return nullptr;
  }
  // The program has the field once a letter shows marked; Escape takes it back.
  for (int attempt = 0; attempt < 20; ++attempt) {
    testing::PressKeys({"a"});
    const bool marked =
        platform::RunMainLoopUntil([&] { return !window.fields()["preedit"].empty(); }, 1s);
    testing::PressKeys({"Escape"});
    if (marked && window.reaches({{"preedit", ""}}, 2s))
      return engine;
  }
  why = engine->running() ? "no letter ever showed marked" : "ended by itself: " + engine->ending();
  return nullptr;
}

// Whether a process waits for the lock on `file`: a blocked request shows in /proc/locks with
// "->" before it.
bool LockAwaited(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0)
    return false;
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos)
      return true;
  return false;
}

// A shared lock on a file's lock side file for as long as it lives: readers go on, a writer
// waits.
class SharedLock {
 public:
  explicit SharedLock(const fs::path& file)
      : fd_(::open((fs::path(file) += ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0)
      ::flock(fd_, LOCK_SH);
  }
  ~SharedLock() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  SharedLock(const SharedLock&) = delete;
  SharedLock& operator=(const SharedLock&) = delete;

 private:
  int fd_;
};

// What one reading of the data root found: empty when every file read back whole.
std::string Damage() {
  std::string damage;
  platform::Error error;
  if (fs::exists(Config()) && !catalog::TLReadProfile(Config(), &error))
    damage += "settings: " + error.message + "\n";
  if (fs::exists(AdjustmentFile())) {
    const auto text = platform::DecodeStrictUtf8(ReadText(AdjustmentFile()));
    if (!text || !user_words::ListWordsFromText(*text, &error))
      damage += "user adjustments: " + error.message + "\n";
  }
  try {
    core::SentenceLearningStore::parse(ReadText(LearningJournal()), true);
  } catch (const std::exception& failure) {
    damage += std::string("learning journal: ") + failure.what() + "\n";
  }
  return damage;
}

std::string CharacterSet() {
  const auto settings = catalog::TLReadProfile(Config(), nullptr);
  return settings ? settings->value("ordinaryCharacterSet", nlohmann::json()).dump() : "";
}

// One kind of work the program is killed in. `observe` reads what has been acknowledged so far
// (before and while the keys go); `kept` says whether what was acknowledged last is still there
// after the kill.
struct Kind {
  std::string name;
  std::string first;               // a code typed first, again until it shows decoded
  std::vector<std::string> keys;   // xdotool's arguments
  std::chrono::milliseconds span;  // the kill falls anywhere in it from the first key on
  std::function<std::string()> observe;
  std::function<bool(const std::string& before, const std::string& acknowledged)> kept;
};

struct Totals {
  int kills = 0, statesIntact = 0, acknowledgedLost = 0, acknowledged = 0;
};

// The rest of the line of `log` that holds `prefix`, or nothing when no line does.
std::optional<std::string> NoticeAfter(const std::string& log, const std::string& prefix) {
  const std::size_t notice = log.find(prefix);
  if (notice == std::string::npos)
    return std::nullopt;
  const std::size_t start = notice + prefix.size();
  return log.substr(start, log.find('\n', start) - start);
}

// The notice names the file passed over, or where it was set aside, beside it, holding `content`
// (the set-aside copy is removed after).
void ExpectNoticeNamesTheFile(const std::string& notice, const fs::path& file,
                              const std::string& content) {
  constexpr char kSetAside[] = "，已移至 ";
  const std::size_t setAside = notice.find(kSetAside);
  if (setAside == std::string::npos) {
    EXPECT_NE(notice.find(file.filename().string()), std::string::npos) << notice;
    return;
  }
  const std::size_t start = setAside + std::strlen(kSetAside);
  const fs::path aside = notice.substr(start, notice.find("：", start) - start);
  EXPECT_EQ(aside.parent_path(), file.parent_path()) << notice;
  EXPECT_EQ(ReadText(aside), content);
  fs::remove(aside);
}

class CrashKillE2E : public ::testing::Test {
 protected:
  void SetUp() override { log_ = temp_.path() / "engine.log"; }

  // Outside the session: runs this very test inside one that starts no input method.
  bool rerunInsideSession() {
    return testing::RerunInsideSession(
        temp_.path(), {{"TOLVANE_RUN_ENGINE", (temp_.path() / "no-engine").string()}});
  }

  // Types the kind's first code until the program shows it decoded, marked in syllables
  // ("trwu khlg"): the sentence schema loads its data after start-up and drops keys until then,
  // and Tab moves through the sentences only once there are some.
  bool composing(const Kind& kind) {
    if (kind.first.empty())
      return true;
    const auto decoded = [&] {
      return window_->fields()["preedit"].find(' ') != std::string::npos;
    };
    for (int attempt = 0; attempt < 30; ++attempt) {
      if (Xdotool(Keys(kind.first, {})).status == 0 && platform::RunMainLoopUntil(decoded, 2s))
        return true;
      testing::PressKeys({"Escape"});
    }
    return false;
  }

  // Runs `kind` once without a kill and waits until it is acknowledged.
  ::testing::AssertionResult works(const Kind& kind) {
    std::string why;
    auto engine = StartEngine(log_, *window_, why);
    if (!engine || !composing(kind))
      return ::testing::AssertionFailure()
             << kind.name << ": no program (" << why << "): " << ReadText(log_);
    const std::string before = kind.observe();
    if (Xdotool(kind.keys).status != 0)
      return ::testing::AssertionFailure() << "xdotool failed";
    std::string seen;
    if (platform::RunMainLoopUntil([&] { return (seen = kind.observe()) != before; }, 30s))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << kind.name << " was never acknowledged: " << seen;
  }

  // `kills` rounds of: start the program, send the keys, kill it at a random point, read back.
  void killDuring(const Kind& kind, int kills) {
    std::uniform_int_distribution<int> point(0, static_cast<int>(kind.span.count()));
    for (int round = 0; round < kills && !HasFailure(); ++round) {
      SCOPED_TRACE(kind.name + " round " + std::to_string(round));
      std::string why;
      auto engine = StartEngine(log_, *window_, why);
      ASSERT_TRUE(engine) << why << ": " << ReadText(log_);
      ASSERT_TRUE(composing(kind));
      const std::string before = kind.observe();
      std::string acknowledged = before;
      const auto killAt =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(point(random_));
      auto keys = std::async(std::launch::async, [&] { return Xdotool(kind.keys); });
      while (std::chrono::steady_clock::now() < killAt) {
        acknowledged = kind.observe();
        std::this_thread::sleep_for(2ms);  // the kill point is drawn at random, not awaited
      }
      const bool killed = engine->kill();
      keys.wait();
      // The entry rewrites its state file in place, so a reading may meet it empty once.
      const bool kept =
          platform::RunMainLoopUntil([&] { return kind.kept(before, acknowledged); }, 2s);
      const std::string damage = Damage();
      ++totals_.kills;
      totals_.statesIntact += killed && damage.empty() ? 1 : 0;
      totals_.acknowledgedLost += kept ? 0 : 1;
      totals_.acknowledged += acknowledged != before ? 1 : 0;
      EXPECT_TRUE(killed) << "the program had ended: " << ReadText(log_);
      EXPECT_EQ(damage, "");
      EXPECT_TRUE(kept) << "acknowledged " << acknowledged << ", now " << kind.observe();
    }
  }

  void openWindow() {
    window_ = std::make_unique<testing::EntryWindow>(temp_.path() / "state");
    ASSERT_TRUE(window_->reaches({{"focus", "first"}}));
  }

  // `kind` once without a kill, then killed again and again; the totals are reported.
  void check(const Kind& kind) {
    ASSERT_TRUE(works(kind));
    killDuring(kind, KillsOfEachKind());
    report();
    EXPECT_GT(totals_.acknowledged, 0) << "every kill fell before the first acknowledgement";
  }

  void report() const {
    const char* file = std::getenv("TOLVANE_RELIABILITY_REPORT");
    if (file == nullptr)
      return;
    std::ofstream(file, std::ios::app)
        << "kills " << totals_.kills << "\nstates_intact " << totals_.statesIntact
        << "\nacknowledged_lost " << totals_.acknowledgedLost << "\n";
  }

  // Starts the program over the data folder as it is, types one code of `schema` and waits for
  // a notice in the log that begins with `expected` (none when it is empty); the program is
  // killed after. Returns the rest of the notice's line.
  std::optional<std::string> typeAndAwaitNotice(const char* schema, const std::string& expected);

  TempDir temp_;
  std::unique_ptr<testing::EntryWindow> window_;
  fs::path log_;
  std::mt19937 random_{std::random_device{}()};
  Totals totals_;
};

// An early code of at most three letters with two common candidates, so that a second one
// shows to be pinned.
std::string PinCode() {
  const testing::Table table =
      testing::ReadTable(fs::path(TOLVANE_BUNDLE_RESOURCES) / "Tables", kTableSchema);
  for (const std::string& code : table.codes) {
    const auto& words = table.rows.at(code);
    if (code.size() <= 3 && std::count_if(words.begin(), words.end(), testing::Common) >= 2)
      return code;
  }
  return {};
}

// What the program committed into the entry: its text less the letters and spaces that reach
// it as they are while no program runs.
std::string Committed(const testing::EntryWindow& window) {
  std::string text = window.fields()["first"];
  std::erase_if(text, [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
  return text;
}

// The acknowledged bytes are all still at the start of `file`.
bool Extends(const fs::path& file, const std::string& acknowledged) {
  return ReadText(file).starts_with(acknowledged);
}

Kind Typing(const testing::EntryWindow& window) {
  return {"typing",
          "",
          Keys("aa", {"space"}),
          300ms,
          [&window] { return Committed(window); },
          [&window](const std::string&, const std::string& acknowledged) {
            return Committed(window).starts_with(acknowledged);
          }};
}

Kind Pinning() {
  return {"pinning a candidate",
          "",
          Keys(PinCode(), {"ctrl+2", "space"}),
          500ms,
          [] { return ReadText(AdjustmentFile()); },
          [](const std::string&, const std::string& acknowledged) {
            return Extends(AdjustmentFile(), acknowledged);
          }};
}

// Control+J switches the character set: one commit of the settings a round.
Kind CommittingASetting() {
  return {"committing a setting",
          "",
          {"key", "ctrl+j"},
          300ms,
          CharacterSet,
          [](const std::string& before, const std::string& acknowledged) {
            return acknowledged == before || CharacterSet() == acknowledged;
          }};
}

// Tab picks the second sentence, Space commits it: a correction, learned at once. A row being
// written when the journal was read is not yet acknowledged.
Kind Learning() {
  return {"learning a correction",
          "trwukhlg",
          {"key", "--delay", "40", "Tab", "space"},
          600ms,
          [] { return ReadText(LearningJournal()); },
          [](const std::string&, const std::string& acknowledged) {
            const std::size_t whole = core::SentenceLearningStore::intactLength(acknowledged);
            return Extends(LearningJournal(), acknowledged.substr(0, whole));
          }};
}

TEST_F(CrashKillE2E, KilledWhileTyping) {
  if (rerunInsideSession())
    return;
  ASSERT_NO_FATAL_FAILURE(openWindow());
  check(Typing(*window_));
}

TEST_F(CrashKillE2E, KilledWhilePinningACandidate) {
  if (rerunInsideSession())
    return;
  ASSERT_FALSE(PinCode().empty());
  ASSERT_NO_FATAL_FAILURE(openWindow());
  check(Pinning());
}

TEST_F(CrashKillE2E, KilledWhileCommittingASetting) {
  if (rerunInsideSession())
    return;
  ASSERT_NO_FATAL_FAILURE(openWindow());
  check(CommittingASetting());
}

TEST_F(CrashKillE2E, KilledWhileLearningACorrection) {
  if (rerunInsideSession())
    return;
  ASSERT_NO_FATAL_FAILURE(openWindow());
  // A first commit writes the settings; the sentence schema is selected while no program runs.
  ASSERT_TRUE(works(CommittingASetting()));
  auto settings = catalog::TLReadProfile(Config(), nullptr);
  ASSERT_TRUE(settings);
  (*settings)["schema"] = kSentenceSchema;
  ASSERT_TRUE(catalog::TLWriteProfile(Config(), *settings, nullptr));
  check(Learning());
}

// The bundle's file that the data folder's `file` is a copy of (whether or not there is one).
fs::path BuiltIn(const fs::path& file) {
  const fs::path relative = file.lexically_relative(DataRoot());
  const fs::path resources(TOLVANE_BUNDLE_RESOURCES);
  return *relative.begin() == "码表" ? resources / "Tables" / relative.lexically_relative("码表")
                                     : resources / relative;
}

// Selects `schema` while no program runs.
void SelectSchema(const std::string& schema) {
  fs::create_directories(DataRoot());
  auto settings = catalog::TLReadProfile(Config(), nullptr);
  ASSERT_TRUE(settings);
  (*settings)["schema"] = schema;
  ASSERT_TRUE(catalog::TLWriteProfile(Config(), *settings, nullptr));
}

// SIGTERM right after the keys' commit shows: the program ends by itself, and the pin and the
// learned correction those keys queued for the disk are there, whole. The correction is held
// up behind the journal's lock until the program has begun to end, so only the end's wait for
// queued work can write it.
TEST_F(CrashKillE2E, ATerminationWritesWhatTheLastKeysQueued) {
  if (rerunInsideSession())
    return;
  ASSERT_FALSE(PinCode().empty());
  ASSERT_NO_FATAL_FAILURE(openWindow());
  for (const Kind& kind : {Learning(), Pinning()}) {
    SCOPED_TRACE(kind.name);
    ASSERT_NO_FATAL_FAILURE(SelectSchema(kind.first.empty() ? kTableSchema : kSentenceSchema));
    std::string why;
    auto engine = StartEngine(log_, *window_, why);
    ASSERT_TRUE(engine) << why << ": " << ReadText(log_);
    ASSERT_TRUE(composing(kind)) << ReadText(log_);
    const std::string before = kind.observe(), shown = Committed(*window_);
    auto journal = kind.first.empty() ? nullptr : std::make_unique<SharedLock>(LearningJournal());
    ASSERT_EQ(Xdotool(kind.keys).status, 0);
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return Committed(*window_) != shown; }, 30s));
    if (journal) {
      ASSERT_EQ(kind.observe(), before) << "learned before the program was asked to end";
    }
    engine->send(SIGTERM);
    ASSERT_TRUE(platform::RunMainLoopUntil(
        [&] { return !journal || !engine->running() || engine->serviceWaits(); }, 30s));
    journal.reset();
    EXPECT_EQ(engine->exitStatus(), 0) << ReadText(log_);
    EXPECT_NE(kind.observe(), before);
    EXPECT_EQ(Damage(), "");
  }
}

// A SIGTERM while the program starts (here while it waits for the data folder's layout lock)
// no longer ends it at once: it finishes starting, then ends by itself with status 0.
TEST_F(CrashKillE2E, ATerminationDuringStartUpEndsTheProgramCleanlyOnceStarted) {
  if (rerunInsideSession())
    return;
  const fs::path lock = DataRoot() / ".tolvane/layout.lock";
  fs::create_directories(lock.parent_path());
  std::optional<platform::FileLock> held = platform::FileLock::Acquire(lock);
  Process engine({TOLVANE_PROGRAM}, log_);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return LockAwaited(lock); }, 30s)) << ReadText(log_);
  engine.send(SIGTERM);
  held.reset();
  EXPECT_EQ(engine.exitStatus(), 0) << ReadText(log_);
}

std::optional<std::string> CrashKillE2E::typeAndAwaitNotice(const char* schema,
                                                            const std::string& expected) {
  std::string why;
  auto engine = StartEngine(log_, *window_, why);
  EXPECT_TRUE(engine) << why << ": " << ReadText(log_);
  if (!engine)
    return std::nullopt;
  const std::string shown = Committed(*window_);
  // A sentence code is typed until it shows decoded, then committed with Space.
  const bool sentence = std::string_view(schema) == kSentenceSchema;
  const bool typed = (!sentence || composing(Learning())) &&
                     Xdotool(Keys(sentence ? "" : PinCode(), {"space"})).status == 0 &&
                     platform::RunMainLoopUntil([&] { return Committed(*window_) != shown; }, 10s);
  EXPECT_TRUE(typed) << ReadText(log_);
  // The notice comes once the file is found, which may be after the first keys: the
  // schemas not selected load in the background.
  std::optional<std::string> notice;
  if (!expected.empty()) {
    EXPECT_TRUE(platform::RunMainLoopUntil(
        [&] { return (notice = NoticeAfter(ReadText(log_), expected)).has_value(); }, 30s))
        << expected << ": " << ReadText(log_);
  }
  EXPECT_TRUE(engine->running()) << engine->ending() << ": " << ReadText(log_);
  engine->kill();
  return notice;
}

enum class Told { kNothing, kIrregular, kGarbage, kArchive };

struct DataDamage {
  const char* name;
  std::function<void(const fs::path&)> make;
  Told told;
};

// What a data file can become: `garbage` stands for bytes no reader takes, `archive` for
// garbage that begins as an archive.
std::vector<DataDamage> Damages(const std::string& garbage, const std::string& archive) {
  return {
      // The built-in file, or an empty one where there is none, that nobody may read.
      {"no permission",
       [](const fs::path& file) {
         const fs::path builtIn = BuiltIn(file);
         WriteText(file, fs::exists(builtIn) ? ReadText(builtIn) : "");
         fs::permissions(file, fs::perms::none);
       },
       Told::kNothing},
      {"a folder", [](const fs::path& file) { fs::create_directories(file / "inside"); },
       Told::kIrregular},
      {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       Told::kIrregular},
      {"garbage", [garbage](const fs::path& file) { WriteText(file, garbage); }, Told::kGarbage},
      {"an archive's garbage", [archive](const fs::path& file) { WriteText(file, archive); },
       Told::kArchive},
  };
}

// Whatever one file of the data folder has become (unreadable, a folder, a FIFO, garbage), the
// program starts and types with the rest: the selected table, the skin of its candidate window,
// its user adjustments or the learning journal of the sentence schema. As the superuser the
// file without permissions still reads. The user is told of the rest, in the notice the program
// also copies to its log: a folder or FIFO is passed over, and garbage is set aside beside it,
// kept for the user, or (a skin) gives way to the built-in theme; garbage that begins as an
// archive does too, a skin once the candidate window has tried to draw it.
TEST_F(CrashKillE2E, ADamagedFileInTheDataFolderLeavesTheRestWorking) {
  if (rerunInsideSession())
    return;
  ASSERT_NO_FATAL_FAILURE(openWindow());
  // A whole line: a journal ignores a last line without its end, torn by a crash.
  const std::string garbage("\0\1\2\3\xff\n", 6);
  const std::string archive = std::string("PK\3\4", 4) + garbage;
  const std::string passedOver = "栖桐数据文件不是普通文件，已跳过：";
  const std::string skinFailed = "栖桐皮肤无法使用，已改用内置主题：";
  const struct {
    fs::path file;
    const char* schema;
    std::string irregularNotice;  // how the notice of a folder or FIFO there begins
    std::string garbageNotice;    // and that of the file holding garbage
    std::string archiveNotice;    // and that of garbage that begins as an archive
  } files[] = {
      {DataRoot() / "码表" / kTableSchema / (std::string(kTableSchema) + ".txt"), kTableSchema,
       passedOver, "栖桐码表不是可读的文本，也没有编码词条",
       "栖桐码表不是可读的文本，也没有编码词条"},
      {DataRoot() / "Skins/简约/简约-白绒缝边.ssf", kTableSchema, skinFailed, "栖桐皮肤不是皮肤包",
       "栖桐皮肤无法绘制"},
      {AdjustmentFile(), kTableSchema, passedOver, "栖桐用户调整文件不是可读的文本，也没有调整记录",
       "栖桐用户调整文件不是可读的文本，也没有调整记录"},
      {LearningJournal(), kSentenceSchema, passedOver, "栖桐自学习记录无法解析（",
       "栖桐自学习记录无法解析（"},
  };
  const std::vector<DataDamage> damages = Damages(garbage, archive);
  for (const auto& [file, schema, irregularNotice, garbageNotice, archiveNotice] : files) {
    for (const auto& [damage, make, told] : damages) {
      SCOPED_TRACE(file.filename().string() + ", " + damage);
      SelectSchema(schema);
      fs::create_directories(file.parent_path());
      fs::remove_all(file);
      make(file);
      const std::string expected = told == Told::kGarbage     ? garbageNotice
                                   : told == Told::kArchive   ? archiveNotice
                                   : told == Told::kIrregular ? irregularNotice
                                                              : std::string();
      const std::optional<std::string> notice = typeAndAwaitNotice(schema, expected);
      if (notice)
        ExpectNoticeNamesTheFile(*notice, file, told == Told::kArchive ? archive : garbage);
      // The built-in file is put back, as an installation would.
      fs::remove_all(file);
      if (fs::exists(BuiltIn(file)))
        fs::copy_file(BuiltIn(file), file);
    }
  }
}

// The import has no key of its own in the program, so the library's import runs in a program of
// its own, killed the same way: every skin listed after a kill is whole, and every import that
// had returned its name is listed.
TEST_F(CrashKillE2E, SkinImportsKilledAnywhereLeaveOnlyWholeSkins) {
  const fs::path root = temp_.path() / "data", bundle = temp_.path() / "bundle";
  fs::create_directories(root);
  const fs::path source = temp_.path() / "导入.ssf", record = temp_.path() / "imported.txt";
  fs::copy_file(fs::path(TOLVANE_BUNDLE_RESOURCES) / "Skins/简约/简约-白绒缝边.ssf", source);
  const std::string bytes = ReadText(source);
  skin::TLConfigureSkinLibrary({.bundleResources = [bundle] { return bundle; },
                                .dataRoot = [root] { return root; },
                                .newUuid = {},
                                .displayOrder = {}});
  std::uniform_int_distribution<int> point(0, 60);
  int imported = 0;
  for (int round = 0, kills = KillsOfEachKind(); round < kills; ++round) {
    Process importer({TOLVANE_SKIN_IMPORTER, root.string(), source.string(), record.string()},
                     log_);
    std::this_thread::sleep_for(std::chrono::milliseconds(point(random_)));  // the kill point
    const bool killed = importer.kill();
    ++totals_.kills;
    const std::vector<std::string> listed = skin::TLSkinFilesInResources(bundle);
    const bool whole = std::all_of(listed.begin(), listed.end(), [&](const std::string& name) {
      const auto file = skin::TLSkinURL(name);
      return file && ReadText(*file) == bytes;
    });
    std::istringstream lines(ReadText(record));
    bool kept = true;
    imported = 0;
    for (std::string name; std::getline(lines, name); ++imported)
      kept = kept && std::find(listed.begin(), listed.end(), name) != listed.end();
    totals_.statesIntact += killed && whole ? 1 : 0;
    totals_.acknowledgedLost += kept ? 0 : 1;
    ASSERT_TRUE(killed) << "round " << round << ": " << ReadText(log_);
    ASSERT_TRUE(whole) << "round " << round;
    ASSERT_TRUE(kept) << "round " << round << ": " << ReadText(record);
  }
  report();
  EXPECT_GT(imported, 0);
}

}  // namespace
}  // namespace tolvane::app
