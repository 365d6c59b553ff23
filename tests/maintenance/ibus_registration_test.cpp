// Registration against a real IBus: a private message bus and IBus daemon, with the home,
// configuration, data and cache folders and the settings store in a temporary folder.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "maintenance/tool/ibus_input_sources.h"
#include "maintenance/tool/input_source.h"
#include "maintenance/tool/installation.h"
#include "maintenance/tool/stop_input.h"
#include "maintenance_fixture.h"
#include "platform/main_loop.h"
#include "platform_fixture.h"
#include "tests/support/home_folders.h"

extern char** environ;

namespace tolvane::maintenance {
namespace {

namespace fs = std::filesystem;
constexpr const char* kEnglish = "xkb:us::eng";

class IBusRegistrationTest : public ::testing::Test {
 protected:
  // GLib reads the user folders once per process, so one temporary home serves every test.
  static void SetUpTestSuite() {
    folder = new platform::testing::TempDir();
    bus = new platform::testing::PrivateBus();
    const std::string home = folder->path().string();
    const std::pair<const char*, std::string> variables[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_CACHE_HOME", home + "/.cache"},
        {"GSETTINGS_BACKEND", "keyfile"},
        {"IBUS_ADDRESS", "unix:path=" + home + "/ibus.socket"},
        {"DBUS_SESSION_BUS_ADDRESS", bus->Address()},
    };
    for (const auto& [name, value] : variables)
      setenv(name, value.c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete bus;
    delete folder;
  }

  IBusRegistrationTest() {
    test::MakeProgram(program, "0.99.189");
    fs::remove(program + "/Contents/MacOS/Tolvane");
    fs::copy_file(TOLVANE_IBUS_ENGINE_PEER, program + "/Contents/MacOS/Tolvane");
  }
  ~IBusRegistrationTest() override {
    stopDaemon();
    // The settings store stays open for the whole process: it is emptied, not deleted.
    for (const auto& source : system->sources()) {
      if (source.enabled)
        system->disable(source.identifier);
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder->path())) {
      if (entry.is_regular_file() && entry.path().filename() != "keyfile")
        fs::remove(entry.path());
    }
  }

  // Starts IBus with the component path a login would give it: the one the registration put in
  // the session environment, or IBus's own default without one. Started as a login script
  // starts it (`loginScript`), it has no IBUS_COMPONENT_PATH at all.
  void startDaemon(bool loginScript = false) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!std::string_view(*entry).starts_with("IBUS_COMPONENT_PATH="))
        environment.emplace_back(*entry);
    }
    const std::string login = sessionEnvironment();
    const std::string unset = "${IBUS_COMPONENT_PATH:-/usr/share/ibus/component}";
    if (const auto at = login.find(unset); at != std::string::npos && !loginScript) {
      std::string line = login.substr(0, login.find('\n'));
      line.replace(at, unset.size(), "/usr/share/ibus/component");
      environment.push_back(line);
    }
    std::vector<std::string> words = {
        "ibus-daemon",      "--panel=disable",
        "--config=disable", "--emoji-extension=disable",
        "--xim=false",      "--address=" + std::string(getenv("IBUS_ADDRESS"))};
    daemon = fork();
    if (daemon == 0) {
      std::vector<char*> argv, envp;
      for (auto& word : words)
        argv.push_back(word.data());
      for (auto& entry : environment)
        envp.push_back(entry.data());
      argv.push_back(nullptr);
      envp.push_back(nullptr);
      freopen("/dev/null", "w", stderr);
      execvpe(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    // Only a running IBus lists layouts that nobody enabled.
    ASSERT_TRUE(platform::RunMainLoopUntil(
        [&] {
          for (const auto& source : system->sources()) {
            if (source.identifier == "xkb:us:dvorak:eng")
              return true;
          }
          return false;
        },
        std::chrono::seconds(20)));
  }
  void stopDaemon() {
    if (daemon <= 0)
      return;
    kill(daemon, SIGTERM);
    waitpid(daemon, nullptr, 0);
    daemon = -1;
    fs::remove(folder->path() / "ibus.socket");
  }
  static std::string sessionEnvironment() {
    return test::ReadFile(folder->path().string() + "/.config/environment.d/60-tolvane-ibus.conf");
  }
  // The X session's start-up file, and what IBUS_ENABLE_SYNC_MODE is once Debian's Xsession
  // has read it after the session's own `settings`.
  static fs::path startupFile() { return folder->path() / ".xsessionrc"; }
  static std::string syncModeOfXSession(const std::string& settings) {
    const std::string command =
        settings + " . '" + startupFile().string() + "'; printf %s \"$IBUS_ENABLE_SYNC_MODE\"";
    const std::vector<std::string> words{"env", "-u", "IBUS_ENABLE_SYNC_MODE", "sh", "-c", command};
    return test::RunCommand(words, {}, true).out;
  }
  static std::string componentFile() {
    return folder->path().string() +
           "/.local/share/tolvane/ibus-component/org.tolvane.inputmethod.Tolvane.xml";
  }
  bool lists(const std::string& identifier) {
    for (const auto& source : system->sources()) {
      if (source.identifier == identifier)
        return true;
    }
    return false;
  }

  static platform::testing::TempDir* folder;
  static platform::testing::PrivateBus* bus;
  test::TestHome build;
  const std::string program = build / test_support::HomeRelative().program;
  std::unique_ptr<InputSourceSystem> system = IBusInputSources();
  const SourceWorker worker = ToolSourceWorker(TOLVANE_MAINTENANCE_PROGRAM);
  pid_t daemon = -1;
};

platform::testing::TempDir* IBusRegistrationTest::folder = nullptr;
platform::testing::PrivateBus* IBusRegistrationTest::bus = nullptr;

TEST_F(IBusRegistrationTest, AFreshInstallIsSelectedAndSurvivesARestartOfIBus) {
  startDaemon();
  ASSERT_EQ(system->enable(kEnglish), 0);
  ASSERT_EQ(system->select(kEnglish), 0);
  const Json before = TLSourceState(*system);
  EXPECT_EQ(before["registered"], false);
  test::WriteFile(startupFile().string(), "export EDITOR=vi\n");

  const Json result = TLRegisterInput(*system, worker, program, before, "", true);
  EXPECT_EQ(result["registered"], true) << result.dump();
  EXPECT_EQ(result["enabled"], true) << result.dump();
  EXPECT_EQ(result["selected"], true) << result.dump();
  EXPECT_EQ(result["current"], kProductSource);
  EXPECT_EQ(result["needs_settings"], false);
  EXPECT_NE(sessionEnvironment().find(fs::path(componentFile()).parent_path().string()),
            std::string::npos);
  EXPECT_NE(sessionEnvironment().find("\nIBUS_ENABLE_SYNC_MODE=true\n"), std::string::npos)
      << "applications handle keys in the order typed";
  // As at an X login that reads no environment.d (IBus started the im-config way), the user's
  // own lines and setting kept.
  EXPECT_TRUE(test::ReadFile(startupFile().string()).starts_with("export EDITOR=vi\n"));
  EXPECT_EQ(syncModeOfXSession(""), "true");
  EXPECT_EQ(syncModeOfXSession("IBUS_ENABLE_SYNC_MODE=0;"), "0");
  EXPECT_NE(test::ReadFile(componentFile())
                .find("<icon>" + program + "/Contents/Resources/Icons/tolvane.svg</icon>"),
            std::string::npos)
      << "the indicator shows the program's own icon";

  // As at the next login: a new IBus knows the product from the session environment alone.
  stopDaemon();
  startDaemon();
  const Json after = TLSourceState(*system);
  EXPECT_EQ(after["registered"], true);
  EXPECT_EQ(after["enabled"], true);
  EXPECT_EQ(worker({"--input-source-state"}), after);
  EXPECT_EQ(system->select(kProductSource), 0);
}

// A daemon started without the session environment (as im-config's login script does) knows
// the product from the registry cache the registration writes, whatever cache was there.
TEST_F(IBusRegistrationTest, ADaemonOfALoginScriptKnowsTheProgramWhateverCacheWasThere) {
  const fs::path cache = folder->path() / ".cache/ibus/bus/registry";
  const fs::path other = folder->path() / "other-components";
  fs::create_directories(other);
  test::WriteFile((other / "other.xml").string(),
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?><component><name>org.example.Other"
                  "</name><exec>/bin/false</exec><version>1</version><engines><engine><name>" +
                      std::string(kProductSource) +
                      "</name><longname>x</longname><language>en</language><layout>us</layout>"
                      "</engine></engines></component>");
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"no cache", [&] { fs::remove(cache); }},
      {"an unreadable cache", [&] { test::WriteFile(cache.string(), "not a registry"); }},
      {"a cache naming another program for the engine",
       [&] {
         const std::string write = "IBUS_COMPONENT_PATH=/usr/share/ibus/component:'" +
                                   other.string() + "' ibus write-cache >/dev/null 2>&1";
         ASSERT_EQ(std::system(write.c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(cache.parent_path());
    c.make();
    startDaemon(true);
    const Json result = TLRegisterInput(*system, worker, program, TLSourceState(*system), "", true);
    EXPECT_EQ(result["registered"], true) << result.dump();
    stopDaemon();
    startDaemon(true);
    EXPECT_TRUE(lists(kProductSource));
    // Selecting it makes the daemon start the registered program, not another one.
    EXPECT_EQ(system->select(kProductSource), 0);
    EXPECT_FALSE(Running(program).empty());
    stopDaemon();
    system->unregisterProgram(program);
  }
}

TEST_F(IBusRegistrationTest, ARemovalSwitchesAwayDisablesAndUnregisters) {
  startDaemon();
  ASSERT_EQ(system->enable(kEnglish), 0);
  const std::string own = "export EDITOR=vi";
  test::WriteFile(startupFile().string(), own);
  const Json registered =
      TLRegisterInput(*system, worker, program, TLSourceState(*system), "", true);
  ASSERT_EQ(system->current(), kProductSource) << registered.dump();

  std::vector<std::string> heard;
  const std::string temporary =
      TLStopInput(*system, program, build / "config.txt", {true, false, {}},
                  [&](const std::string& identifier) { heard.push_back(identifier); });
  EXPECT_EQ(temporary, kEnglish);
  EXPECT_EQ(heard, std::vector<std::string>{kEnglish});
  // IBus lets go of its global engine once the product's process has ended.
  EXPECT_FALSE(IsProductSource(system->current()));
  EXPECT_TRUE(Running(program).empty());
  EXPECT_EQ(TLSourceState(*system)["enabled"], false);
  EXPECT_FALSE(fs::exists(componentFile()));
  EXPECT_FALSE(fs::exists(folder->path() / ".local/share/tolvane"));
  EXPECT_EQ(sessionEnvironment(), "");
  EXPECT_EQ(test::ReadFile(startupFile().string()), own + "\n");
  GSettings* general = g_settings_new("org.freedesktop.ibus.general");
  gchar** order = g_settings_get_strv(general, "engines-order");
  EXPECT_FALSE(g_strv_contains(order, kProductSource));
  g_strfreev(order);
  g_object_unref(general);

  // Nor does a new IBus, as at the next login.
  stopDaemon();
  startDaemon();
  EXPECT_FALSE(lists(kProductSource));
  EXPECT_EQ(TLSourceState(*system)["registered"], false);
}

}  // namespace
}  // namespace tolvane::maintenance
