// User words on the desktop, through the program as its users run it: the add-word shortcut
// opens the window with the code the schema's rules suggest, the saved word is typeable at once
// and again after the program has started anew over the same data, and a candidate pinned
// while typing comes first at once and stays first.
//
// Run outside a session, the test starts itself through scripts/run twice over one data root:
// the first session adds the word and pins a candidate, the second (a new program process)
// types both again.

#include <fcntl.h>
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/profile/profile_files.h"
#include "catalog/settings/shortcut_rules.h"
#include "platform/main_loop.h"
#include "platform_fixture.h"
#include "program_session_fixture.h"
#include "table_words_fixture.h"

extern char** environ;

namespace tolvane::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::ReadText;
using platform::testing::TempDir;
using testing::ActivateWindow;
using testing::ChooseNewWord;
using testing::Common;
using testing::Environment;
using testing::NewWord;
using testing::Outcome;
using testing::PressKeys;
using testing::RunProgram;
using testing::Table;
using testing::Xdotool;

constexpr char kSchema[] = "桐码单字";  // the schema of a new data root
constexpr char kPhase[] = "TOLVANE_USER_WORDS_PHASE";
constexpr char kWindowTitle[] = "栖桐 · 手动加词";

void typed(const std::string& text) {
  ASSERT_EQ(Xdotool({"type", "--delay", "40", text}).status, 0);
}

// A picture of the whole screen, kept in $TOLVANE_SCREENSHOTS when it is set.
void screenshot(const std::string& name) {
  const char* shots = std::getenv("TOLVANE_SCREENSHOTS");
  if (shots == nullptr || !gdk_init_check(nullptr, nullptr))
    return;
  fs::create_directories(shots);
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                  gdk_window_get_height(root));
  ASSERT_NE(picture, nullptr);
  gdk_pixbuf_save(picture, (std::string(shots) + "/" + name + ".png").c_str(), "png", nullptr,
                  nullptr);
  g_object_unref(picture);
}

fs::path dataRoot() {
  return fs::path(std::getenv("TOLVANE_TEST_CONFIG")).parent_path();
}

fs::path adjustmentFile() {
  return dataRoot() / "码表" / kSchema / "用户调整.txt";
}

Table readTable() {
  return testing::ReadTable(fs::path(TOLVANE_BUNDLE_RESOURCES) / "Tables", kSchema);
}

// An early code of at most three letters with two common candidates, so that a second one
// shows.
std::string choosePinCode(const Table& table) {
  for (const std::string& code : table.codes) {
    const auto& words = table.rows.at(code);
    if (code.size() <= 3 && std::count_if(words.begin(), words.end(), Common) >= 2)
      return code;
  }
  return {};
}

// The GTK window of the platform tests: three entries, state written to a file.
// The platform tests' window, typed into code by code.
class EntryWindow : public testing::EntryWindow {
 public:
  using testing::EntryWindow::EntryWindow;

  // Types `code`, presses the adjustment `key` on its candidates, then Space; what committed.
  std::string adjustThenCommit(const std::string& code, const std::string& before,
                               const std::string& key) {
    typed(code);
    EXPECT_TRUE(reaches({{"preedit", code}}));
    screenshot("before-" + key);
    PressKeys({key});
    PressKeys({"space"});
    std::map<std::string, std::string> seen;
    platform::RunMainLoopUntil(
        [&] {
          seen = fields();
          return seen["preedit"].empty() && seen["first"] != before;
        },
        15s);
    return seen["first"].starts_with(before) ? seen["first"].substr(before.size()) : "";
  }
};

class UserWordsE2E : public ::testing::Test {
 protected:
  // Outside the session: runs this very test inside one in each phase, over one data root.
  bool rerunInsideSessions() {
    if (std::getenv("TOLVANE_RUN_INSIDE") != nullptr)
      return false;
    enableAddWordShortcut();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const std::string script = std::string(TOLVANE_SOURCE_DIR) + "/scripts/run";
    for (const char* phase : {"first", "restart"}) {
      const Outcome outcome = RunProgram({script, "--no-build", "--", TOLVANE_E2E_SELF, filter},
                                         {{"TOLVANE_BUILD", TOLVANE_E2E_BUILD_DIR},
                                          {"TOLVANE_RUN_ENGINE", std::nullopt},
                                          {"TOLVANE_TEST_CONFIG", config().string()},
                                          {"HOME", temp_.path().string()},
                                          {"DISPLAY", std::nullopt},
                                          {"WAYLAND_DISPLAY", std::nullopt},
                                          {kPhase, phase}});
      EXPECT_EQ(outcome.status, 0) << phase << "\n" << outcome.out << outcome.err;
      if (outcome.status != 0)
        break;
    }
    return true;
  }

  fs::path config() const { return temp_.path() / "run" / "config.txt"; }

  // Control+= opens the add-word window; the shortcut is off in a new data root.
  void enableAddWordShortcut() {
    catalog::SettingsDocument shortcuts = catalog::TLDefaultShortcuts();
    shortcuts["addWord"] = catalog::ShortcutBinding{true, 24, catalog::kControlFlag, "="}.ToJson();
    fs::create_directories(config().parent_path());
    platform::Error error;
    ASSERT_TRUE(catalog::TLWriteProfile(config(), {{"shortcuts", shortcuts}}, &error))
        << error.message;
  }

  // The two characters just typed are proposed in the add-word window with the suggested code;
  // Control+Return saves once the code is there (a save before it is refused and kept).
  void saveProposedWord(EntryWindow& window, const NewWord& word, const std::string& addition) {
    ASSERT_EQ(window.commit(word.firstCode, ""), word.first);
    ASSERT_EQ(window.commit(word.secondCode, word.first), word.second);
    PressKeys({"ctrl+equal"});
    ASSERT_TRUE(ActivateWindow(kWindowTitle));
    platform::RunMainLoopUntil([] { return false; }, 600ms);  // the suggestion and a frame
    screenshot("add-word-window");
    bool saved = false;
    for (int attempt = 0; attempt < 20 && !saved; ++attempt) {
      PressKeys({"ctrl+Return"});
      saved =
          platform::RunMainLoopUntil([&] { return ReadText(adjustmentFile()) == addition; }, 1s);
    }
    ASSERT_TRUE(saved) << ReadText(adjustmentFile());
    screenshot("add-word-saved");
  }

  TempDir temp_;
};

// A new program over the same data: the saved word and the pin are read from the file.
void ExpectWhatTheFileHolds(EntryWindow& window, const NewWord& word, const std::string& pinCode,
                            const std::string& stored, const std::string& addition) {
  const std::string added = word.first + word.second;
  ASSERT_TRUE(stored.starts_with(addition)) << stored;
  const std::string pinned = stored.substr(stored.find('\t', addition.size()) + 1);
  EXPECT_EQ(window.commit(word.code, ""), added);
  // Pinned, then passed by the first one, which was deleted after.
  EXPECT_EQ(window.commit(pinCode, added), pinned.substr(0, pinned.find('\r')));
}

// Under the common-character set of a new data root, Control+2 pins the second candidate,
// Alt+2 moves the second one forward and Control+Shift+1 deletes the first: each shows at
// once, in the very next commit. Returns the first and the pinned candidate.
std::pair<std::string, std::string> AdjustCandidates(EntryWindow& window,
                                                     const std::string& pinCode, std::string text) {
  const std::string first = window.commit(pinCode, text);
  text += first;
  const std::string pinned = window.adjustThenCommit(pinCode, text, "ctrl+2");
  EXPECT_NE(pinned, first);
  text += pinned;
  EXPECT_EQ(window.commit(pinCode, text), pinned);
  text += pinned;
  EXPECT_EQ(window.adjustThenCommit(pinCode, text, "alt+2"), first);
  text += first;
  EXPECT_EQ(window.adjustThenCommit(pinCode, text, "ctrl+shift+1"), pinned);
  return {first, pinned};
}

TEST_F(UserWordsE2E, AddedWordsAndPinsShowAtOnceAndAfterARestart) {
  if (rerunInsideSessions())
    return;
  const Table table = readTable();
  const std::optional<NewWord> word = ChooseNewWord(table);
  const std::string pinCode = choosePinCode(table);
  ASSERT_TRUE(word);
  ASSERT_FALSE(pinCode.empty());
  const std::string added = word->first + word->second;
  const std::string addition = "{添加}" + word->code + "\t" + added + "\r\n";

  EntryWindow window(temp_.path() / "state");
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));
  if (std::string(std::getenv(kPhase)) == "restart") {
    ExpectWhatTheFileHolds(window, *word, pinCode, ReadText(adjustmentFile()), addition);
    return;
  }
  ASSERT_NO_FATAL_FAILURE(saveProposedWord(window, *word, addition));

  // Typeable at once, in the document the window was opened from.
  ASSERT_TRUE(ActivateWindow("Tolvane entries"));
  ASSERT_TRUE(window.reaches({{"focus", "first"}}));
  EXPECT_EQ(window.commit(word->code, added), added);
  const auto [first, pinned] = AdjustCandidates(window, pinCode, added + added);

  // The file holds the addition and the three adjustments, a move forward past hidden
  // candidates being one record per place.
  const std::string pin = "{置顶}" + pinCode + "\t" + pinned + "\r\n";
  const std::string forward = "{前移}" + pinCode + "\t" + first + "\r\n";
  const std::string removal = "{删除}" + pinCode + "\t" + first + "\r\n";
  std::string stored;
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] {
        stored = ReadText(adjustmentFile());
        return stored.ends_with(removal);
      },
      15s))
      << stored;
  ASSERT_TRUE(stored.starts_with(addition + pin + forward)) << stored;
  std::string moves = stored.substr(addition.size() + pin.size());
  moves.resize(moves.size() - removal.size());
  for (std::size_t at = 0; at < moves.size(); at += forward.size())
    EXPECT_EQ(moves.substr(at, forward.size()), forward) << stored;
}

}  // namespace
}  // namespace tolvane::app
