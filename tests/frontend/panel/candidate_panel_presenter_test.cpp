/*
 * Exercises a CandidatePanelPresenter against a fake window, session and client, with time and
 * timers under the test's control. A test changes the settings, session, caret or clock, calls a
 * refresh, and then reads what reached the window's buttons, frame and content. The services
 * handed to the presenter read and write fields of the fixture, so a change to a field counts from
 * the next call. Work the presenter puts off (queued layouts, timer callbacks, skin completions)
 * is kept until the test runs it by hand, which makes the order of events exact.
 */
#include "frontend/panel/candidate_panel_presenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "panel_fixture.h"

namespace tolvane::frontend {
namespace {

using testing::FakeClient;
using testing::FakePanelWindow;
using testing::FakeSession;

// Drops the callback it is given, so a motion that starts gets no tick from here and stays
// running, which lets a test look at its target.
class IdleTicker : public CandidateMotionTicker {
 public:
  void start(std::function<void()>) override {}
  void stop() override {}
};

// A presenter over a fake window with a test clock, test settings and recorded callbacks.
class PresenterTest : public ::testing::Test {
 protected:
  // The window and session already exist here, since their member initialisers run before this
  // body. The notes are blanked so that tooltips carry no annotation unless a test sets its own.
  PresenterTest() {
    session->notes = {u"", u"", u""};
    presenter = std::make_unique<CandidatePanelPresenter>(panel, makeServices());
  }

  // The lambdas hold this and look fields up when called, so a test can change settings, kind or
  // clock after the presenter has been built. Returning the struct lets a test replace single
  // services before building its own presenter.
  CandidatePanelServices makeServices() {
    CandidatePanelServices services;
    services.settings = [this](std::string_view) { return settings; };
    services.sessionKind = [this](const TolvaneDocumentSession&) { return kind; };
    // By default a request is just counted and the test has to call refresh() to see its effect.
    // With refreshAsController set, it goes straight back into the presenter.
    services.refreshPanel = [this] {
      ++refreshRequests;
      if (refreshAsController)
        presenter->refreshPanel(*session, client, "桐码单字", true);
    };
    services.selectCandidate = [this](std::size_t index, std::uint64_t revision) {
      selections.emplace_back(index, revision);
    };
    services.uptimeMs = [this] { return clock; };
    // No real timer is started. The latest callback replaces the one before it, and the test
    // decides when it runs; timers counts how often one was asked for.
    services.oneShot = [this](std::chrono::milliseconds delay, platform::Timer::Fired fired) {
      timerDelay = delay.count();
      ++timers;
      timerFired = std::move(fired);
      return platform::Timer();
    };
    // Writes the size back to the settings, so a later wheel step starts from the size just
    // committed.
    services.commitFontSize = [this](double size) {
      committedSizes.push_back(size);
      settings.fontSize = size;
      return true;
    };
    // With no factory set this yields no skin view.
    services.skinViewFactory = [this]() -> std::unique_ptr<CandidateSkinView> {
      return skinViewFactory ? skinViewFactory() : nullptr;
    };
    // Builds a file name without touching the disk; a skin called x becomes x.ssf.
    services.skinFile = [](const std::string& name) {
      return std::optional<std::filesystem::path>(name + ".ssf");
    };
    // Keeps the completion next to the file name, so a test can finish preparations late or in an
    // order of its choice.
    services.prepareSkin = [this](const std::optional<std::filesystem::path>& file,
                                  skin::PreparedSkinCompletion completion) {
      preparations.emplace_back(file ? file->string() : "", std::move(completion));
      return std::make_shared<skin::TLSkinPreparation>();
    };
    services.focusedWindow = [this] { return focusedWindow; };
    // Motion reads the same clock as the presenter, so moving the clock field moves both together.
    services.motionServices = [this] {
      CandidateMotionServices motion;
      motion.uptimeMs = [this] { return clock; };
      motion.ticker = std::make_unique<IdleTicker>();
      return motion;
    };
    return services;
  }

  // With usePresentedCaret the presenter places the window by the caret it last showed, not by
  // what the client reports now.
  void refresh(bool usePresentedCaret = false) {
    presenter->refreshPanelUsingPresentedCaret(*session, client, "桐码单字", true,
                                               usePresentedCaret);
  }
  std::vector<std::string> lines() const { return presenter->themeView().lineTexts(); }
  // Matches a whole drawn line, not part of one: "ab" is not found in a line that reads "abc".
  bool showsLine(const std::string& text) const {
    for (const std::string& line : lines()) {
      if (line == text)
        return true;
    }
    return false;
  }

  CandidateDisplaySettings settings;
  CandidateSessionKind kind = CandidateSessionKind::table;
  std::shared_ptr<FakePanelWindow> panel = std::make_shared<FakePanelWindow>();
  std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
  FakeClient client;
  // Empty means that no window has the keyboard, so a missing caret has no fallback position.
  std::optional<platform::ScreenRect> focusedWindow;
  std::uint64_t clock = 1000;
  int refreshRequests = 0;
  bool refreshAsController = false;  // the requests refresh, as the controller's do
  std::vector<std::pair<std::size_t, std::uint64_t>> selections;
  std::vector<double> committedSizes;
  // Stays -1 until a timer is first asked for, which sets it apart from a delay of 0.
  std::int64_t timerDelay = -1;
  int timers = 0;
  platform::Timer::Fired timerFired;
  std::function<std::unique_ptr<CandidateSkinView>()> skinViewFactory;
  std::vector<std::pair<std::string, skin::PreparedSkinCompletion>> preparations;
  // Declared last so that it is destroyed first, while the fields its callbacks refer to still
  // exist.
  std::unique_ptr<CandidatePanelPresenter> presenter;
};

// While keys queue a refresh waits, first until the waiting events are handled, then, while they
// go on queueing, for the next frame; each shows the state the keys left when it runs.
TEST_F(PresenterTest, QueuedKeysWaitForTheIdleLoopThenForTheNextFrame) {
  // Lets a request made by the deferred work lead to a real refresh, which the frame numbers below
  // depend on.
  refreshAsController = true;
  auto key = [this](std::u16string candidate) {
    session->strings = {std::move(candidate)};
    presenter->refreshPanel(*session, client, "桐码单字", true);
  };
  // Gives an empty string unless exactly one button is present, so the searches below also fail on
  // a missing or surplus button.
  auto shown = [this] {
    return panel->buttons_.size() == 1 ? panel->buttons_[0].toolTip : std::u16string();
  };
  key(u"甲");
  const std::uint64_t first = presenter->placementFrame();
  EXPECT_NE(shown().find(u"甲"), std::u16string::npos);

  panel->pending = true;  // its paint has not run yet
  key(u"乙");
  key(u"丙");
  // Two keys came in and the frame number has not moved: both wait in the same queued layout, and
  // running it raises the number by one.
  EXPECT_EQ(presenter->placementFrame(), first);
  EXPECT_TRUE(presenter->refreshQueued());
  ASSERT_TRUE(panel->queuedLayout);
  // The slot is emptied before the callback runs, so the later check that nothing is queued can't
  // be met by this old entry.
  std::exchange(panel->queuedLayout, nullptr)();
  EXPECT_EQ(presenter->placementFrame(), first + 1);
  EXPECT_NE(shown().find(u"丙"), std::u16string::npos);

  // The last refresh ran at 1000 and the clock is now 1005. With a 16 ms frame 11 ms remain, which
  // is the delay expected below.
  clock += 5;
  key(u"丁");
  key(u"戊");
  EXPECT_FALSE(panel->queuedLayout);
  EXPECT_EQ(timerDelay, 11);
  ASSERT_TRUE(timerFired);
  EXPECT_EQ(presenter->placementFrame(), first + 1);
  // The clock moves to 1016 before the callback runs, as it would with a real timer; the presenter
  // sees a whole frame gone by.
  clock += 11;
  std::exchange(timerFired, nullptr)();
  EXPECT_EQ(presenter->placementFrame(), first + 2);
  EXPECT_NE(shown().find(u"戊"), std::u16string::npos);

  // Painted, and a frame without keys: the next key is shown at once.
  panel->pending = false;
  clock += 16;
  key(u"己");
  EXPECT_EQ(presenter->placementFrame(), first + 3);
  EXPECT_NE(shown().find(u"己"), std::u16string::npos);
}

// A key's refresh waits for the keys to pause, each key starting the pause again; any other
// request meanwhile joins it, and the one refresh shows the state the last key left.
TEST_F(PresenterTest, KeysPauseForOneRefreshThatOtherRequestsJoin) {
  refreshAsController = true;
  CandidatePanelServices services = makeServices();
  services.pauseAfterKeys = std::chrono::milliseconds(8);
  // The fixture's version returns an empty timer. Here the presenter needs one that counts as
  // pending, or the second key and the plain refresh would find no pause to join.
  services.oneShot = [this](std::chrono::milliseconds delay, platform::Timer::Fired fired) {
    timerDelay = delay.count();
    ++timers;
    timerFired = std::move(fired);
    return platform::Timer::OneShot(std::chrono::hours(1), [] {});  // pending until fired here
  };
  presenter = std::make_unique<CandidatePanelPresenter>(panel, std::move(services));
  // Taken from the new presenter, since the count of the one it replaced says nothing about this
  // one.
  const std::uint64_t first = presenter->placementFrame();
  session->strings = {u"甲"};
  presenter->refreshPanelAfterKey(*session, client, "桐码单字", true);
  session->strings = {u"乙"};
  presenter->refreshPanelAfterKey(*session, client, "桐码单字", true);
  presenter->refreshPanel(*session, client, "桐码单字", true);
  // One timer for each of the two keys; the plain refresh adds none, because it joins the pause
  // already running.
  EXPECT_EQ(timers, 2);
  EXPECT_EQ(timerDelay, 8);
  EXPECT_FALSE(panel->queuedLayout);
  EXPECT_EQ(presenter->placementFrame(), first);
  EXPECT_FALSE(panel->visible_);

  // This is the second key's callback, as it overwrote the first. One run raises the frame by one
  // and shows the second key's candidate.
  std::exchange(timerFired, nullptr)();
  EXPECT_EQ(presenter->placementFrame(), first + 1);
  EXPECT_FALSE(presenter->refreshQueued());
  ASSERT_EQ(panel->buttons_.size(), 1u);
  EXPECT_NE(panel->buttons_[0].toolTip.find(u"乙"), std::u16string::npos);
}

TEST_F(PresenterTest, ShowsTheCandidatesBelowTheCaretWithTheirRevision) {
  refresh();
  ASSERT_TRUE(panel->visible_);
  EXPECT_EQ(panel->displaySoons, 1);  // painted without waiting for the window's next frame
  EXPECT_EQ(panel->content_, &presenter->themeView());
  ASSERT_EQ(panel->buttons_.size(), 3u);
  const std::uint64_t revision = session->candidateContentRevisionForScheme("桐码单字");
  // The tag is the candidate's index, and the revision names the content that index belongs to. A
  // press hands both on, so a press on outdated content can be told apart.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(panel->buttons_[i].tag, i);
    EXPECT_EQ(panel->buttons_[i].candidateContentRevision, revision);
  }
  // The caret's bottom is at 320; the window starts a few pixels below it, left-aligned.
  EXPECT_GE(panel->top(), 320);
  EXPECT_LE(panel->top(), 330);
  EXPECT_NEAR(panel->frame_.x, 200, 12);

  presenter->candidateButtonPressed(panel->buttons_[2]);
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0], std::make_pair(std::size_t{2}, revision));

  // New content, new revision: a button of the old window carries the old one.
  const TolvaneCandidateButton stale = panel->buttons_[1];
  // The button was copied before this change, because the refresh gives the window new buttons.
  session->strings = {u"丁", u"戊"};
  refresh();
  EXPECT_NE(panel->buttons_[1].candidateContentRevision, stale.candidateContentRevision);
}

// The checks put the work area's top at 30, its bottom at 800 and its right edge at 1000. A caret
// at y 770 with height 20 ends at 790, leaving 10 below it, so the window has to go above.
TEST_F(PresenterTest, FlipsAboveAtTheBottomAndStaysInsideTheWorkArea) {
  struct Case {
    platform::ScreenRect caret;
    bool above;
  } cases[] = {
      {{200, 300, 2, 20}, false},
      {{200, 770, 2, 20}, true},   // no room below
      {{990, 300, 2, 20}, false},  // clamped at the right edge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caret.y);
    // Each row gets a new window and presenter, so no anchor or placement from the row before can
    // influence the result.
    presenter = nullptr;
    panel = std::make_shared<FakePanelWindow>();
    // Just the clock and the timer are supplied. The other services stay empty, so this also
    // covers a presenter that runs without them.
    CandidatePanelServices services;
    services.uptimeMs = [this] { return clock; };
    services.oneShot = [](std::chrono::milliseconds, platform::Timer::Fired) {
      return platform::Timer();
    };
    presenter = std::make_unique<CandidatePanelPresenter>(panel, std::move(services));
    client.caret = c.caret;
    refresh();
    ASSERT_TRUE(panel->visible_);
    if (c.above) {
      EXPECT_LE(panel->bottom(), c.caret.y);
    } else {
      EXPECT_GE(panel->top(), c.caret.y + c.caret.height);
    }
    EXPECT_GE(panel->top(), 30);
    EXPECT_LE(panel->bottom(), 800);
    EXPECT_LE(panel->frame_.x + panel->frame_.width, 1000);
  }
}

TEST_F(PresenterTest, HidesWithoutCompositionOrUsableCaret) {
  refresh();
  ASSERT_TRUE(panel->visible_);
  session->rawText.clear();  // candidates alone show nothing
  refresh();
  EXPECT_FALSE(panel->visible_);
  // The count is still 1 from the first refresh; the one that hid the window added nothing.
  EXPECT_EQ(panel->displaySoons, 1);  // a hidden window asks for no paint

  // No caret and no window with the keyboard: nothing to place the window at.
  session->rawText = u"ab";
  client.caret.reset();
  refresh();
  EXPECT_FALSE(panel->visible_);
}

// Clients that report a point, a window-tall rectangle, a field's text area or nothing still get
// the window near where they type.
TEST_F(PresenterTest, PlacesTheWindowForEveryKindOfCaretReport) {
  // The window's bottom is 100 + 300 = 400, where the row without a caret expects to be placed, at
  // the window's left edge of 100.
  focusedWindow = platform::ScreenRect{100, 100, 400, 300};
  struct Case {
    const char* what;
    std::optional<platform::ScreenRect> caret;
    double x;
    double top;  // the window's top is a few pixels below this
  } cases[] = {
      {"a point on the baseline", platform::ScreenRect{200, 300, 0, 0}, 200, 300},
      {"as tall as the window", platform::ScreenRect{250, 120, 50, 300}, 250, 120 + 18},
      {"an entry's whole text area", platform::ScreenRect{150, 110, 0, 200}, 150, 110 + 91 + 18},
      {"no caret: the window's last line", std::nullopt, 100, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    client.caret = c.caret;
    refresh();
    ASSERT_TRUE(panel->visible_);
    EXPECT_NEAR(panel->frame_.x, c.x, 12);
    EXPECT_GE(panel->top(), c.top);
    EXPECT_LE(panel->top(), c.top + 10);
    // The composition is the same in each row, so without this the anchor of one caret could hold
    // the window in place for the next.
    presenter->deactivate();
  }
}

// An empty candidate list with a decode pending gives two results: hidden if this composition has
// shown no candidates yet, kept open if it has. Otherwise the window would flicker between keys
// while decoding runs.
TEST_F(PresenterTest, PendingSentenceDecodeKeepsAWindowThatHadCandidates) {
  kind = CandidateSessionKind::sentence;
  session->strings.clear();
  session->decodePending = true;
  refresh();
  EXPECT_FALSE(panel->visible_);  // nothing shown yet for this composition

  session->decodePending = false;
  session->strings = {u"句子"};
  refresh();
  ASSERT_TRUE(panel->visible_);
  session->rawText = u"abc";
  session->strings.clear();
  session->decodePending = true;
  refresh();
  EXPECT_TRUE(panel->visible_);
}

TEST_F(PresenterTest, CandidateDelayShowsTheCodeFirstAndATimerRevealsTheRest) {
  settings.candidateDelayMs = 200;
  settings.showCode = true;
  settings.vertical = false;
  refresh();
  ASSERT_TRUE(panel->visible_);
  EXPECT_TRUE(panel->buttons_.empty());
  EXPECT_TRUE(showsLine("ab"));
  EXPECT_EQ(timerDelay, 200);

  // The wait began at 1000 and ends at 1200. At 1120 the presenter must ask for the remaining 80
  // ms, not for another 200.
  clock += 120;  // typing on does not restart the clock
  session->rawText = u"abc";
  refresh();
  EXPECT_TRUE(panel->buttons_.empty());
  EXPECT_EQ(timerDelay, 80);

  clock += 80;
  ASSERT_TRUE(timerFired);
  timerFired();
  // The callback merely asks for a refresh, and the fixture counts it; the candidates appear with
  // the explicit refresh that follows.
  EXPECT_EQ(refreshRequests, 1);
  refresh();
  EXPECT_EQ(panel->buttons_.size(), 3u);
}

TEST_F(PresenterTest, AnnotationDelayKeepsOnlyImmediateNotes) {
  settings.annotationDelayMs = 500;
  session->notes = {u"一", u"二", u"三"};
  // Holds candidate indexes: the second candidate's note may show at once while the first one's is
  // held back.
  session->immediate = {1};
  refresh();
  ASSERT_EQ(panel->buttons_.size(), 3u);
  EXPECT_EQ(panel->buttons_[0].toolTip, u"甲");
  EXPECT_EQ(panel->buttons_[1].toolTip, u"乙² 二");
  EXPECT_EQ(timerDelay, 500);
  // Exactly 500 ms have passed, so the delay counts as over when it is reached, not one tick
  // later.
  clock += 500;
  refresh();
  EXPECT_EQ(panel->buttons_[0].toolTip, u"甲 一");
}

// The clock is not moved here, so the notes seen after the first refresh have skipped the 500 ms
// delay.
TEST_F(PresenterTest, ReverseLookupNotesAreNeverHeldBack) {
  settings.annotationDelayMs = 500;
  session->lookingUp = true;
  session->notes = {u"一", u"二", u"三"};
  refresh();
  ASSERT_EQ(panel->buttons_.size(), 3u);
  EXPECT_EQ(panel->buttons_[0].toolTip, u"甲 一");
  EXPECT_EQ(panel->buttons_[2].toolTip, u"丙³ 三");
}

// Three rows are easy to misread. The code-only option lays out as a row even though vertical is
// set. A vertical window without candidates shows the code as a placeholder although showCode is
// off. A status takes the code's place in a table session but is ignored in a sentence session.
TEST_F(PresenterTest, CodeLineChoices) {
  struct Case {
    const char* name;
    bool showCode, hideCandidates, vertical;
    bool candidates;
    std::string status;
    CandidateSessionKind kind;
    bool codeShown;       // the code "ab" is a drawn line
    bool statusShown;     // the status replaces it
    bool verticalLayout;  // what the theme view lays out
  } cases[] = {
      {"code hidden in a row", false, false, false, true, "", CandidateSessionKind::table, false,
       false, false},
      {"code shown", true, false, true, true, "", CandidateSessionKind::table, true, false, true},
      {"code-only option", true, true, true, true, "", CandidateSessionKind::table, true, false,
       false},
      {"vertical placeholder", false, false, true, false, "", CandidateSessionKind::table, true,
       false, true},
      {"table status", false, false, true, true, "满", CandidateSessionKind::table, false, true,
       true},
      {"sentence status ignored", false, false, true, true, "满", CandidateSessionKind::sentence,
       false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.showCode = c.showCode;
    settings.hideCandidates = c.hideCandidates;
    settings.vertical = c.vertical;
    kind = c.kind;
    session->status = c.status;
    session->strings =
        c.candidates ? std::vector<std::u16string>{u"甲", u"乙"} : std::vector<std::u16string>{};
    // Hiding and resetting the reveal makes each row start as a new window, so what the row before
    // showed doesn't carry over.
    presenter->hide();
    presenter->resetReveal();
    refresh();
    ASSERT_TRUE(panel->visible_);
    EXPECT_EQ(showsLine("ab"), c.codeShown);
    EXPECT_EQ(showsLine("满"), c.statusShown);
    EXPECT_EQ(presenter->themeView().vertical, c.verticalLayout);
  }
}

// A leading tilde is dropped and a note without one is left alone. A note that is just a tilde
// becomes empty, and its tooltip then ends after the label without a trailing space.
TEST_F(PresenterTest, RimeNotesLoseTheirTilde) {
  kind = CandidateSessionKind::rime;
  settings.rimeSchema = true;
  session->notes = {u"~ao", u"~", u"ao"};
  refresh();
  ASSERT_EQ(panel->buttons_.size(), 3u);
  EXPECT_EQ(panel->buttons_[0].toolTip, u"甲 ao");
  EXPECT_EQ(panel->buttons_[1].toolTip, u"乙²");
  EXPECT_EQ(panel->buttons_[2].toolTip, u"丙³ ao");
}

TEST_F(PresenterTest, PresentedCaretRedrawKeepsPlacementAndNeverAnimates) {
  refresh();
  const PointRect caret = presenter->lastPresentedCaret();
  const auto anchor = presenter->candidateAnchor().anchor_.anchor_;
  // The client now reports a caret far away, so the checks below fail if the redraw reads it in
  // place of the remembered one.
  client.caret = platform::ScreenRect{500, 500, 2, 20};
  refresh(true);
  EXPECT_EQ(presenter->lastPresentedCaret(), caret);
  EXPECT_EQ(presenter->candidateAnchor().anchor_.anchor_, anchor);
  EXPECT_FALSE(presenter->motion().isRunning());
  EXPECT_GE(panel->top(), 320);  // still at the old caret
  EXPECT_LE(panel->top(), 330);

  // After a commit the next composition starts at the new caret: the visible window slides.
  client.caret = platform::ScreenRect{260, 300, 2, 20};
  // Ends the old composition. Together with the new raw text it lets the window leave its anchor,
  // where typing on would keep it.
  session->commitSomething();
  session->rawText = u"c";
  refresh();
  // The fixture's ticker sends no ticks, so the slide is still under way here and its target can
  // be checked.
  ASSERT_TRUE(presenter->motion().isRunning());
  EXPECT_NEAR(presenter->motion().transition().to_.x, 260, 12);
}

TEST_F(PresenterTest, DeactivationForgetsTheLockedAnchor) {
  refresh();
  // The caret wraps to the start of the next line: the anchor locks and the window stays.
  session->rawText = u"abc";
  client.caret = platform::ScreenRect{20, 330, 2, 20};
  refresh();
  ASSERT_TRUE(presenter->candidateAnchor().anchor_.locked_);
  EXPECT_NEAR(panel->frame_.x, 200, 12);

  // The document comes back elsewhere with the same composition: the window follows the caret.
  presenter->deactivate();
  // The raw text is unchanged since the anchor locked, so it must be the deactivation that frees
  // the window to move. The new caret ends at 500 + 20 = 520, the lowest top allowed below.
  client.caret = platform::ScreenRect{600, 500, 2, 20};
  refresh();
  ASSERT_TRUE(panel->visible_);
  EXPECT_NEAR(panel->frame_.x, 600, 12);
  EXPECT_GE(panel->top(), 520);
}

TEST_F(PresenterTest, WheelStepsTheFontSizeWithinItsBounds) {
  refresh();
  CandidateScrollEvent up{0, 1, false, false, 1.0, 0};
  // True means the presenter took the event.
  EXPECT_TRUE(presenter->candidateWheel(up, *session, client, "桐码单字"));
  EXPECT_EQ(committedSizes, std::vector<double>{20.5});
  settings.fontSize = 3;
  CandidateScrollEvent down{0, -1, false, false, 2.0, 0};
  // The event is still taken at the lower bound, though no new size is committed.
  EXPECT_TRUE(presenter->candidateWheel(down, *session, client, "桐码单字"));
  EXPECT_EQ(committedSizes.size(), 1u);  // already at the smallest size
  // Both wheel events asked for a refresh, the one stopped at the bound included. The direct
  // refresh() call is not counted here.
  EXPECT_EQ(refreshRequests, 2);

  // A hidden window leaves the wheel event to others.
  presenter->hide();
  EXPECT_FALSE(presenter->candidateWheel(up, *session, client, "桐码单字"));
}

// A skin view of fixed size that draws nothing and records each installation, so a test can see
// how often a prepared skin reached a view.
class FakeSkinView : public CandidateSkinView {
 public:
  explicit FakeSkinView(std::vector<std::string>* installed) : installed_(installed) {}
  PointSize contentSize() const override { return {120, 40}; }
  void draw(cairo_t*, double, double, bool) const override {}
  bool installPreparedSkin(const skin::PreparedSkinPointer&) override {
    installed_->push_back("skin");
    return true;
  }
  void setSelectionHandler(SelectionHandler) override {}
  void setPageHandler(PageHandler) override {}
  void setPlaceholder(const std::u16string&) override {}
  void setHighlightedCandidateIndex(std::size_t) override {}
  void setFontSequence(const std::vector<std::string>&) override {}
  void setCandidateAnnotations(const std::vector<std::u16string>&) override {}
  void setNativeLabels(bool) override {}
  void setCandidateLabels(const std::optional<std::vector<std::u16string>>&) override {}
  void setSuppressLabels(bool) override {}
  void setPageIndex(std::size_t) override {}
  void setHasNextPage(bool) override {}
  void setIncludesCodePane(std::optional<bool>) override {}
  void setCodeOnly(bool) override {}
  void setMaximumWidth(double) override {}
  void setLayoutBackingScale(double) override {}
  // Returns the same size as contentSize() whatever the candidates are, so placement does not
  // depend on the text.
  PointSize layoutRaw(const std::u16string&, const std::vector<std::u16string>&, std::uint64_t,
                      bool, double) override {
    return {120, 40};
  }
  CaretPadding caretPaddingAtScale(double) const override { return {}; }
  PointRect candidateRectAtIndex(std::size_t) const override { return {}; }

 private:
  // Not owned. The list belongs to the test, so no skin may be installed once that test has
  // returned.
  std::vector<std::string>* installed_;
};

TEST_F(PresenterTest, SwitchingSkinsIgnoresTheOldPreparation) {
  std::vector<std::string> installed;
  skinViewFactory = [&] { return std::make_unique<FakeSkinView>(&installed); };
  settings.skinName = "旧";
  refresh();
  ASSERT_EQ(preparations.size(), 1u);
  EXPECT_EQ(preparations[0].first, "旧.ssf");
  EXPECT_EQ(panel->content_, &presenter->themeView());  // the theme until the skin is ready

  settings.skinName = "新";
  refresh();
  ASSERT_EQ(preparations.size(), 2u);
  EXPECT_EQ(preparations[1].first, "新.ssf");
  // Both completions receive the same skin, so the different outcomes can come only from which
  // request each one answers.
  auto prepared = std::make_shared<skin::TLPreparedSkin>();
  preparations[0].second(prepared);  // late: another skin is requested now
  EXPECT_EQ(refreshRequests, 0);
  preparations[1].second(prepared);
  // Finishing the current preparation asks for a refresh; the view is put into the window by the
  // refresh below.
  EXPECT_EQ(refreshRequests, 1);
  refresh();
  // One installation in all: the late completion for the old skin left nothing behind to be
  // installed.
  EXPECT_EQ(installed.size(), 1u);
  EXPECT_EQ(presenter->loadedSkin(), std::optional<std::string>("新"));
  EXPECT_NE(panel->content_, &presenter->themeView());
  // With the skin view as content, the window keeps none of the theme's candidate buttons.
  EXPECT_TRUE(panel->buttons_.empty());
}

}  // namespace
}  // namespace tolvane::frontend
