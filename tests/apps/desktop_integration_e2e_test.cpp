// The program among the desktop's own parts, in the private session of scripts/run: keys the
// layout moved to other places, an X11-only terminal reached through the daemon's X
// input-method bridge, and the daemon starting the program again after its process was killed.
//
// Keys of a changed layout are sent as the application would send them, keysym and key code
// apart, through an input context of this process: the virtual X server of the session does
// not apply layout options.
//
// Run outside a session, each test starts itself again through scripts/run.

#include <gtest/gtest.h>
#include <ibus.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "platform_fixture.h"
#include "program_session_fixture.h"
#include "table_words_fixture.h"

namespace tolvane::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::ReadText;
using platform::testing::TempDir;

// The only candidate of `code` in the schema of a new data root.
std::string builtInCandidate(const std::string& code) {
  return testing::OnlyCandidate(
      testing::ReadTable(fs::path(TOLVANE_BUNDLE_RESOURCES) / "Tables", "桐码单字"), code);
}

// One key as an application's input module sends it: keysym, evdev code, state before it.
struct Key {
  guint keysym;
  guint code;
  guint state = 0;
};

// An input context of this process on the session's daemon, with what the engine wrote to it.
class Document {
 public:
  Document() {
    ibus_init();
    bus_ = ibus_bus_new();
    context_ = ibus_bus_create_input_context(bus_, "desktop-e2e");
    g_signal_connect(context_, "commit-text", G_CALLBACK(onCommit), this);
    g_signal_connect(context_, "update-preedit-text", G_CALLBACK(onPreedit), this);
    g_signal_connect(context_, "hide-preedit-text", G_CALLBACK(onHidePreedit), this);
    ibus_input_context_set_capabilities(context_, IBUS_CAP_PREEDIT_TEXT | IBUS_CAP_FOCUS);
    ibus_input_context_focus_in(context_);
  }
  ~Document() {
    if (context_ != nullptr) {
      ibus_input_context_focus_out(context_);
      g_signal_handlers_disconnect_by_data(context_, this);
      g_object_unref(context_);
    }
    g_object_unref(bus_);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  bool ready() const { return context_ != nullptr; }

  // Presses and releases `key`; whether the engine took the press.
  bool press(const Key& key) {
    const bool taken = send(key.keysym, key.code, key.state);
    send(key.keysym, key.code, key.state | IBUS_RELEASE_MASK);
    return taken;
  }
  void focusAgain() {
    ibus_input_context_focus_out(context_);
    ibus_input_context_focus_in(context_);
  }

  std::string committed;
  std::string preedit;

 private:
  bool send(guint keysym, guint code, guint state) {
    struct Reply {
      bool done = false;
      bool taken = false;
    } reply;
    ibus_input_context_process_key_event_async(
        context_, keysym, code, state, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* r = static_cast<Reply*>(data);
          r->taken = ibus_input_context_process_key_event_async_finish(IBUS_INPUT_CONTEXT(source),
                                                                       result, nullptr) == TRUE;
          r->done = true;
        },
        &reply);
    platform::RunMainLoopUntil([&] { return reply.done; }, 10s);
    // What the engine wrote for the key arrives after its answer.
    platform::RunMainLoopUntil([] { return false; }, 50ms);
    return reply.taken;
  }
  static void onCommit(IBusInputContext*, IBusText* text, gpointer self) {
    static_cast<Document*>(self)->committed += ibus_text_get_text(text);
  }
  static void onPreedit(IBusInputContext*, IBusText* text, guint, gboolean visible, gpointer self) {
    static_cast<Document*>(self)->preedit = visible ? ibus_text_get_text(text) : "";
  }
  static void onHidePreedit(IBusInputContext*, gpointer self) {
    static_cast<Document*>(self)->preedit.clear();
  }

  IBusBus* bus_ = nullptr;
  IBusInputContext* context_ = nullptr;
};

constexpr Key kA{IBUS_KEY_a, 30};

class DesktopE2E : public ::testing::Test {
 protected:
  bool rerunInsideSession() { return testing::RerunInsideSession(temp_.path()); }
  TempDir temp_;
};

// What a key does after a code: it must be what the key means, wherever the layout put it.
TEST_F(DesktopE2E, KeysMovedByTheLayoutDoWhatTheyMean) {
  if (rerunInsideSession())
    return;
  struct Case {
    const char* option;
    Key moved;      // the key where the option put it
    Key reference;  // the same key in its usual place
  };
  const std::vector<Case> cases = {
      {"caps:swapescape, Caps Lock's key", {IBUS_KEY_Escape, 58}, {IBUS_KEY_Escape, 1}},
      {"caps:swapescape, Escape's key", {IBUS_KEY_Caps_Lock, 1}, {IBUS_KEY_Caps_Lock, 58}},
      {"caps:backspace", {IBUS_KEY_BackSpace, 58}, {IBUS_KEY_BackSpace, 14}},
      {"Return on the menu key", {IBUS_KEY_Return, 127}, {IBUS_KEY_Return, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    std::vector<std::string> outcomes;
    for (const Key& key : {c.moved, c.reference}) {
      Document document;
      ASSERT_TRUE(document.ready());
      ASSERT_TRUE(document.press(kA));
      ASSERT_TRUE(document.press(kA));
      ASSERT_EQ(document.preedit, "aa");
      const bool taken = document.press(key);
      outcomes.push_back(std::string(taken ? "taken" : "passed") + " commit=" + document.committed +
                         " preedit=" + document.preedit);
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
  }
  // ctrl:nocaps: Control from Caps Lock's key makes the next letter no code key.
  for (const guint control : {58u, 29u}) {
    SCOPED_TRACE(control);
    Document document;
    ASSERT_TRUE(document.ready());
    document.press({IBUS_KEY_Control_L, control});
    document.press({IBUS_KEY_a, 30, IBUS_CONTROL_MASK});
    EXPECT_EQ(document.preedit, "");
  }
}

// xterm has only the X input-method protocol; the daemon's bridge connects it.
TEST_F(DesktopE2E, AnXTerminalTypesThroughTheBridge) {
  if (rerunInsideSession())
    return;
  const std::string candidate = builtInCandidate("aa");
  ASSERT_FALSE(candidate.empty());
  const fs::path out = temp_.path() / "typed";
  // Lines until one holds text: a Return that overtakes the bridge's commit ends an empty one
  // (the order at speed is the application matrix's concern, not this test's).
  const std::string script =
      "while IFS= read -r line; do [ -n \"$line\" ] && break; done; "
      "printf %s \"$line\" > '" +
      out.string() + "'";
  const std::string title = "tolvane-xim-" + std::to_string(getpid());
  pid_t terminal = -1;
  {
    std::vector<std::string> words = {"xterm", "-T", title, "-e", "sh", "-c", script};
    std::vector<char*> argv;
    for (auto& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    terminal = fork();
    if (terminal == 0) {
      execvp(argv[0], argv.data());
      _exit(127);
    }
  }
  ASSERT_GT(terminal, 0);
  ASSERT_TRUE(testing::ActivateWindow(title));
  testing::PressKeys({"a", "a", "space"});
  for (int tries = 0; tries < 5 && !fs::exists(out); ++tries) {
    testing::PressKeys({"Return"});
    platform::RunMainLoopUntil([&] { return fs::exists(out); }, 4s);
  }
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(ReadText(out), candidate);
  kill(terminal, SIGTERM);
  waitpid(terminal, nullptr, 0);
}

// The program's process of this session (the one with this session's data root) that serves
// the engine: the child of its keeper; 0 for none.
pid_t engineProcess() {
  const std::string program = fs::canonical(TOLVANE_PROGRAM).string();
  const std::string data = std::string("TOLVANE_TEST_CONFIG=") + std::getenv("TOLVANE_TEST_CONFIG");
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::error_code failed;
    if (fs::read_symlink(entry.path() / "exe", failed).string() != program || failed)
      continue;
    std::string environment = ReadText(entry.path() / "environ");
    std::replace(environment.begin(), environment.end(), '\0', '\n');
    if (("\n" + environment).find("\n" + data + "\n") == std::string::npos)
      continue;
    // "pid (name) state ppid ...".
    std::istringstream stat(
        ReadText(entry.path() / "stat").substr(ReadText(entry.path() / "stat").rfind(')') + 2));
    std::string state;
    pid_t parent = 0;
    stat >> state >> parent;
    parents[static_cast<pid_t>(std::stol(name))] = parent;
  }
  for (const auto& [pid, parent] : parents)
    if (parents.count(parent) > 0 || parents.size() == 1)
      return pid;
  return 0;
}

TEST_F(DesktopE2E, TheEngineComesBackAfterItsProcessIsKilled) {
  if (rerunInsideSession())
    return;
  const std::string candidate = builtInCandidate("aa");
  ASSERT_FALSE(candidate.empty());
  const std::string schema = testing::SelectedSchema();
  Document document;
  ASSERT_TRUE(document.ready());
  for (const Key& key : {kA, kA, Key{IBUS_KEY_space, 57}})
    document.press(key);
  ASSERT_EQ(document.committed, candidate);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const pid_t first = engineProcess();
    ASSERT_GT(first, 0);
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return engineProcess() != first; }, 10s));
    // The next focus or key brings it back; keys typed once it serves again are its own.
    document.committed.clear();
    EXPECT_TRUE(platform::RunMainLoopUntil(
        [&] {
          document.focusAgain();
          return document.press(kA) && document.preedit == "a";
        },
        10s));
    document.press(kA);
    document.press({IBUS_KEY_space, 57});
    EXPECT_EQ(document.committed, candidate);
    EXPECT_EQ(testing::SelectedSchema(), schema);
  }
}

}  // namespace
}  // namespace tolvane::app
