// A new user's journey through the installed product, end to end: the base package is
// installed with its own maintenance tool in a login-like session; the user types a table code,
// a whole sentence and a Rime schema's code into a GTK window, picks a character set and a skin
// from the input menu, adds a word with the menu's add-word window and types it; after the
// next login all of it is kept. An update installs the package again over the installation,
// keeping the user's data; the uninstall takes the program and its registration away and keeps
// the user's words.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalog/profile/profile_files.h"
#include "catalog/settings/property_list_file.h"
#include "login_session_fixture.h"
#include "maintenance_fixture.h"
#include "platform/main_loop.h"
#include "platform/property_list.h"
#include "program_session_fixture.h"
#include "table_words_fixture.h"
#include "tests/support/home_folders.h"

extern char** environ;

namespace tolvane::maintenance::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using app::testing::ActivateWindow;
using app::testing::EntryWindow;
using app::testing::NewWord;
using app::testing::PressKeys;
using app::testing::SelectedSchema;

const std::string kPackage = std::string(TOLVANE_PACKAGES) + "/栖桐输入法安装.app";
constexpr char kTableSchema[] = "桐码单字";  // the schema of a new data root
constexpr char kSentenceSchema[] = "native:桐整句";
constexpr char kAddWordTitle[] = "栖桐 · 手动加词";
constexpr char kRimeSchema[] = "rime:pinyin_simp";
constexpr char kAllCharacters[] = "全字集";  // a new data root shows 常用字集

fs::path dataRoot() {
  return fs::path(Home()) / test_support::HomeRelative().data;
}
fs::path adjustmentFile() {
  return dataRoot() / "码表" / kTableSchema / "用户调整.txt";
}

fs::path stateFolder() {
  return fs::path(Home()) / test_support::HomeRelative().state;
}

// A member of the base install receipt, as text ("true" or "false" for a flag).
std::string receipt(const std::string& key) {
  std::error_code missing;
  if (!fs::exists(stateFolder() / "base.plist", missing))
    return {};
  const platform::PropertyValue document =
      catalog::ReadPropertyListFile(stateFolder() / "base.plist");
  const platform::PropertyValue* value = document.Find(key);
  if (value == nullptr)
    return {};
  if (const bool* flag = value->Get<bool>())
    return *flag ? "true" : "false";
  const std::string* text = value->Get<std::string>();
  return text != nullptr ? *text : std::string();
}

// The copies of replaced programs an update keeps.
std::size_t keptPrograms() {
  const fs::path backups = fs::path(Home()) / test_support::HomeRelative().backups;
  std::error_code missing;
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(backups, missing))
    count += fs::is_directory(entry.path() / "Tolvane.app") ? 1 : 0;
  return count;
}

// What the registration with the desktop leaves in the home folder.
const std::vector<std::string> kRegistrationFiles = {
    "/.local/share/tolvane/ibus-component/org.tolvane.inputmethod.Tolvane.xml",
    "/.config/environment.d/60-tolvane-ibus.conf",
    ("/" + test_support::HomeRelative().programs + "/栖桐输入法维护.app"),
};

// The desktop's input-source state of the engine, as the installed maintenance tool reads it.
Json inputSourceState() {
  const ToolRun state =
      RunCommand({Home() + ("/" + test_support::HomeRelative().programs +
                            "/栖桐输入法维护.app/Contents/Helpers/TolvaneMaintenance"),
                  "--input-source-state"});
  return Json::parse(state.out, nullptr, false);
}

// The stored settings of the data root.
catalog::SettingsDocument settings() {
  platform::Error error;
  const auto document = catalog::TLReadProfile(dataRoot() / "config.txt", &error);
  return document ? *document : catalog::SettingsDocument::object();
}
std::string setting(const std::string& key) {
  const catalog::SettingsDocument document = settings();
  return document.contains(key) && document[key].is_string() ? document[key].get<std::string>()
                                                             : std::string();
}

// The input menu as a desktop panel shows it: the properties the focused engine publishes,
// and a click on one of them.
class InputMenuPanel {
 public:
  InputMenuPanel() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    std::string program = Carried(TOLVANE_JOURNEY_PANEL);
    std::string state = state_.string();
    char* argv[] = {program.data(), state.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    requests_ = ends[1];
  }
  ~InputMenuPanel() {
    close(requests_);
    if (pid_ > 0)
      waitpid(pid_, nullptr, 0);
  }
  InputMenuPanel(const InputMenuPanel&) = delete;
  InputMenuPanel& operator=(const InputMenuPanel&) = delete;

  // Waits until the menu offers the enabled item `key`.
  ::testing::AssertionResult offers(const std::string& key) {
    const bool shown = platform::RunMainLoopUntil(
        [&] {
          for (const std::string& line : Lines(ReadFile(state_.string())))
            if (line.starts_with(key + "\t") && line.ends_with("\t1"))
              return true;
          return false;
        },
        60s);
    if (shown)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "menu: " << ReadFile(state_.string());
  }
  // Clicks the item `key` once the menu offers it.
  ::testing::AssertionResult click(const std::string& key) {
    const ::testing::AssertionResult offered = offers(key);
    const std::string line = key + "\n";
    if (offered && write(requests_, line.data(), line.size()) != ssize_t(line.size()))
      return ::testing::AssertionFailure() << "the panel is gone";
    return offered;
  }

 private:
  fs::path state_ = fs::path(Home()) / "panel-state";
  pid_t pid_ = -1;
  int requests_ = -1;
};

class NewUserJourneyE2E : public LoginSessionTest {
 protected:
  bool rerunInsideSession() {
    return LoginSessionTest::rerunInsideSession(
        {kPackage, TOLVANE_E2E_WINDOW, TOLVANE_JOURNEY_PANEL}, 1200);
  }

  // A login with the engine current. The daemon's own panel selects the engine chosen last
  // (the installation test proves it); when it has not within a while, the user selects it,
  // as from that panel.
  void logIn() {
    login();
    const auto current = [] {
      return RunCommand({"ibus", "engine"}).out == std::string(kEngineName) + "\n";
    };
    if (!platform::RunMainLoopUntil(current, 30s))
      RunCommand({"ibus", "engine", kEngineName});
    ASSERT_TRUE(platform::RunMainLoopUntil(current, 30s)) << ReadFile(log("ibus"));
  }

  // A login, with a panel of ours and a window to type in, focused.
  void sitDown() {
    ASSERT_NO_FATAL_FAILURE(logIn());
    panel_.emplace();
    window_.emplace(fs::path(Home()) / ("entry-state-" + std::to_string(++windows_)),
                    Carried(TOLVANE_E2E_WINDOW));
    ASSERT_TRUE(window_->reaches({{"focus", "first"}}, 30s));
    text_.clear();
  }
  void standUp() {
    window_.reset();
    panel_.reset();
    logout();
  }

  // Types `code` and commits its first candidate; true when `expected` was committed.
  ::testing::AssertionResult types(const std::string& code, const std::string& expected) {
    const std::string committed = window_->commit(code, text_);
    text_ = window_->fields()["first"];
    if (committed == expected)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << code << " committed \"" << committed << "\", not \"" << expected << "\"";
  }

  // Clicks the input menu's item `key` once the document has the focus. While no window has
  // it, the daemon lends the engine to a context of its own, with no document behind it: an
  // item clicked then would act there (an add-word window with nothing proposed).
  ::testing::AssertionResult click(const std::string& key) {
    const ::testing::AssertionResult focused = window_->reaches({{"focus", "first"}}, 30s);
    return focused ? panel_->click(key) : focused;
  }

  // Opens the submenu `title` of the input menu (our own pop-up menu at the pointer) and
  // chooses in it with `keys`. From a moment after it shows until it closes, the menu holds the
  // keyboard, and the document loses the focus for that time: its own report tells both moments.
  // (Probing with a grab of the test's own would take the document's focus too.)
  void chooseFromMenu(const std::string& title, const std::vector<std::string>& keys) {
    ASSERT_TRUE(click("group/menu/" + title + "/open"));
    ASSERT_TRUE(window_->reaches({{"focus", "none"}}, 30s)) << title << " did not open";
    PressKeys(keys);
    ASSERT_TRUE(window_->reaches({{"focus", "first"}}, 30s)) << title << " did not close";
  }

  // Presses the sentence shortcut until the sentence schema is selected: it only beeps until
  // the schema's data is prepared.
  ::testing::AssertionResult selectSentenceSchema() {
    for (int attempt = 0; attempt < 90; ++attempt) {
      PressKeys({"ctrl+shift+j"});
      if (platform::RunMainLoopUntil([] { return SelectedSchema(dataRoot()) == kSentenceSchema; },
                                     1s))
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "selected: " << SelectedSchema(dataRoot());
  }

  // Until the Rime engine is ready after a start, a document whose selected schema is a Rime
  // schema types with the last ordinary one; a key typed once it is ready switches to it.
  ::testing::AssertionResult typesOnceRimeIsReady(const std::string& code,
                                                  const std::string& expected) {
    const auto deadline = std::chrono::steady_clock::now() + 5min;
    ::testing::AssertionResult typed = types(code, expected);
    while (!typed && std::chrono::steady_clock::now() < deadline)
      typed = types(code, expected);
    return typed;
  }

  // Chooses `schema` from the input menu, listed after the six built-in schemas among the Rime
  // schemas in no fixed order. Until the Rime engine's first deployment has finished the menu
  // lists none, and a choice past the built-in ones wraps around to the first of them.
  ::testing::AssertionResult selectRimeSchema(const std::string& schema) {
    const auto deadline = std::chrono::steady_clock::now() + 5min;
    for (int attempt = 0; std::chrono::steady_clock::now() < deadline; ++attempt) {
      const int place = 7 + attempt % 3;  // the three Rime schemas shipped
      const std::string before = SelectedSchema(dataRoot());
      std::vector<std::string> keys(place, "Down");
      keys.push_back("Return");
      chooseFromMenu("输入方案", keys);
      platform::RunMainLoopUntil([&] { return SelectedSchema(dataRoot()) != before; }, 10s);
      if (SelectedSchema(dataRoot()) == schema)
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no " << schema << " in the menu";
  }

  void install() {
    package_ = Carried(kPackage);
    const Json installed = ApplyWithPackage(package_, "install");
    ASSERT_EQ(installed.value("applied", false), true) << installed.dump();
    EXPECT_EQ(installed["input_source"]["selected"], true) << installed.dump();
  }

  // A word of two characters that the table lacks, each character typed by its own code.
  void typeTheCharactersOfANewWord() {
    const app::testing::Table table =
        app::testing::ReadTable(InstalledProgram() + "/Contents/Resources/Tables", kTableSchema);
    word_ = app::testing::ChooseNewWord(table);
    ASSERT_TRUE(word_);
    added_ = word_->first + word_->second;
    EXPECT_TRUE(types(word_->firstCode, word_->first));
    EXPECT_TRUE(types(word_->secondCode, word_->second));
  }

  void chooseCharacterSetAndSkin() {
    chooseFromMenu("检索字集", {"Down", "Down", "Return"});
    ASSERT_TRUE(platform::RunMainLoopUntil(
        [] { return setting("ordinaryCharacterSet") == kAllCharacters; }, 30s))
        << settings().dump();
    // The first skin of the first folder, after the built-in themes: not the skin of a new data
    // root, which is the last folder's.
    const std::string firstSkin = setting("skin");
    chooseFromMenu("皮肤", {"Down", "Down", "Right", "Return"});
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return setting("skin") != firstSkin; }, 30s))
        << settings().dump();
    skin_ = setting("skin");
  }

  // The add-word window proposes the two characters just typed. Control+Return before the
  // suggested code has arrived is refused and keeps the draft, so the user presses it again.
  void addTheWord() {
    ASSERT_TRUE(click("add-word"));
    ASSERT_TRUE(ActivateWindow(kAddWordTitle));
    const std::string addition = "{添加}" + word_->code + "\t" + added_ + "\r\n";
    bool saved = false;
    for (int attempt = 0; attempt < 20 && !saved; ++attempt) {
      PressKeys({"ctrl+Return"});
      saved =
          platform::RunMainLoopUntil([&] { return ReadFile(adjustmentFile()) == addition; }, 1s);
    }
    ASSERT_TRUE(saved) << ReadFile(adjustmentFile());
    ASSERT_TRUE(ActivateWindow("Tolvane entries"));
    ASSERT_TRUE(window_->reaches({{"focus", "first"}}));
    EXPECT_TRUE(types(word_->code, added_));
  }

  // The next login: the schema, the skin, the setting and the word are kept.
  void findEverythingKept() {
    EXPECT_EQ(SelectedSchema(dataRoot()), kRimeSchema);
    EXPECT_EQ(setting("skin"), skin_);
    EXPECT_EQ(setting("ordinaryCharacterSet"), kAllCharacters);
    EXPECT_TRUE(typesOnceRimeIsReady("ni", "你"));
    chooseFromMenu("输入方案", {"Down", "Return"});
    ASSERT_TRUE(platform::RunMainLoopUntil(
        [] { return SelectedSchema(dataRoot()) == std::string("native:") + kTableSchema; }, 60s))
        << SelectedSchema(dataRoot());
    EXPECT_TRUE(types(word_->code, added_));
  }

  // An update: the package installed again over the installation, as the maintenance tool
  // updates one.
  void update() {
    const std::string id = receipt("id");
    words_ = ReadFile(adjustmentFile());
    const Json before = inputSourceState();
    const Json updated = ApplyWithPackage(package_, "install");
    ASSERT_EQ(updated.value("applied", false), true) << updated.dump();
    // Registered again, enabled as the user had it before, and selected again when it was
    // enabled and selected.
    const Json& source = updated["input_source"];
    EXPECT_EQ(source["registered"], true) << updated.dump();
    EXPECT_EQ(source["enabled"], before["enabled"]) << before.dump() << updated.dump();
    if (before["enabled"] == true) {
      EXPECT_EQ(source["selected"], before["selected"]) << before.dump() << updated.dump();
    }
    EXPECT_EQ(receipt("id"), id);
    EXPECT_EQ(keptPrograms(), 1u);
    EXPECT_EQ(ReadFile(adjustmentFile()), words_);
    EXPECT_EQ(setting("skin"), skin_);
    EXPECT_EQ(setting("ordinaryCharacterSet"), kAllCharacters);
  }

  // The uninstall: the program and its registration go, the user's data stays for a later
  // install, and the next login no longer offers the engine.
  void uninstall() {
    login();
    const Json removed = ApplyWithPackage(package_, "uninstall");
    ASSERT_EQ(removed.value("applied", false), true) << removed.dump();
    EXPECT_FALSE(fs::exists(InstalledProgram()));
    for (const std::string& file : kRegistrationFiles)
      EXPECT_FALSE(fs::exists(Home() + file)) << file;
    EXPECT_TRUE(RunningPrograms().empty());
    EXPECT_EQ(ReadFile(adjustmentFile()), words_);
    EXPECT_EQ(setting("skin"), skin_);
    EXPECT_EQ(receipt("installed"), "false");
    EXPECT_EQ(receipt("root"), dataRoot().string());
    logout();
    login();
    const ToolRun engines = RunCommand({"ibus", "list-engine"});
    EXPECT_EQ(engines.exitCode, 0) << engines.err;
    EXPECT_EQ(engines.out.find(kEngineName), std::string::npos) << engines.out;
    EXPECT_NE(RunCommand({"ibus", "engine"}).out, std::string(kEngineName) + "\n");
  }

  // What the journey carries from one session to the next.
  std::string package_;
  std::optional<NewWord> word_;
  std::string added_;  // the new word's text
  std::string skin_;   // the skin chosen in the first session
  std::string words_;  // the user's words before the update

  std::optional<InputMenuPanel> panel_;
  std::optional<EntryWindow> window_;
  std::string text_;  // what the entry holds
  int windows_ = 0;
};

TEST_F(NewUserJourneyE2E, InstallTypeCustomiseLogInAgainUpdateAndUninstall) {
  if (rerunInsideSession())
    return;
  firstLogin();
  ASSERT_NO_FATAL_FAILURE(install());
  logout();

  // First session: a table code, the input menu's character set and skin, a new word.
  ASSERT_NO_FATAL_FAILURE(sitDown());
  ASSERT_NO_FATAL_FAILURE(typeTheCharactersOfANewWord());
  ASSERT_NO_FATAL_FAILURE(chooseCharacterSetAndSkin());
  ASSERT_NO_FATAL_FAILURE(addTheWord());
  // A whole sentence, then a Rime schema chosen from the menu.
  ASSERT_TRUE(selectSentenceSchema());
  EXPECT_TRUE(types("trwu", "我们"));
  ASSERT_TRUE(selectRimeSchema(kRimeSchema)) << SelectedSchema(dataRoot());
  EXPECT_TRUE(types("ni", "你"));
  standUp();

  ASSERT_NO_FATAL_FAILURE(sitDown());
  ASSERT_NO_FATAL_FAILURE(findEverythingKept());
  standUp();

  ASSERT_NO_FATAL_FAILURE(logIn());
  ASSERT_NO_FATAL_FAILURE(update());
  logout();
  ASSERT_NO_FATAL_FAILURE(sitDown());
  EXPECT_EQ(SelectedSchema(dataRoot()), std::string("native:") + kTableSchema);
  EXPECT_TRUE(types(word_->code, added_));
  standUp();

  uninstall();
}

}  // namespace
}  // namespace tolvane::maintenance::test
