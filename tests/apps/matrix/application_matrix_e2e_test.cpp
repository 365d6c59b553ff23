// Typing in the applications people use, through the private IBus session of scripts/run: one
// table of applications (matrix_application.cpp) crossed with one table of situations below,
// registered as tests named Apps/<application>.<situation>, so that one application or one
// situation runs alone with a filter (--gtest_filter='Apps/Qt5.*' or '*.FastReturn').
//
// Each application starts once and serves all its situations. Run outside a session, the
// program runs itself again inside one and reports that run.
//
// The outcomes a user expects: a code composing when the focus leaves its field or application
// ends up at most once, in the field where it was typed (committed there or dropped), never in
// another field or application; keys that pass through leave the code as it was; committed text
// and the key after it arrive in order; keys are read by what they mean, and keys the engine
// does not need reach the application.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "matrix_application.h"
#include "program_session_fixture.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::app::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Codes of the default schema: one that commits 磊 with Space, one that composes, and what
// that one commits.
constexpr char kCommitted[] = "磊";
const std::vector<std::string> kCommitKeys{"d", "d", "d", "space"};
const std::vector<std::string> kComposingKeys{"w", "q"};
constexpr char kComposingCode[] = "wq";
constexpr char kComposingWord[] = "你";
// A typist's pace, and the pace of a fast one.
constexpr auto kPace = 20ms;
constexpr auto kFastPace = 1ms;

// What one application and the other application of a switch are, while its situations run.
struct Stage {
  XInput& input;
  Application& application;
  Application& other;
};

// The fields once they have stayed the same, with no composition shown, for half a second; or
// as they are after five seconds.
Fields Settled(Application& application) {
  Fields last = application.read().value_or(Fields{});
  auto since = std::chrono::steady_clock::now();
  WaitUntil(
      [&] {
        const Fields now = application.read().value_or(Fields{});
        if (!(now == last) || now.composing != last.composing) {
          last = now;
          since = std::chrono::steady_clock::now();
        }
        return !last.composing && std::chrono::steady_clock::now() - since >= 500ms;
      },
      5s);
  return last;
}

bool Reaches(Application& application, const std::function<bool(const Fields&)>& want) {
  return WaitUntil(
      [&] {
        const auto now = application.read();
        return now && want(*now);
      },
      10s);
}

// A field that a composing code left, once that is over: empty, or the code or its word
// written there once. A toolkit that writes the code it shows on the way out (Qt does) may
// write the part that had reached it when the focus moved.
bool LeftOnce(const Fields& fields, const std::string& field) {
  const std::string code = kComposingCode;
  return !fields.composing && (code.starts_with(field) || field == kComposingWord);
}

// Types the composing code and waits for its candidates, and for the code shown in the field
// where the application shows it, as a user sees them before moving on.
void Compose(Stage& stage) {
  stage.input.tap(kComposingKeys, kPace);
  EXPECT_TRUE(WaitUntil(CandidatePanelShown, 5s)) << "no candidates shown for the code";
  if (stage.application.showsComposition()) {
    EXPECT_TRUE(Reaches(stage.application, [](const Fields& f) { return f.composing; }))
        << "the code is not shown composing: "
        << Describe(stage.application.read().value_or(Fields{}));
  }
}

// Commits 磊 in field 1 and waits for it.
void CommitFirst(Stage& stage) {
  stage.input.tap(kCommitKeys, kPace);
  ASSERT_TRUE(Reaches(stage.application, [](const Fields& f) { return f.first == kCommitted; }))
      << "typing does not reach the application: "
      << Describe(stage.application.read().value_or(Fields{}));
}

// The keyboard's layout, changed by setxkbmap for the span of one situation.
class Layout {
 public:
  Layout(XInput& input, const std::vector<std::string>& arguments) : input_(input) {
    std::vector<std::string> command{"setxkbmap", "-option", ""};
    command.insert(command.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(RunProgram(command).status, 0) << "setxkbmap refused the layout";
    input_.reloadLayout();
  }
  ~Layout() {
    RunProgram({"setxkbmap", "-layout", "us", "-variant", "", "-option", ""});
    input_.reloadLayout();
  }

 private:
  XInput& input_;
};

// Field 1 is checked again once the user is back in it: a write held back for an unfocused
// field arrives then.
void FocusBetweenFields(Stage& stage) {
  Compose(stage);
  stage.application.focus(2);
  stage.input.tap(kCommitKeys, kPace);
  Reaches(stage.application, [](const Fields& f) { return f.second.ends_with(kCommitted); });
  const Fields seen = Settled(stage.application);
  EXPECT_TRUE(LeftOnce(seen, seen.first) && seen.second == kCommitted) << Describe(seen);
  stage.application.focus(1);
  const Fields back = Settled(stage.application);
  EXPECT_TRUE(LeftOnce(back, back.first) && back.second == kCommitted)
      << "back in field 1: " << Describe(back);
}

// Empties both applications' fields and gives the keyboard to field 1 of the application.
::testing::AssertionResult Prepare(Stage& stage) {
  if (!stage.other.clear())
    return ::testing::AssertionFailure() << "the other application's fields do not empty";
  if (!stage.application.activate())
    return ::testing::AssertionFailure() << "the application does not take the keyboard";
  // Whatever the last situation left composing, or held back for a field, is ended first.
  for (const int field : {2, 1}) {
    stage.application.focus(field);
    stage.input.tap({"Escape"}, kPace);
  }
  if (!stage.application.clear())
    return ::testing::AssertionFailure()
           << "the fields do not empty: " << Describe(stage.application.read().value_or(Fields{}));
  stage.application.focus(1);
  return ::testing::AssertionSuccess();
}

// Some applications go wrong only now and then when their window loses the keyboard: the
// switch is made several times.
void SwitchApplication(Stage& stage) {
  constexpr int kSwitches = 5;
  for (int round = 1; round <= kSwitches && !::testing::Test::HasFailure(); ++round) {
    if (round > 1) {
      ASSERT_TRUE(Prepare(stage));
    }
    Compose(stage);
    ASSERT_TRUE(stage.other.activate());
    stage.input.tap(kCommitKeys, kPace);
    Reaches(stage.other, [](const Fields& f) { return f.first.ends_with(kCommitted); });
    ASSERT_TRUE(stage.application.activate());
    const Fields there = Settled(stage.other), here = Settled(stage.application);
    EXPECT_TRUE(there.first == kCommitted && there.second.empty())
        << "switch " << round << ", the other application: " << Describe(there);
    EXPECT_TRUE(LeftOnce(here, here.first) && here.second.empty())
        << "switch " << round << ": " << Describe(here);
  }
}

void ArrowMidCode(Stage& stage) {
  CommitFirst(stage);
  Compose(stage);
  stage.input.tap({"Left", "Escape"}, kPace);
  const Fields seen = Settled(stage.application);
  const std::string expected = kCommitted + stage.application.passedKeyText("Left");
  EXPECT_TRUE(seen.first == expected && seen.second.empty()) << Describe(seen);
}

// Field 2 is typed into once at a typist's pace first, so that the fast keys follow a focus
// already taken, as they do when a user types lines in a field.
void FastReturn(Stage& stage) {
  stage.application.focus(2);
  stage.input.tap(kCommitKeys, kPace);
  ASSERT_TRUE(Reaches(stage.application, [](const Fields& f) { return f.second == kCommitted; }))
      << "typing does not reach field 2: " << Describe(stage.application.read().value_or(Fields{}));
  std::vector<std::string> keys;
  std::string expected = kCommitted;
  for (int line = 0; line < 5; ++line) {
    keys.insert(keys.end(), kCommitKeys.begin(), kCommitKeys.end());
    keys.push_back("Return");
    expected += std::string(kCommitted) + "\n";
  }
  stage.input.tap(keys, kFastPace);
  Reaches(stage.application, [&](const Fields& f) { return f.second.size() >= expected.size(); });
  const Fields seen = Settled(stage.application);
  EXPECT_TRUE(seen.first.empty() && seen.second == expected) << Describe(seen);
}

void RemappedCapsLock(Stage& stage) {
  const Layout swapped(stage.input, {"-option", "caps:swapescape"});
  CommitFirst(stage);
  Compose(stage);
  stage.input.tap({"66"}, kPace);  // the key labelled Caps Lock, Escape now
  const Fields seen = Settled(stage.application);
  EXPECT_TRUE(seen.first == kCommitted && seen.second.empty()) << Describe(seen);
}

void DeadKeyInEnglish(Stage& stage) {
  const Layout international(stage.input, {"-layout", "us", "-variant", "intl"});
  stage.input.tap({"Shift_L", "a"}, kPace);
  const bool english = Reaches(stage.application, [](const Fields& f) { return f.first == "a"; });
  EXPECT_TRUE(english) << "a Shift tap did not switch to English: "
                       << Describe(stage.application.read().value_or(Fields{}));
  if (english) {
    stage.input.tap({"dead_acute", "e"}, kPace);
    const Fields seen = Settled(stage.application);
    EXPECT_TRUE(seen.first == "a\u00e9" && seen.second.empty()) << Describe(seen);
    stage.input.tap({"Shift_L"}, kPace);
  } else {
    stage.input.tap({"Escape"}, kPace);
  }
}

// The candidate panel's top-left corner against the line of the caret in field 1: a few pixels
// below the line, or above it where the panel would not fit below on the screen, and across
// within the field.
void PanelAtCaret(Stage& stage) {
  constexpr int kNear = 16;  // the placement's gap of 5 pixels and a line's uncertain edges
  Compose(stage);
  const auto line = stage.application.caretLine();
  const auto panel = CandidatePanelFrame(stage.input);
  stage.input.tap({"Escape"}, kPace);
  ASSERT_TRUE(line) << "the application's window is not found";
  ASSERT_TRUE(panel) << "no candidates shown for the code";
  const int lineBottom = line->y + line->height;
  const bool above = lineBottom + kNear + panel->height > stage.input.screen().height;
  const int gap = above ? line->y - (panel->y + panel->height) : panel->y - lineBottom;
  const int across = panel->x - line->x;
  std::printf("%s: the panel is %d right of the caret line's start, %d %s it\n",
              ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name(), across,
              gap, above ? "above" : "below");
  EXPECT_TRUE(gap >= -kNear / 4 && gap <= kNear && across >= 0 && across <= line->width)
      << "the panel's corner is at " << panel->x << "," << panel->y << ", " << across
      << " right of the caret line's start and " << gap << (above ? " above" : " below")
      << " it (the line at " << line->x << "," << line->y << ", " << line->height << " tall)";
}

struct Situation {
  const char* name;
  void (*run)(Stage&);
};

const std::vector<Situation> kSituations{
    {"FocusBetweenFields", FocusBetweenFields},
    {"SwitchApplication", SwitchApplication},
    {"ArrowMidCode", ArrowMidCode},
    {"FastReturn", FastReturn},
    {"RemappedCapsLock", RemappedCapsLock},
    {"DeadKeyInEnglish", DeadKeyInEnglish},
    {"PanelAtCaret", PanelAtCaret},
};

// Situations that still go wrong in an application. GTK's IBus module waits for each key's
// answer (IBUS_ENABLE_SYNC_MODE, set by the installed session environment and by scripts/run),
// which keeps committed text and the key after it in order there and in the browsers and
// LibreOffice; Qt's keeps it without waiting. The X input-method bridge, waiting too, would pass
// a key the engine leaves on before the text committed just before it: the engine sends such a
// key back itself, behind the text. Each still runs and shows what arrived, without failing the
// suite, until it is mended and its entry goes.
const std::set<std::string> kOpenFaults{};

// Where the candidate panel cannot be placed at the caret, because the client does not say where
// the caret is. GTK 4 through IBus 1.5.27's module no longer: it gives its text widget's caret x
// counted from the window's frame and as tall as the window (client/gtk2/ibusimcontext.c,
// _set_cursor_location_internal), and the widget is found in its window on the accessibility
// bus, which the session starts as a desktop does.
const std::set<std::string> kOpenPlacementFaults{};

// Runs `situation`; in an open fault its failures are shown as the reason of a skip.
void RunSituation(const std::string& name, void (*situation)(Stage&), Stage& stage) {
  if (!kOpenFaults.contains(name) && !kOpenPlacementFaults.contains(name)) {
    situation(stage);
    return;
  }
  ::testing::TestPartResultArray failures;
  {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    situation(stage);
  }
  if (failures.size() == 0) {
    std::printf("%s is listed as an open fault and passed\n", name.c_str());
    return;
  }
  std::string what;
  for (int i = 0; i < failures.size(); ++i)
    what += failures.GetTestPartResult(i).message();
  GTEST_SKIP() << "open fault: " << what;
}

// The running application of the situations now under test, and the other application.
class Running {
 public:
  static Running& get() {
    static Running running;
    return running;
  }

  // Application `index` running, the previous one ended; null with the reason when it did not
  // come up.
  Application* application(std::size_t index, std::string& why, bool& started) {
    started = index != index_;
    if (started) {
      application_.reset();
      index_ = index;
      why_.clear();
      const fs::path scratch = folder_.path() / Applications()[index].name;
      fs::create_directories(scratch);
      application_ = Applications()[index].start(input_, scratch, why_);
    }
    why = why_;
    return application_.get();
  }

  Application* other(std::string& why) {
    if (!other_ && otherWhy_.empty())
      other_ = StartOtherApplication(input_, folder_.path(), otherWhy_);
    why = otherWhy_;
    return other_.get();
  }

  XInput& input() { return input_; }

 private:
  test_support::TemporaryFolder folder_{ScratchParent()};
  XInput input_;
  std::unique_ptr<Application> other_;
  std::string otherWhy_;
  std::size_t index_ = SIZE_MAX;
  std::unique_ptr<Application> application_;
  std::string why_;
};

class ApplicationMatrix : public ::testing::Test {
 public:
  ApplicationMatrix(std::size_t application, std::size_t situation)
      : application_(application), situation_(situation) {}

  void TestBody() override {
    Running& running = Running::get();
    std::string why;
    Application* other = running.other(why);
    ASSERT_NE(other, nullptr) << why;
    bool started = false;
    Application* application = running.application(application_, why, started);
    ASSERT_NE(application, nullptr) << why;
    Stage stage{running.input(), *application, *other};
    ASSERT_TRUE(Prepare(stage));
    if (started) {
      // A window's input method may connect after the window shows: it is ready once a code
      // types its word, as it would be by the time a user types.
      stage.input.tap(kCommitKeys, kPace);
      Reaches(stage.application, [](const Fields& f) { return f.first == kCommitted; });
      ASSERT_TRUE(Prepare(stage));
    }
    RunSituation(Applications()[application_].name + "." + kSituations[situation_].name,
                 kSituations[situation_].run, stage);
  }

 private:
  std::size_t application_, situation_;
};

void RegisterMatrix() {
  for (std::size_t a = 0; a < Applications().size(); ++a)
    for (std::size_t s = 0; s < kSituations.size(); ++s)
      ::testing::RegisterTest(("Apps/" + Applications()[a].name).c_str(), kSituations[s].name,
                              nullptr, nullptr, __FILE__, __LINE__,
                              [a, s]() -> ::testing::Test* { return new ApplicationMatrix(a, s); });
}

}  // namespace
}  // namespace tolvane::app::testing

int main(int argc, char** argv) {
  using namespace tolvane::app::testing;
  if (!InsideSession()) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const tolvane::test_support::TemporaryFolder home;
    const Outcome outcome = RunInsideSession(home.path(), arguments);
    std::fputs(outcome.out.c_str(), stdout);
    std::fputs(outcome.err.c_str(), stderr);
    return outcome.status;
  }
  ::testing::InitGoogleTest(&argc, argv);
  RegisterMatrix();
  return RUN_ALL_TESTS();
}
