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
#include "platform/main_loop.h"
#include "platform/text/utf8.h"
#include "platform_fixture.h"
#include "program_session_fixture.h"
#include "tests/support/temporary_folder.h"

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

// xdotool's status; a burst of thousands of keys may take two minutes.
int xdotool(const std::vector<std::string>& arguments) {
  return testing::Xdotool(arguments, 120).status;
}

// Where the window's state file is rewritten after every key: in memory where there is room.
fs::path memory() {
  return fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// The platform tests' window of three entries; its state file lives in memory.
class EntryWindow : private test_support::TemporaryFolder, public testing::EntryWindow {
 public:
  EntryWindow() : test_support::TemporaryFolder(memory()), testing::EntryWindow(path() / "state") {}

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
    const auto units = platform::DecodeStrictUtf8(list.front());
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

class FullSpeedTypingE2E : public ::testing::Test {
 protected:
  // Outside the session: runs this very test again inside one and reports its result.
  bool rerunInsideSession() { return testing::RerunInsideSession(temp_.path()); }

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
  for (int attempt = 0; attempt < 90 && testing::SelectedSchema() != "native:桐整句"; ++attempt) {
    ASSERT_EQ(xdotool({"key", "ctrl+shift+j"}), 0);
    platform::RunMainLoopUntil([] { return testing::SelectedSchema() == "native:桐整句"; }, 1s);
  }
  ASSERT_EQ(testing::SelectedSchema(), "native:桐整句");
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
