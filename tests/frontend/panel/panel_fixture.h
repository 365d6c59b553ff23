/*
 * Lets tests run panel code in memory: a test writes the public fields of these classes, the code
 * under test reads them through the overridden interfaces, and the test then looks at what the
 * window recorded. Nothing is painted, scrolled or inserted; such calls are dropped, counted or
 * stored. The fields do not update one another, so a test has to keep related values in step
 * itself.
 */
#pragma once

// Stand-ins for the candidate refresh's collaborators: a window without a display, a session
// whose presentation the test sets, and a client that reports a caret.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frontend/panel/candidate_panel_window.h"
#include "frontend/session/document_session.h"
#include "platform/text_client.h"

namespace tolvane::frontend::testing {

// One screen of 1000 × 800 points with a 30-point desktop bar at the top.
CandidateScreen TestScreen(double scale = 1);

// Setters take effect at once and notify nobody, so a test can read the frame, visibility and
// counters straight after the call.
class FakePanelWindow : public CandidatePanelWindow {
 public:
  std::vector<CandidateScreen> screenList{TestScreen()};
  PointRect frame_;
  bool visible_ = false;
  // Not owned: the view has to outlive its use through contentView().
  CandidateContentView* content_ = nullptr;
  std::vector<TolvaneCandidateButton> buttons_;
  int orderOuts = 0;
  int orderFronts = 0;
  int displaySoons = 0;

  PointRect frame() const override { return frame_; }
  // Takes the first screen wherever the frame lies, so screenList must not be empty when this is
  // called.
  double backingScale() const override { return screenList.front().scale; }
  bool isVisible() const override { return visible_; }
  void setFrame(const PointRect& frame) override { frame_ = frame; }
  void displayIfNeeded() override {}
  // With this answer fixed and the freeze, refresh and thaw calls empty, a test sees no trace of
  // content being held back.
  bool contentFollowsFrame() const override { return true; }
  void freezeContent() override {}
  void refreshContent(bool) override {}
  void thawContent() override {}
  void setContentView(CandidateContentView* view) override { content_ = view; }
  CandidateContentView* contentView() const override { return content_; }
  void setCandidateButtons(std::vector<TolvaneCandidateButton> buttons) override {
    buttons_ = std::move(buttons);
  }
  // Refers to the window's own list, so references to its buttons do not survive the next
  // setCandidateButtons.
  const std::vector<TolvaneCandidateButton>& candidateButtons() const override { return buttons_; }
  // Content and frame are the same size here, as the window has no border; the origin stays where
  // it was.
  void setContentSize(const PointSize& size) override {
    frame_ = {frame_.x, frame_.y, size.width, size.height};
  }
  void setFrameOrigin(const PointLocation& origin) override {
    frame_.x = origin.x;
    frame_.y = origin.y;
  }
  // Counts calls, not changes: showing a window that is already visible adds one too.
  void orderFront() override {
    visible_ = true;
    ++orderFronts;
  }
  void orderOut() override {
    visible_ = false;
    ++orderOuts;
  }
  void constrainViewport(const PointRect&, double) override {}
  double scrollOffset() const override { return 0; }
  bool scrolled() const override { return false; }
  void unwrapViewport() override {}
  void scrollRectToVisible(const PointRect&) override {}
  std::vector<CandidateScreen> screens() const override { return screenList; }
  // Only counts the request. It leaves pending alone, so a test that needs an outstanding paint
  // sets that field itself.
  void displaySoon() override { ++displaySoons; }
  // A paint asked for that has not run; the layout asked to run before it.
  bool pending = false;
  std::function<void()> queuedLayout;
  bool displayPending() const override { return pending; }
  // Keeps just the latest layout and never runs it. The test calls queuedLayout to play the paint,
  // after checking that it is set, since calling an empty std::function throws.
  void layoutBeforeDisplay(std::function<void()> layout) override {
    queuedLayout = std::move(layout);
  }

  double top() const { return frame_.y; }
  // y grows downwards, so the bottom edge is the origin plus the height.
  double bottom() const { return frame_.y + frame_.height; }
};

// Each override hands back a field or a constant, with no check that the lists agree in length or
// that the highlighted index lies within them.
class FakeSession : public TolvaneDocumentSession {
 public:
  FakeSession() { active_ = true; }
  // Moves the base class's commit counter on without any text, which is enough to look like a
  // commit to code that compares the sequence.
  void commitSomething() { ++committedTextSequence_; }
  std::u16string rawText = u"ab";
  std::vector<std::u16string> strings{u"甲", u"乙", u"丙"};
  std::vector<std::u16string> notes;
  // No value and an empty list are different answers: the first means that the session gives no
  // labels.
  std::optional<std::vector<std::u16string>> labels;
  std::set<std::size_t> immediate;
  std::string status;
  bool decodePending = false;
  bool isBlocked = false;
  bool lookingUp = false;
  std::size_t highlighted = 0;
  // Does not follow changes to the other fields; a test that wants its change seen as a new
  // revision raises this as well.
  std::uint64_t rev = 1;

  std::u16string raw() const override { return rawText; }
  std::u16string displayCode() const override { return rawText; }
  std::vector<std::u16string> candidateStrings() const override { return strings; }
  std::vector<std::u16string> candidateAnnotations() const override { return notes; }
  std::optional<std::vector<std::u16string>> candidateLabels() const override { return labels; }
  std::set<std::size_t> immediateAnnotationIndexes() const override { return immediate; }
  std::string statusMessage() const override { return status; }
  bool candidateDecodePending() const override { return decodePending; }
  bool blocked() const override { return isBlocked; }
  bool reverseLookup() const override { return lookingUp; }
  std::size_t highlightedCandidateIndex() const override { return highlighted; }
  std::uint64_t revision() const override { return rev; }
  bool chinese() const override { return true; }
  std::size_t pageIndex() const override { return 0; }
  bool hasNextPage() const override { return false; }
};

class FakeClient : public platform::TextClient {
 public:
  // Reset it to play a client that cannot tell where its caret is.
  std::optional<platform::ScreenRect> caret{platform::ScreenRect{200, 300, 2, 20}};

  void insertText(std::u16string_view, platform::TextRange) override {}
  void setMarkedText(std::u16string_view, platform::TextRange, platform::TextRange) override {}
  platform::TextRange markedRange() const override { return {}; }
  platform::TextRange selectedRange() const override { return {}; }
  std::u16string markedText() const override { return {}; }
  std::optional<platform::ScreenRect> caretRect() const override { return caret; }
  std::optional<platform::SurroundingText> surroundingText() const override { return std::nullopt; }
  bool deleteBackward(std::u16string_view) override { return false; }
  bool isSecure() const override { return false; }
  void publishInputMenu(const platform::InputMenu&) override {}
  // The same number for each instance, so two fake clients cannot be told apart by it.
  std::uint64_t identifier() const override { return 7; }
};

}  // namespace tolvane::frontend::testing

namespace tolvane::frontend::testing {

// The settings path of the tests' data root, inside a temporary folder that lives as long as the
// test program; fonts come from the bundle of the build.
const std::string& TestConfigPath();

}  // namespace tolvane::frontend::testing
