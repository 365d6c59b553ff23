// Keys typed with xdotool into a real GTK 3 window, through a real IBus daemon, to the small
// input method of e2e_input_engine.cpp: marked text and commits arrive once, in the right
// entry, the caret rectangle arrives, a password field gets its keys untouched, and a menu
// choice made while a pop-up holds the keyboard acts on the entry that had it.
//
// Run outside a session, each test starts itself again through scripts/run, which gives it a
// private display, bus and IBus daemon with the engine selected.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "entry_window_fixture.h"
#include "platform/input_method_server.h"
#include "platform/main_loop.h"
#include "platform_fixture.h"

extern char** environ;

namespace tolvane::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

int runProgram(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (auto& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> readLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

bool insideSession() {
  return std::getenv("TOLVANE_RUN_INSIDE") != nullptr;
}

void keys(const std::vector<std::string>& names) {
  std::vector<std::string> arguments{"xdotool", "key", "--delay", "30"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  ASSERT_EQ(runProgram(arguments), 0);
}

// Activates the property `key` of the engine, as a click in the desktop's input menu does: as the
// desktop's panel, whose clicks the daemon passes to the engine of the context it has focused.
// 0 when the click was sent.
int activateProperty(const std::string& key) {
  const char* address = std::getenv("IBUS_ADDRESS");
  GError* error = nullptr;
  GDBusConnection* panel =
      address == nullptr
          ? nullptr
          : g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
  if (panel == nullptr)
    return 1;
  GVariant* owned = g_dbus_connection_call_sync(
      panel, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.IBus.Panel", 0u), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  guint ownership = 0;
  if (owned != nullptr) {
    g_variant_get(owned, "(u)", &ownership);
    g_variant_unref(owned);
  }
  constexpr guint kPrimaryOwner = 1;
  const bool sent = ownership == kPrimaryOwner &&
                    g_dbus_connection_emit_signal(
                        panel, nullptr, "/org/freedesktop/IBus/Panel", "org.freedesktop.IBus.Panel",
                        "PropertyActivate", g_variant_new("(su)", key.c_str(), 1u), nullptr) &&
                    g_dbus_connection_flush_sync(panel, nullptr, nullptr);
  // The daemon handles the panel's messages in order: the click before the panel's leaving.
  g_dbus_connection_close_sync(panel, nullptr, nullptr);
  g_object_unref(panel);
  if (error != nullptr)
    g_error_free(error);
  return sent ? 0 : 1;
}

class IBusInputE2E : public ::testing::Test {
 protected:
  // Outside the session: run this very test again inside one and report its result.
  bool rerunInsideSession(const std::map<std::string, std::string>& environment = {}) {
    if (insideSession())
      return false;
    for (const auto& [name, value] : environment)
      setenv(name.c_str(), value.c_str(), 1);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    setenv("TOLVANE_E2E_LOG", (temp_.path() / "engine.log").c_str(), 1);
    setenv("TOLVANE_RUN_ENGINE", TOLVANE_E2E_ENGINE, 1);
    setenv("TOLVANE_BUILD", TOLVANE_E2E_BUILD_DIR, 1);
    setenv("TOLVANE_TEST_CONFIG", (temp_.path() / "config.txt").c_str(), 1);
    unsetenv("DISPLAY");  // always a private Xvfb, never the desktop the tests run on
    unsetenv("WAYLAND_DISPLAY");
    const std::string run = std::string(TOLVANE_SOURCE_DIR) + "/scripts/run";
    const int status = runProgram({run, "--no-build", "--", TOLVANE_E2E_SELF, filter});
    std::string calls;
    for (const std::string& line : readLines(temp_.path() / "engine.log"))
      calls += line + "\n";
    EXPECT_EQ(status, 0) << "controller calls:\n" << calls;
    return true;
  }

  fs::path engineLog() const { return std::getenv("TOLVANE_E2E_LOG"); }
  testing::TempDir temp_;
};

// The entry drops the shown code when it loses the focus. Once another entry has had the
// focus, the code is dropped in the controller too: it is written nowhere and does not come
// back. (A round trip through a pop-up keeps it: see the menu test below.)
TEST_F(IBusInputE2E, ACompositionLeftForAnotherEntryIsWrittenNowhere) {
  if (rerunInsideSession())
    return;
  testing::EntryWindow window(temp_.path() / "state", TOLVANE_E2E_WINDOW);
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));

  keys({"n", "i"});
  ASSERT_TRUE(window.reaches({{"preedit", "ni"}, {"first", ""}}));
  keys({"Tab"});
  ASSERT_TRUE(window.reaches({{"focus", "second"}, {"preedit", ""}, {"first", ""}}));
  keys({"h", "a", "o", "space"});
  ASSERT_TRUE(window.reaches({{"second", "HAO"}, {"first", ""}, {"preedit", ""}}));

  keys({"shift+Tab", "x"});
  ASSERT_TRUE(window.reaches({{"focus", "first"}, {"preedit", "x"}, {"first", ""}}));
  keys({"y", "space"});
  ASSERT_TRUE(window.reaches({{"first", "XY"}, {"second", "HAO"}, {"preedit", ""}}));

  // Keys the controller declines reach the application as typed.
  keys({"1", "space"});
  ASSERT_TRUE(window.reaches({{"first", "XY1 "}, {"second", "HAO"}}));
}

// Passed on mid-composition, a caret key makes GTK reset the composition after moving the caret:
// a commit then lands at the new caret. Held back, the code stays as it was.
TEST_F(IBusInputE2E, CaretKeysLeaveTheCompositionAsItWas) {
  if (rerunInsideSession())
    return;
  testing::EntryWindow window(temp_.path() / "state", TOLVANE_E2E_WINDOW);
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));
  keys({"a", "b", "space", "n", "i"});
  ASSERT_TRUE(window.reaches({{"first", "AB"}, {"preedit", "ni"}}));
  keys({"Left", "Home", "shift+Left", "End", "Up", "Delete", "Prior"});
  keys({"space"});
  ASSERT_TRUE(window.reaches({{"first", "ABNI"}, {"preedit", ""}}));
  // With nothing composed they reach the application.
  keys({"Left", "x", "space"});
  ASSERT_TRUE(window.reaches({{"first", "ABNXI"}}));
}

TEST_F(IBusInputE2E, ACommitMadeAfterFocusLeftWaitsForItsOwnEntry) {
  if (rerunInsideSession({{"TOLVANE_E2E_COMMIT_ON_DEACTIVATE", "1"}}))
    return;
  testing::EntryWindow window(temp_.path() / "state", TOLVANE_E2E_WINDOW);
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));
  keys({"n", "i"});
  ASSERT_TRUE(window.reaches({{"preedit", "ni"}}));
  // The controller commits on focus-out, when the desktop has already moved on.
  keys({"Tab"});
  ASSERT_TRUE(window.reaches({{"focus", "second"}, {"preedit", ""}}));
  keys({"h", "a", "o", "space"});
  ASSERT_TRUE(window.reaches({{"second", "HAO"}, {"first", ""}}));
  keys({"shift+Tab"});
  ASSERT_TRUE(window.reaches({{"focus", "first"}, {"first", "NI"}, {"second", "HAO"}}));
}

TEST_F(IBusInputE2E, DeletionBeforeTheCaretCountsCodePoints) {
  if (rerunInsideSession())
    return;
  testing::EntryWindow window(temp_.path() / "state", TOLVANE_E2E_WINDOW);
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));
  keys({"n", "i", "space", "grave"});
  ASSERT_TRUE(window.reaches({{"first", "NI栖\U0001F600"}}));
  // Three UTF-16 units but two characters: deleting three characters would take the "I".
  keys({"equal"});
  ASSERT_TRUE(window.reaches({{"first", "NI"}}));
}

TEST(RunScript, RunsTheCommandOnceTolvaneIsSelectedAndReturnsItsStatus) {
  unsetenv("TOLVANE_RUN_INSIDE");  // a session of its own, even when started inside one
  setenv("TOLVANE_RUN_ENGINE", TOLVANE_E2E_ENGINE, 1);
  setenv("TOLVANE_BUILD", TOLVANE_E2E_BUILD_DIR, 1);
  unsetenv("TOLVANE_TEST_CONFIG");
  unsetenv("DISPLAY");
  // Exits with `status` only when the engine is the daemon's current one and the data sit
  // under the build folder.
  const std::string check =
      "gdbus call --address \"$IBUS_ADDRESS\" --dest org.freedesktop.IBus "
      "--object-path /org/freedesktop/IBus --method org.freedesktop.DBus.Properties.Get "
      "org.freedesktop.IBus GlobalEngine | grep -q org.tolvane.inputmethod.Tolvane.Hans && "
      "[ \"$TOLVANE_TEST_CONFIG\" = \"$TOLVANE_BUILD/run-data/config.txt\" ] && exit $0; "
      "exit 99";
  const std::string run = std::string(TOLVANE_SOURCE_DIR) + "/scripts/run";
  for (const int status : {0, 7})
    EXPECT_EQ(runProgram({run, "--no-build", "--", "sh", "-c", check, std::to_string(status)}),
              status);
}

TEST(IBusInputServer, StartWithoutADaemonIsUnavailable) {
  testing::TempDir temp;
  // A bus address that cannot be reached and a configuration folder of our own, so that the
  // desktop's real IBus is never found.
  const std::string address = "IBUS_ADDRESS=unix:path=" + (temp.path() / "none").string();
  const std::string config = "XDG_CONFIG_HOME=" + temp.path().string();
  const std::string cache = "XDG_CACHE_HOME=" + temp.path().string();
  EXPECT_EQ(runProgram({"env", "-i", address, config, cache, "HOME=" + temp.path().string(),
                        TOLVANE_E2E_ENGINE}),
            2);
}

TEST_F(IBusInputE2E, CaretRectangleArrivesAndKeysAreTranslated) {
  if (rerunInsideSession())
    return;
  testing::EntryWindow window(temp_.path() / "state", TOLVANE_E2E_WINDOW);
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));
  keys({"shift+a", "x"});
  ASSERT_TRUE(window.reaches({{"preedit", "x"}, {"first", "A"}}));
  bool caret = false, shiftDown = false, letter = false;
  ASSERT_TRUE(RunMainLoopUntil(
      [&] {
        for (const std::string& line : readLines(engineLog())) {
          std::istringstream in(line);
          std::string kind, id;
          in >> kind >> id;
          if (kind == "caret") {
            int x = 0, y = 0, w = 0, h = 0;
            in >> x >> y >> w >> h;
            caret = caret || h > 0;
          } else if (kind == "key") {
            int type = 0, code = 0;
            unsigned flags = 0;
            in >> type >> code >> flags;
            // Left Shift: a flags change already carrying Shift and its left-side bit.
            shiftDown = shiftDown || (type == 2 && code == 56 && flags == 0x20002);
            letter = letter || (type == 0 && code == 7 && flags == 0);
          }
        }
        return caret && shiftDown && letter;
      },
      15s))
      << "caret " << caret << " shift " << shiftDown << " letter " << letter;
  keys({"Escape"});
  ASSERT_TRUE(window.reaches({{"preedit", ""}, {"first", "A"}}));
}

TEST_F(IBusInputE2E, PasswordFieldGetsKeysWithoutComposition) {
  if (rerunInsideSession())
    return;
  testing::EntryWindow window(temp_.path() / "state", TOLVANE_E2E_WINDOW);
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));
  keys({"a", "b"});
  ASSERT_TRUE(window.reaches({{"preedit", "ab"}}));  // the input method is on
  keys({"space", "Tab", "Tab"});
  ASSERT_TRUE(window.reaches({{"focus", "secret"}, {"first", "AB"}}));
  keys({"a", "b", "space"});
  ASSERT_TRUE(window.reaches({{"secret", "ab "}, {"preedit", ""}, {"first", "AB"}}));
}

// While a pop-up menu holds the keyboard, no window has it and the daemon lends the engine to
// a context of its own: a choice in the input menu made then acts on the document that had the
// focus.
TEST_F(IBusInputE2E, AMenuChoiceWhileNoWindowHasTheKeyboardActsOnTheLastDocument) {
  if (rerunInsideSession())
    return;
  testing::EntryWindow window(temp_.path() / "state", TOLVANE_E2E_WINDOW);
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));
  keys({"n", "i"});
  ASSERT_TRUE(window.reaches({{"preedit", "ni"}}));

  // The entry's context menu takes the keyboard while it is shown.
  keys({"shift+F10"});
  ASSERT_TRUE(window.reaches({{"focus", "none"}}));
  // The document's keys name its client; it is deactivated once the daemon has moved the
  // engine away, which it lends to its own context in the same step.
  std::string document;
  for (const std::string& line : readLines(engineLog()))
    if (line.starts_with("key "))
      document = line.substr(4, line.find(' ', 4) - 4);
  ASSERT_FALSE(document.empty());
  ASSERT_TRUE(RunMainLoopUntil(
      [&] {
        for (const std::string& line : readLines(engineLog()))
          if (line == "deactivate " + document)
            return true;
        return false;
      },
      15s));

  ASSERT_EQ(activateProperty("mode"), 0);
  std::string menu;
  ASSERT_TRUE(RunMainLoopUntil(
      [&] {
        for (const std::string& line : readLines(engineLog()))
          if (line.starts_with("menu "))
            menu = line;
        return !menu.empty();
      },
      15s));
  EXPECT_EQ(menu, "menu " + document + " mode");
  // The menu closed, the document has its composition back.
  keys({"Escape"});
  EXPECT_TRUE(window.reaches({{"focus", "first"}, {"preedit", "ni"}}));
}

// The key trace, asked for (TOLVANE_KEY_TRACE=1) or not (any other value): on, each key's steps
// reach the system log in order, each timed; off, nothing typed does.
class KeyTraceE2E : public IBusInputE2E, public ::testing::WithParamInterface<bool> {
 protected:
  std::vector<std::string> systemLog() const {
    std::vector<std::string> logged;
    for (const std::string& line : readLines(engineLog()))
      if (line.starts_with("log "))
        logged.push_back(line.substr(4));
    return logged;
  }
};

TEST_P(KeyTraceE2E, TypedTextReachesTheSystemLogOnlyWithTheTraceOn) {
  const bool on = GetParam();
  if (rerunInsideSession({{"TOLVANE_KEY_TRACE", on ? "1" : "0"}}))
    return;
  testing::EntryWindow window(temp_.path() / "state", TOLVANE_E2E_WINDOW);
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));
  keys({"q", "x", "space"});
  ASSERT_TRUE(window.reaches({{"first", "QX"}, {"preedit", ""}}));
  if (!on) {
    for (const std::string& line : systemLog())
      for (const char* typed : {"\"q\"", "\"qx\"", "QX", "keysym"})
        EXPECT_EQ(line.find(typed), std::string::npos) << line;
    return;
  }
  // One key's steps, in the order they end: the preedit inside the controller's handling.
  const std::vector<std::string> steps = {
      "desktop keysym 0x71 keycode 16 state 0x0 press",
      "translated key-down code 12 flags 0x0 characters \"q\" (",
      "preedit \"q\" (",
      "consumed (",
      "desktop keysym 0x71 keycode 16 state 0x40000000 release",
      "translated key-up code 12 flags 0x0",
      "passed on (",
      "preedit \"qx\" (",
      "desktop keysym 0x20 keycode 57 state 0x0 press",
      "translated key-down code 49 flags 0x0 characters \" \" (",
      "commit \"QX\" (",
      "consumed (",
  };
  std::size_t found = 0;
  std::vector<std::string> logged;
  EXPECT_TRUE(RunMainLoopUntil(
      [&] {
        logged = systemLog();
        found = 0;
        for (const std::string& line : logged)
          if (found < steps.size() && line.find(steps[found]) != std::string::npos)
            ++found;
        return found == steps.size();
      },
      15s))
      << "missing: " << steps[std::min(found, steps.size() - 1)];
  for (const std::string& line : logged) {
    // The session's own messages (an engine selection retried, say) share the log.
    if (!line.starts_with("Tolvane key "))
      continue;
    const bool timed = line.ends_with(" ms)") || line.ends_with(" ms in all)");
    EXPECT_EQ(timed, line.find("desktop keysym") == std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(OffAndOn, KeyTraceE2E, ::testing::Bool());

}  // namespace
}  // namespace tolvane::platform
