#include "frontend/panel/candidate_panel_presenter.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "frontend/candidates/candidate_code_line.h"
#include "frontend/candidates/candidate_display_text.h"
#include "frontend/candidates/candidate_geometry.h"
#include "frontend/candidates/candidate_presentation.h"
#include "frontend/candidates/candidate_reported_caret.h"
#include "frontend/panel/candidate_motion_ticker.h"
#include "frontend/session/document_session.h"
#include "platform/accessible_caret.h"
#include "platform/focused_window.h"
#include "platform/system_beep.h"
#include "platform/text/utf8.h"
#include "platform/user_notices.h"

namespace tolvane::frontend {

// The values one refresh pass works with, in the order the pass produces them.
struct CandidatePanelPresenter::Pass {
  std::uint64_t generation = 0;
  bool usePresentedCaret = false;
  CandidateDisplaySettings settings;
  CandidateSessionKind kind = CandidateSessionKind::table;
  bool blocked = false;
  bool composing = false;
  bool reverseLookup = false;
  CandidateScreen screen;
  PointRect caret;
  TLCandidateGeometry geometry;
  TLCandidateCaretAnchor anchor;
  PointRect anchorRect;
  tsf::CandidateOrientation orientation;
  PointRect frameBefore;
  bool visibleBefore = false;
  double scrollOffset = 0;

  std::vector<std::u16string> candidates;
  std::optional<std::vector<std::u16string>> labels;
  std::vector<std::u16string> notes;
  std::set<std::size_t> immediate;
  bool showCode = false;
  bool showIndex = true;
  bool nativeLabels = true;
  bool codeOnly = false;
  bool hideByOption = false;
  bool vertical = false;
  std::u16string codeText;
  std::u16string placeholder;
  double maxWidth = 1;
  std::uint64_t revision = 0;
  bool skinPath = false;
  CandidateContentView* view = nullptr;
};

namespace {

std::uint64_t MonotonicMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// A nominal line of text in points, for carets reported without a height.
constexpr double kNominalLinePoints = 18;

std::u16string Utf16(const std::string& text) {
  return platform::DecodeStrictUtf8(text).value_or(u"");
}

std::vector<PointRect> ScreenFrames(const std::vector<CandidateScreen>& screens) {
  std::vector<PointRect> frames;
  frames.reserve(screens.size());
  for (const CandidateScreen& screen : screens) {
    frames.push_back(screen.frame);
  }
  return frames;
}

// A skin's set-ins at the caret in device pixels; its transparent margins count only while the
// skin view is shown unscrolled.
tsf::CandidateOffsets CaretOffsets(const CandidateSkinView::CaretPadding& padding, double scale,
                                   bool withMargins) {
  auto device = [scale](const PointLocation& point) {
    return tsf::POINT{tsf::roundToDevice(point.x * scale), tsf::roundToDevice(point.y * scale)};
  };
  tsf::CandidateOffsets offsets;
  offsets.below = device(padding.below);
  offsets.above = device(padding.above);
  if (withMargins) {
    offsets.topPadding = tsf::roundToDevice(padding.top * scale);
    offsets.bottomPadding = tsf::roundToDevice(padding.bottom * scale);
  }
  return offsets;
}

}  // namespace

CandidatePanelPresenter::CandidatePanelPresenter(std::shared_ptr<CandidatePanelWindow> panel,
                                                 CandidatePanelServices services)
    : panel_(std::move(panel)),
      services_(std::move(services)),
      alive_(std::make_shared<bool>(true)) {
  CandidateMotionServices motion =
      services_.motionServices ? services_.motionServices() : DesktopCandidateMotionServices();
  if (!motion.uptimeMs) {
    motion.uptimeMs = [uptime = services_.uptimeMs] { return uptime ? uptime() : MonotonicMs(); };
  }
  motion_ = std::make_unique<TLCandidateMotion>(panel_, std::move(motion));
  // The focus moves before any caret is reported: the bus is followed from the start.
  if (!services_.windowTallCaret) {
    platform::FollowAccessibleFocus();
    services_.windowTallCaret = platform::AccessibleCaretLine;
  }
}

CandidatePanelPresenter::~CandidatePanelPresenter() {
  revealTimer_.Cancel();
  cancelQueuedRefresh();
  if (skinPreparation_) {
    skinPreparation_->cancel();
  }
  if (panel_->contentView() == &themeView_ || panel_->contentView() == skinView_.get()) {
    panel_->setContentView(nullptr);
  }
}

std::uint64_t CandidatePanelPresenter::now() const {
  return services_.uptimeMs ? services_.uptimeMs() : MonotonicMs();
}

bool CandidatePanelPresenter::stillCurrent(std::uint64_t generation, bool documentActive) const {
  return placementFrame_ == generation && documentActive;
}

// The client's caret made usable; a nominal line is as tall on the screen of the report.
std::optional<platform::ScreenRect> CandidatePanelPresenter::reportedCaret(
    const platform::TextClient& client, const std::vector<CandidateScreen>& screens) {
  const double scale = !screens.empty() && screens.front().scale > 0 ? screens.front().scale : 1;
  const int lineHeight = std::max(1, static_cast<int>(std::lround(kNominalLinePoints * scale)));
  const std::function<std::optional<platform::ScreenRect>()> focusedWindow =
      services_.focusedWindow ? services_.focusedWindow : platform::FocusedWindowFrame;
  return TLCandidateReportedCaret(client.caretRect(), lineHeight, focusedWindow,
                                  [&](const platform::ScreenRect& reported) {
                                    return services_.windowTallCaret(reported, lineHeight);
                                  });
}

void CandidatePanelPresenter::hide() {
  if (skinView_) {
    skinView_->stopAnimation();
  }
  motion_->cancel();
  panel_->orderOut();
}

void CandidatePanelPresenter::resetReveal() {
  reveal_.reset();
  revealTimer_.Cancel();
}

void CandidatePanelPresenter::deactivate() {
  ++placementFrame_;
  cancelQueuedRefresh();
  queuedUntilMs_ = 0;
  // The document may come back moved or on another screen: the composition's placement
  // starts afresh.
  presentedComposition_ = false;
  candidateAnchor_.reset();
  candidateOrientation_.reset();
  resetReveal();
  candidateWheel_.clear();
  hide();
}

void CandidatePanelPresenter::resetSkinPreparation() {
  ++skinGeneration_;
  if (skinPreparation_) {
    skinPreparation_->cancel();
    skinPreparation_.reset();
  }
  preparedSkin_.reset();
  requestedSkin_.clear();
  skinFailed_ = false;
}

void CandidatePanelPresenter::setMenuPreview(std::string name, CandidateContentView* view,
                                             std::string theme) {
  menuPreviewName_ = std::move(name);
  menuPreviewView_ = view;
  menuPreviewTheme_ = std::move(theme);
}

void CandidatePanelPresenter::clearMenuPreview() {
  if (panel_->contentView() == menuPreviewView_ && menuPreviewView_ != nullptr) {
    panel_->setContentView(nullptr);
  }
  menuPreviewName_.clear();
  menuPreviewView_ = nullptr;
  menuPreviewTheme_.clear();
}

void CandidatePanelPresenter::candidateButtonPressed(const TolvaneCandidateButton& button) {
  if (services_.selectCandidate) {
    services_.selectCandidate(button.tag, button.candidateContentRevision);
  }
}

void CandidatePanelPresenter::refreshPanel(TolvaneDocumentSession& session,
                                           platform::TextClient& client,
                                           std::string_view schemeName, bool documentActive) {
  if (!runningQueuedRefresh_ && services_.refreshPanel && keysQueue()) {
    queueRefresh();
    return;
  }
  lastRefreshQueued_ = runningQueuedRefresh_;
  refreshPanelUsingPresentedCaret(session, client, schemeName, documentActive, menuPreviewShown());
}

bool CandidatePanelPresenter::keysQueue() const {
  return refreshQueued() || panel_->displayPending() || now() < queuedUntilMs_;
}

void CandidatePanelPresenter::refreshPanelAfterKey(TolvaneDocumentSession& session,
                                                   platform::TextClient& client,
                                                   std::string_view schemeName,
                                                   bool documentActive) {
  if (services_.pauseAfterKeys.count() <= 0 || !services_.refreshPanel) {
    refreshPanel(session, client, schemeName, documentActive);
    return;
  }
  // Each key starts the pause again: a burst is drawn once, after its last key. A new timer costs
  // no system call; moving the end of a waiting one wakes the main loop.
  cancelQueuedRefresh();
  queueRefreshIn(services_.pauseAfterKeys, false);
}

// The one queued refresh stands for every request until it runs; it reads the session afresh,
// so the last state is the one shown. It runs right before the window's next paint, or, after a
// queued refresh less than a frame ago, at the next frame.
void CandidatePanelPresenter::queueRefresh() {
  if (refreshQueued()) {
    return;
  }
  const std::uint64_t frame = kQueuedRefreshInterval.count();
  const std::uint64_t elapsed = now() - std::min(now(), lastRefreshMs_);
  if (lastRefreshQueued_ && elapsed < frame) {
    queueRefreshIn(std::chrono::milliseconds(frame - elapsed), true);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  layoutQueued_ = true;
  panel_->layoutBeforeDisplay([this, alive] {
    if (alive.lock()) {
      layoutQueued_ = false;
      runQueuedRefresh();
    }
  });
}

// The queued refresh at `delay` from now. One that stands for keys still queueing jumps to its
// place and lets keys count as queueing for a frame after it; the one after the keys' pause is
// an ordinary refresh.
void CandidatePanelPresenter::queueRefreshIn(std::chrono::milliseconds delay, bool standsForKeys) {
  std::weak_ptr<bool> alive = alive_;
  auto fired = [this, alive, standsForKeys] {
    if (!alive.lock()) {
      return;
    }
    queuedRefresh_.Cancel();
    if (!standsForKeys) {
      services_.refreshPanel();
      return;
    }
    runQueuedRefresh();
    queuedUntilMs_ = now() + kQueuedRefreshInterval.count();
  };
  queuedRefresh_ =
      services_.oneShot ? services_.oneShot(delay, fired) : platform::Timer::OneShot(delay, fired);
}

void CandidatePanelPresenter::cancelQueuedRefresh() {
  queuedRefresh_.Cancel();
  if (layoutQueued_) {
    panel_->layoutBeforeDisplay(nullptr);
    layoutQueued_ = false;
  }
}

void CandidatePanelPresenter::runQueuedRefresh() {
  runningQueuedRefresh_ = true;
  services_.refreshPanel();
  runningQueuedRefresh_ = false;
}

// Whether this is the composition the anchor and orientation were kept for.
void CandidatePanelPresenter::trackComposition(Pass& pass, TolvaneDocumentSession& session) {
  const std::u16string preedit = session.inlinePreedit();
  const std::size_t caret = session.preeditCaret();
  const auto weak = session.weak_from_this();
  const bool sameSession = weak.expired()
                               ? presentedSessionAddress_ == &session && presentedSession_.expired()
                               : presentedSession_.lock().get() == &session;
  const bool continuing = pass.composing && presentedComposition_ && sameSession &&
                          presentedCommit_ == session.committedTextSequence();
  const bool keepAnchor = continuing && (preedit != lastPreedit_ || caret == lastPreeditCaret_);
  if (!keepAnchor) {
    candidateAnchor_.reset();
  }
  if (!pass.composing || !presentedComposition_ || !sameSession) {
    hadCandidateFrame_ = false;
  }
  if (!(sameSession && session.active() && presentedChinese_ == session.chinese())) {
    candidateOrientation_.reset();
  }
  presentedChinese_ = session.chinese();
  lastPreedit_ = preedit;
  lastPreeditCaret_ = caret;
  presentedSession_ = std::weak_ptr<const TolvaneDocumentSession>(weak);
  presentedSessionAddress_ = &session;
  presentedComposition_ = pass.composing;
  presentedCommit_ = session.committedTextSequence();
}

// Holds candidates and annotations back for their delays.
void CandidatePanelPresenter::applyReveal(Pass& pass) {
  Snapshot snapshot;
  // A reverse lookup's notes are the codes looked for: they are never held back.
  snapshot.kind = pass.reverseLookup                            ? kSnapshotKindReverseLookup
                  : pass.kind == CandidateSessionKind::sentence ? kSnapshotKindSentence
                                                                : kSnapshotKindTable;
  snapshot.raw = u"composition";
  for (std::size_t i = 0; i < pass.candidates.size(); ++i) {
    Candidate candidate;
    candidate.text = u"candidate";
    if (i < pass.notes.size() && !pass.notes[i].empty()) {
      candidate.annotation = u"annotation";
    }
    snapshot.candidates.push_back(std::move(candidate));
  }
  CandidateStyle style;
  style.hideCandidates = pass.settings.hideCandidates;
  style.candidateDelayMs = pass.settings.candidateDelayMs;
  style.annotationDelayMs = pass.settings.annotationDelayMs;
  const std::uint64_t time = now();
  reveal_.update(snapshot, style, time);
  const CandidatePresentation presented = presentCandidates(
      snapshot, style, reveal_.candidates_, reveal_.candidates_ && reveal_.annotations_);
  pass.codeOnly = presented.candidatesHidden;
  if (pass.codeOnly) {
    pass.candidates.clear();
    pass.notes.clear();
  } else if (!(reveal_.candidates_ && reveal_.annotations_)) {
    for (std::size_t i = 0; i < pass.notes.size(); ++i) {
      if (!pass.immediate.contains(i)) {
        pass.notes[i].clear();
      }
    }
  }
  const std::uint64_t wait = reveal_.nextRevealDelay(style, time);
  if (wait > 0) {
    std::weak_ptr<bool> alive = alive_;
    auto fired = [this, alive] {
      if (alive.lock() && services_.refreshPanel) {
        services_.refreshPanel();
      }
    };
    const auto delay = std::chrono::milliseconds(std::max<std::uint64_t>(wait, 1));
    revealTimer_ = services_.oneShot ? services_.oneShot(delay, fired)
                                     : platform::Timer::OneShot(delay, fired);
  }
}

void CandidatePanelPresenter::refreshPanelUsingPresentedCaret(TolvaneDocumentSession& session,
                                                              platform::TextClient& client,
                                                              std::string_view schemeName,
                                                              bool documentActive,
                                                              bool usePresentedCaret) {
  Pass pass = beginPass(session, schemeName, usePresentedCaret);
  if (!hasComposition(pass, session, documentActive) ||
      !locateCaret(pass, session, client, documentActive)) {
    return;
  }
  readCandidates(pass, session);
  if (!composeCodeLine(pass, session)) {
    hide();
    return;
  }
  chooseView(pass, session, schemeName);
  draw(pass, session);
  // Content taller than the screen scrolls.
  panel_->constrainViewport(pass.screen.visibleFrame, pass.scrollOffset);
  scrollHighlightIntoView(pass, session);
  placeAtCaret(pass, documentActive);
}

// A new generation, the requested skin, and the window as it was.
CandidatePanelPresenter::Pass CandidatePanelPresenter::beginPass(TolvaneDocumentSession& session,
                                                                 std::string_view schemeName,
                                                                 bool usePresentedCaret) {
  Pass pass;
  pass.generation = ++placementFrame_;
  lastRefreshMs_ = now();
  pass.usePresentedCaret = usePresentedCaret;
  pass.settings = services_.settings ? services_.settings(schemeName) : CandidateDisplaySettings{};
  pass.kind = services_.sessionKind ? services_.sessionKind(session) : CandidateSessionKind::table;
  if (requestedSkin_ != pass.settings.skinName) {
    resetSkinPreparation();
    requestedSkin_ = pass.settings.skinName;
    loadedSkin_.reset();
  }
  pass.blocked = session.blocked();
  pass.composing = !session.raw().empty() || session.compositionMenuActive();
  trackComposition(pass, session);
  pass.frameBefore = panel_->frame();
  pass.visibleBefore = panel_->isVisible();
  motion_->prepareLayout();
  revealTimer_.Cancel();
  return pass;
}

// False when there is nothing to show, or a sentence decode still runs; the window is then hidden
// or, while a decode runs after candidates were shown, left as it is.
bool CandidatePanelPresenter::hasComposition(Pass& pass, TolvaneDocumentSession& session,
                                             bool documentActive) {
  if (!session.active() ||
      (session.raw().empty() && !session.compositionMenuActive() && !pass.blocked)) {
    candidateWheel_.clear();
    reveal_.reset();
    hide();
    return false;
  }
  pass.candidates = session.candidateStrings();
  if (session.candidateDecodePending() && !pass.blocked && pass.candidates.empty()) {
    motion_->cancel();
    if (!hadCandidateFrame_ || !documentActive) {
      hide();
    }
    return false;
  }
  return true;
}

// The caret, its screen, the geometry, the anchor and the scroll position; false when the window
// cannot be placed (hidden) or a newer refresh took over.
bool CandidatePanelPresenter::locateCaret(Pass& pass, TolvaneDocumentSession& session,
                                          platform::TextClient& client, bool documentActive) {
  const std::vector<CandidateScreen> screens = panel_->screens();
  pass.caret = pass.usePresentedCaret
                   ? lastPresentedCaret_
                   : caretInPoints(reportedCaret(client, screens), screens).value_or(PointRect{});
  if (!stillCurrent(pass.generation, documentActive)) {
    return false;
  }
  const std::optional<std::size_t> chosen =
      isUsableCaretRect(pass.caret) ? chooseCandidateScreen(pass.caret, ScreenFrames(screens))
                                    : std::nullopt;
  if (!chosen) {
    hide();
    return false;
  }
  pass.screen = screens[*chosen];
  pass.geometry.scale = pass.screen.scale > 0 ? pass.screen.scale : 1;
  pass.geometry.environment = candidateEnvironment(pass.screen.number, pass.geometry.scale,
                                                   pass.screen.visibleFrame, 0, {});
  pass.anchor = candidateAnchor_;
  pass.anchorRect = pass.anchor.update(pass.caret, session.positioningInput(), pass.geometry);
  pass.orientation = candidateOrientation_;
  pass.scrollOffset = scrollRevision_ == session.revision() ? panel_->scrollOffset() : 0;
  panel_->unwrapViewport();
  return true;
}

// Labels, notes and what the reveal lets through of them.
void CandidatePanelPresenter::readCandidates(Pass& pass, TolvaneDocumentSession& session) {
  pass.labels = session.candidateLabels();
  pass.immediate = session.immediateAnnotationIndexes();
  pass.reverseLookup = session.reverseLookup();
  if (!pass.immediate.empty() || pass.reverseLookup || pass.settings.showAnnotations ||
      (!pass.settings.rimeSchema && pass.settings.showSplits)) {
    pass.notes = TLCandidateDisplayNotes(session.candidateAnnotations());
  }
  pass.showCode = pass.settings.showCode;
  pass.showIndex = pass.settings.showCandidateIndex;
  pass.nativeLabels = pass.kind != CandidateSessionKind::rime;
  if (pass.blocked) {
    resetReveal();
    pass.codeOnly = false;
  } else {
    applyReveal(pass);
  }
}

// The code line, the placeholder and the orientation; false when nothing is left to show.
bool CandidatePanelPresenter::composeCodeLine(Pass& pass, TolvaneDocumentSession& session) {
  std::u16string code = session.displayCode();
  if (pass.kind != CandidateSessionKind::rime && !pass.reverseLookup) {
    const std::size_t n = std::min(code.size(), session.displayPrefixLength());
    code = code.substr(0, n) +
           TLMaskedCode(std::u16string_view(code).substr(n), pass.settings.codeMask);
  }
  CandidateCodeLineInput input;
  input.code = TLCandidateDisplayText(code);
  input.status = pass.blocked || pass.kind != CandidateSessionKind::table
                     ? std::u16string()
                     : Utf16(session.statusMessage());
  input.hasCandidates = !pass.candidates.empty();
  input.showCode = pass.showCode;
  input.vertical = pass.settings.vertical;
  input.hideCandidates = pass.settings.hideCandidates;
  const CandidateCodeLine line = composeCandidateCodeLine(input);
  pass.codeText = line.codeText;
  pass.placeholder = line.placeholder;
  pass.showCode = line.showCode;
  pass.vertical = line.vertical;
  pass.hideByOption = line.hideByOption;
  return pass.blocked || line.showsSomething || input.hasCandidates;
}

// The widest the content may grow, its revision, and the view that draws it.
void CandidatePanelPresenter::chooseView(Pass& pass, TolvaneDocumentSession& session,
                                         std::string_view schemeName) {
  pass.maxWidth = std::max(pass.screen.visibleFrame.width - 2 / pass.geometry.scale, 1.0);
  pass.revision = session.candidateContentRevisionForScheme(schemeName);
  const std::string& requested = pass.settings.skinName;
  if (!requested.empty() && !pass.blocked) {
    prepareSkin(requested);
  }
  if (menuPreviewShown()) {
    pass.view = menuPreviewView_;
  } else if (!requested.empty() && loadedSkin_ && skinView_) {
    pass.view = skinView_.get();
  }
}

// Lays the content out with the skin or the built-in theme; a vertical theme list reads from
// the side a tentative placement puts it on.
void CandidatePanelPresenter::draw(Pass& pass, TolvaneDocumentSession& session) {
  if (pass.view != nullptr && (!pass.blocked || menuPreviewView_ != nullptr)) {
    drawWithSkin(pass, session);
    return;
  }
  drawWithTheme(pass, session, pass.vertical && pass.orientation.valid_ && pass.orientation.above_);
  const PointSize size = themeView_.contentSize();
  tsf::CandidateOrientation tentative = pass.orientation;
  const PointSize bounded{
      size.width, std::min(size.height, std::max(pass.screen.visibleFrame.height - 8, 1.0))};
  pass.geometry.place(tentative, pass.anchorRect, bounded, {});
  const bool wantAbove = pass.vertical && tentative.valid_ && tentative.above_;
  if (wantAbove != themeView_.above) {
    drawWithTheme(pass, session, wantAbove);
  }
}

// Places the window against the caret and shows it, animated when only its position changed.
void CandidatePanelPresenter::placeAtCaret(Pass& pass, bool documentActive) {
  const bool skinPlaced = pass.skinPath && skinView_ && pass.view == skinView_.get();
  const tsf::CandidateOffsets offsets =
      skinPlaced ? CaretOffsets(skinView_->caretPaddingAtScale(pass.geometry.scale),
                                pass.geometry.scale, !panel_->scrolled())
                 : tsf::CandidateOffsets{};
  const PointRect frame = panel_->frame();
  const TLCandidatePlacement placement =
      pass.geometry.place(pass.orientation, pass.anchorRect, {frame.width, frame.height}, offsets);
  if (!placement.valid) {
    hide();
    return;
  }
  if (!stillCurrent(pass.generation, documentActive)) {
    return;
  }
  panel_->setFrameOrigin(placement.origin);
  const CandidateMotionAppearance appearance = appearanceOf(pass);
  const bool first = !pass.candidates.empty() && !hadCandidateFrame_;
  if (!pass.candidates.empty()) {
    hadCandidateFrame_ = true;
  }
  // A refresh that stands for queued keys jumps: the window moves every frame while they last.
  const bool animate = pass.visibleBefore && !pass.usePresentedCaret && !first &&
                       motionAppearance_ == appearance && !runningQueuedRefresh_;
  motionAppearance_ = appearance;
  panel_->orderFront();
  if (!pass.usePresentedCaret && stillCurrent(pass.generation, documentActive) &&
      panel_->isVisible()) {
    lastPresentedCaret_ = pass.caret;
    candidateAnchor_ = pass.anchor;
    candidateOrientation_ = pass.orientation;
  }
  motion_->presentFrom(pass.frameBefore, animate, CandidateStyle{}.animationMs);
  // The new content is on screen once the waiting keys are handled, not at the next frame.
  panel_->displaySoon();
}

CandidateMotionAppearance CandidatePanelPresenter::appearanceOf(const Pass& pass) const {
  CandidateMotionAppearance appearance;
  appearance.skin =
      pass.skinPath ? (menuPreviewShown() ? menuPreviewName_ : loadedSkin_.value_or("")) : "";
  appearance.theme = menuPreviewTheme_.empty() ? pass.settings.builtinTheme : menuPreviewTheme_;
  appearance.size = pass.settings.fontSize;
  appearance.vertical = pass.settings.vertical;
  appearance.fonts = pass.settings.fontSequence;
  return appearance;
}

void CandidatePanelPresenter::prepareSkin(const std::string& requested) {
  if (!skinView_ && services_.skinViewFactory) {
    skinView_ = services_.skinViewFactory();
  }
  if (!skinView_) {
    return;  // nothing draws skins: the built-in theme stays
  }
  if (preparedSkin_) {
    if (skinView_->installPreparedSkin(preparedSkin_)) {
      loadedSkin_ = requestedSkin_;
    } else {
      loadedSkin_.reset();
      skinFailed_ = true;
    }
    preparedSkin_.reset();
  }
  if (loadedSkin_ == requestedSkin_ || skinPreparation_ || skinFailed_) {
    return;
  }
  const auto file = services_.skinFile ? services_.skinFile(requested) : std::nullopt;
  const std::uint64_t generation = skinGeneration_;
  std::weak_ptr<bool> alive = alive_;
  auto completion = [this, alive, requested, generation, file](skin::PreparedSkinPointer prepared) {
    if (!alive.lock() || skinGeneration_ != generation || requestedSkin_ != requested) {
      return;
    }
    if (services_.settings && services_.settings("").skinName != requested) {
      return;
    }
    skinPreparation_.reset();
    skinFailed_ = !prepared;
    if (!prepared) {
      loadedSkin_.reset();
      if (std::exchange(toldSkinFailure_, requested) != requested)
        platform::NoticeToUser("栖桐皮肤无法使用，已改用内置主题：" +
                               (file ? file->string() : requested));
    }
    preparedSkin_ = std::move(prepared);
    if (services_.refreshPanel) {
      services_.refreshPanel();
    }
  };
  skinPreparation_ =
      services_.prepareSkin
          ? services_.prepareSkin(file, std::move(completion))
          : skin::TLPrepareSkinAsync(file.value_or(std::filesystem::path()), std::move(completion));
}

void CandidatePanelPresenter::drawWithSkin(Pass& pass, TolvaneDocumentSession& session) {
  pass.skinPath = true;
  auto* view = dynamic_cast<CandidateSkinView*>(pass.view);
  if (view == nullptr) {
    // A preview content that lays itself out: show it at its own size.
    panel_->setContentView(pass.view);
    panel_->setCandidateButtons({});
    panel_->setContentSize(pass.view->contentSize());
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  view->setSelectionHandler([this, alive](std::size_t index, std::uint64_t revision) {
    if (alive.lock() && services_.selectCandidate) {
      services_.selectCandidate(index, revision);
    }
  });
  view->setPageHandler([this, alive](bool backward, std::uint64_t revision) {
    if (alive.lock() && services_.changePage) {
      services_.changePage(backward, revision);
    }
  });
  view->setPlaceholder(pass.blocked ? std::u16string() : pass.placeholder);
  view->setHighlightedCandidateIndex(session.highlightedCandidateIndex());
  view->setFontSequence(pass.settings.fontSequence);
  view->setCandidateAnnotations(pass.notes);
  view->setNativeLabels(pass.nativeLabels);
  view->setCandidateLabels(pass.labels);
  view->setSuppressLabels(!pass.showIndex);
  view->setPageIndex(0);
  view->setHasNextPage(false);
  view->setIncludesCodePane(pass.showCode && !pass.hideByOption);
  view->setCodeOnly(pass.codeOnly);
  view->setMaximumWidth(pass.maxWidth);
  view->setLayoutBackingScale(pass.geometry.scale);
  const std::u16string raw = pass.blocked ? Utf16(session.statusMessage()) : pass.codeText;
  const PointSize size =
      view->layoutRaw(raw, pass.candidates, pass.revision, pass.vertical, pass.settings.fontSize);
  panel_->setContentView(view);
  panel_->setCandidateButtons({});
  panel_->setContentSize(size);
}

void CandidatePanelPresenter::drawWithTheme(Pass& pass, TolvaneDocumentSession& session,
                                            bool above) {
  if (skinView_) {
    skinView_->stopAnimation();
  }
  themeView_.layoutBackingScale = pass.geometry.scale;
  themeView_.themeName = !menuPreviewTheme_.empty()            ? menuPreviewTheme_
                         : !pass.settings.builtinTheme.empty() ? pass.settings.builtinTheme
                                                               : "默认";
  themeView_.vertical = pass.vertical;
  themeView_.codeOnly = pass.codeOnly || pass.blocked;
  themeView_.above = above;
  const std::u16string codeLine = pass.blocked ? Utf16(session.statusMessage()) : pass.codeText;
  std::vector<std::u16string> notes = pass.notes;
  if (!pass.nativeLabels) {
    for (std::u16string& note : notes) {
      if (!note.empty() && note.front() == u'~') {
        note.erase(0, 1);
      }
    }
  }
  const std::vector<std::u16string>* labels =
      pass.nativeLabels || !pass.labels ? nullptr : &*pass.labels;
  const PointSize size =
      themeView_.layoutCode(codeLine, pass.placeholder, pass.candidates, notes, labels,
                            pass.showIndex, pass.settings.fontSequence, pass.settings.fontSize,
                            pass.maxWidth, session.highlightedCandidateIndex());
  panel_->setContentView(&themeView_);
  panel_->setContentSize(size);

  std::vector<TolvaneCandidateButton> buttons;
  const auto& rects = themeView_.candidateRects();
  for (std::size_t i = 0; i < rects.size() && i < pass.candidates.size(); ++i) {
    std::u16string title = TLCandidateTitle(pass.candidates[i], i, labels, pass.showIndex);
    if (i < notes.size() && !notes[i].empty()) {
      title += u" " + notes[i];
    }
    buttons.push_back({rects[i], i, pass.revision, std::move(title)});
  }
  panel_->setCandidateButtons(std::move(buttons));
}

void CandidatePanelPresenter::scrollHighlightIntoView(Pass& pass, TolvaneDocumentSession& session) {
  if (scrollRevision_ != session.revision() && panel_->scrolled()) {
    const std::size_t highlighted = session.highlightedCandidateIndex();
    PointRect target;
    if (pass.skinPath && skinView_ && pass.view == skinView_.get()) {
      target = skinView_->candidateRectAtIndex(highlighted);
    } else {
      for (const TolvaneCandidateButton& button : panel_->candidateButtons()) {
        if (button.tag == highlighted) {
          target = button.frame;
        }
      }
    }
    panel_->scrollRectToVisible(target);
  }
  scrollRevision_ = session.revision();
}

bool CandidatePanelPresenter::candidateWheel(const CandidateScrollEvent& event,
                                             TolvaneDocumentSession& session,
                                             platform::TextClient& client,
                                             std::string_view schemeName) {
  if (services_.cancelRecentSwitch) {
    services_.cancelRecentSwitch();
  }
  if (!panel_->isVisible() || !session.active() || session.blocked()) {
    candidateWheel_.clear();
    return false;
  }
  session.cancelModifierGesture();
  const bool sentence =
      services_.sessionKind && services_.sessionKind(session) == CandidateSessionKind::sentence;
  const CandidateWheelStep step = candidateWheel_.accumulate(event, sentence);
  if (!step.consumed || step.direction == 0) {
    return step.consumed;
  }
  if (step.mode == kWheelModeFontSize) {
    const double current = services_.settings ? services_.settings(schemeName).fontSize
                                              : CandidateDisplaySettings{}.fontSize;
    const double size = SteppedCandidateFontSize(current, step.direction);
    if (size != current && (!services_.commitFontSize || !services_.commitFontSize(size))) {
      platform::SystemBeep();
    }
  } else if ((step.direction > 0 && session.pageIndex() != 0) ||
             (step.direction < 0 && session.hasNextPage())) {
    session.changePageBackward(step.direction > 0, session.revision(), client);
  } else {
    return true;
  }
  if (services_.refreshPanel) {
    services_.refreshPanel();
  }
  return true;
}

}  // namespace tolvane::frontend
