// Keys typed with no delay at all into a GTK window through the private IBus daemon of
// scripts/run: every table code and every sentence burst writes its text once, in order, with
// the spaces the user typed where the user typed them.
//
// The window keeps its state file in memory: written to a disk at every change it falls so far
// behind a typist without delay that the X server drops keys before any input method sees them.
//
// Run outside a session, each test starts itself again through scripts/run.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/table/lexicon/character_set.h"
#include "core/table/text/utf8.h"
#include "platform/main_loop.h"
#include "platform_fixture.h"

extern char** environ;

namespace tolvane::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::ReadText;
using platform::testing::TempDir;

// The default "最大码长": a code of this length with one candidate commits it at once, and the
// Space typed after it is the user's space.
constexpr std::size_t kMaximumCodeLength = 4;

int run(std::vector<std::string> arguments, const std::map<std::string, std::string>& set = {},
        const std::vector<std::string>& unset = {}) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos)
      variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : set)
    variables[name] = value;
  for (const auto& name : unset)
    variables.erase(name);
  std::vector<std::string> texts;
  for (const auto& [name, value] : variables)
    texts.push_back(name + "=" + value);
  std::vector<char*> envp, argv;
  for (auto& text : texts)
    envp.push_back(text.data());
  envp.push_back(nullptr);
  for (auto& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0 ||
      waitpid(pid, &status, 0) != pid)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"timeout", "120", "xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run(command);
}

// The platform tests' window of three entries; its state file lives in memory.
class EntryWindow {
 public:
  EntryWindow() : state_(folder() / "state") {
    std::string program = TOLVANE_E2E_WINDOW;
    std::string path = state_.string();
    char* argv[] = {program.data(), path.data(), nullptr};
    posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ);
  }
  ~EntryWindow() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(state_.parent_path());
  }
  EntryWindow(const EntryWindow&) = delete;
  EntryWindow& operator=(const EntryWindow&) = delete;

  std::map<std::string, std::string> fields() const {
    std::map<std::string, std::string> fields;
    std::istringstream in(ReadText(state_));
    for (std::string line; std::getline(in, line);) {
      const auto tab = line.find('\t');
      if (tab != std::string::npos)
        fields[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return fields;
  }
  bool focused() const { return fields()["focus"] == "first"; }

  // The first entry's text once it holds `length` bytes and nothing is composed, or once it
  // has stopped changing for five seconds.
  std::string textReaching(std::size_t length) const {
    std::string last;
    auto since = std::chrono::steady_clock::now();
    platform::RunMainLoopUntil(
        [&] {
          auto now = fields();
          if (now["first"] != last) {
            last = now["first"];
            since = std::chrono::steady_clock::now();
          }
          return (last.size() >= length && now["preedit"].empty()) ||
                 std::chrono::steady_clock::now() - since > 5s;
        },
        180s);
    return last;
  }

 private:
  static fs::path folder() {
    std::string pattern = fs::is_directory("/dev/shm")
                              ? "/dev/shm/tolvane-window-XXXXXX"
                              : (fs::temp_directory_path() / "tolvane-window-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("Cannot create the window's state folder");
    return pattern;
  }

  fs::path state_;
  pid_t pid_ = -1;
};

// Codes of the built-in 桐码单字 whose one candidate is a single character the default
// character set shows, every `stride`-th of them, until `keys` keys; with the text they write.
struct KeyStream {
  std::string typed;
  std::string expected;
};

KeyStream tableStream(std::size_t keys, std::size_t stride) {
  std::ifstream in(fs::path(TOLVANE_BUNDLE_RESOURCES) / "Tables/桐码单字/桐码单字.txt");
  std::map<std::string, std::vector<std::string>> words;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string code, word;
    if (!line.empty() && line[0] != '#' && fields >> code >> word && code.size() >= 2)
      words[code].push_back(word);
  }
  const auto shown = core::CharacterSet::Bundled();
  std::vector<std::pair<std::string, std::string>> codes;
  for (const auto& [code, list] : words) {
    const auto units = core::DecodeStrictUtf8(list.front());
    if (list.size() == 1 && units && units->size() == 1 && shown->Allows(*units, false))
      codes.emplace_back(code, list.front());
  }
  KeyStream stream;
  for (std::size_t i = 0; !codes.empty() && stream.typed.size() < keys; ++i) {
    const auto& [code, word] = codes[(i * stride) % codes.size()];
    stream.typed += code + " ";
    stream.expected += word + (code.size() >= kMaximumCodeLength ? " " : "");
  }
  return stream;
}

// The schema the running program has stored as selected.
std::string selectedSchema() {
  const fs::path config = fs::path(std::getenv("TOLVANE_TEST_CONFIG")).parent_path();
  static const std::regex schema(R"re("schema"\s*:\s*"([^"]*)")re");
  std::smatch match;
  const std::string text = ReadText(config / "selection.json");
  return std::regex_search(text, match, schema) ? match[1].str() : std::string();
}

class FullSpeedTypingE2E : public ::testing::Test {
 protected:
  // Outside the session: runs this very test again inside one and reports its result.
  bool rerunInsideSession() {
    if (std::getenv("TOLVANE_RUN_INSIDE") != nullptr)
      return false;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const int status = run({std::string(TOLVANE_SOURCE_DIR) + "/scripts/run", "--no-build", "--",
                            TOLVANE_E2E_SELF, filter},
                           {{"TOLVANE_BUILD", TOLVANE_E2E_BUILD_DIR},
                            {"TOLVANE_TEST_CONFIG", (temp_.Path() / "run/config.txt").string()},
                            {"HOME", temp_.Path().string()}},
                           {"TOLVANE_RUN_ENGINE", "DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(status, 0);
    return true;
  }

  TempDir temp_;
};

// A unique four-letter code commits at once and the Space after it goes to the application:
// that space must land before the next code's text.
TEST_F(FullSpeedTypingE2E, TableCodesWriteEveryCandidateOnceInOrder) {
  if (rerunInsideSession())
    return;
  EntryWindow window;
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return window.focused(); }, 20s));
  // Two bursts, the second once the first is written: the window's backlog stays within what
  // the X server holds for it on a busy machine.
  std::string expected;
  for (const std::size_t stride : {7919, 104729}) {
    const KeyStream stream = tableStream(2500, stride);
    ASSERT_NE(stream.expected.find(' '), std::string::npos) << "no full-length code";
    ASSERT_EQ(xdotool({"type", "--delay", "0", stream.typed}), 0);
    expected += stream.expected;
    ASSERT_EQ(window.textReaching(expected.size()), expected);
  }
}

// Each burst's sentence is decoded on the host's thread while later keys keep arriving.
TEST_F(FullSpeedTypingE2E, SentenceBurstsWriteEverySentenceOnceInOrder) {
  if (rerunInsideSession())
    return;
  EntryWindow window;
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return window.focused(); }, 20s));
  // The shortcut toggles and only beeps before the sentence data is prepared: it is pressed
  // again only while the selection still names another schema.
  for (int attempt = 0; attempt < 90 && selectedSchema() != "native:桐整句"; ++attempt) {
    ASSERT_EQ(xdotool({"key", "ctrl+shift+j"}), 0);
    platform::RunMainLoopUntil([] { return selectedSchema() == "native:桐整句"; }, 1s);
  }
  ASSERT_EQ(selectedSchema(), "native:桐整句");
  ASSERT_EQ(xdotool({"key", "--delay", "40", "t", "r", "w", "u", "space"}), 0);
  ASSERT_EQ(window.textReaching(std::string("我们").size()), "我们");
  std::string typed, expected = "我们";
  for (int burst = 0; burst < 100; ++burst) {
    typed += "trwukhlgwwna ";
    expected += "我们中国人民";
  }
  ASSERT_EQ(xdotool({"type", "--delay", "0", typed}), 0);
  EXPECT_EQ(window.textReaching(expected.size()), expected);
}

}  // namespace
}  // namespace tolvane::app
