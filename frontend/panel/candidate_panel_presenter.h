#pragma once

// The candidate window of one input controller: what the refresh remembers between passes
// (caret anchor, below/above state, reveal hold-back, skin preparation, the wheel) and the
// refresh itself, which rebuilds the window from the session's presentation on every call.
//
// The controller owns one presenter and calls refreshPanelAfterKey after every handled key and
// refreshPanel after every activation, click, wheel and menu action and settings change. Every
// request that comes while keys queue joins the one queued refresh: it waits for the keys to
// pause, or until the waiting events are handled, and while they go on queueing, for the next
// frame; a burst is laid out and painted once a frame at most, for its latest state, never once
// per key. The presenter never selects a
// candidate itself: clicks and wheel steps come back through CandidatePanelServices. Main thread
// only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/candidates/candidate_caret_anchor.h"
#include "frontend/candidates/candidate_motion.h"
#include "frontend/candidates/candidate_orientation.h"
#include "frontend/candidates/candidate_reveal.h"
#include "frontend/candidates/device_rect.h"
#include "frontend/panel/builtin_candidate_theme_view.h"
#include "frontend/panel/candidate_display_settings.h"
#include "frontend/panel/candidate_panel_window.h"
#include "frontend/panel/candidate_skin_view.h"
#include "frontend/panel/candidate_wheel.h"
#include "platform/text_client.h"
#include "platform/timer.h"
#include "skins/prepare/skin_preparation.h"

namespace tolvane::frontend {

class TolvaneDocumentSession;

// Which kind of session is presented; the controller knows its session types.
enum class CandidateSessionKind { table, sentence, rime };

struct CandidatePanelServices {
  // The settings for the schema of that name; TLCandidateDisplaySettings over the catalog.
  std::function<CandidateDisplaySettings(std::string_view schemeName)> settings;
  // Table when empty.
  std::function<CandidateSessionKind(const TolvaneDocumentSession&)> sessionKind;
  // The controller's refreshPanel: run by the reveal timer and after a skin was prepared.
  std::function<void()> refreshPanel;
  // The controller's candidate selection and page turn; each checks `revision` against the
  // session's current content revision and ignores a stale one.
  std::function<void(std::size_t index, std::uint64_t revision)> selectCandidate;
  std::function<void(bool backward, std::uint64_t revision)> changePage;
  // Drops a queued schema switch before a wheel action.
  std::function<void()> cancelRecentSwitch;
  // Commits the catalog's "fontSize"; false when the commit was refused.
  std::function<bool(double fontSize)> commitFontSize;
  // Milliseconds of system uptime; the monotonic clock when empty.
  std::function<std::uint64_t()> uptimeMs;
  // Makes the one-shot timers (the reveal, the queued refresh); platform::Timer::OneShot when
  // empty.
  std::function<platform::Timer(std::chrono::milliseconds, platform::Timer::Fired)> oneShot;
  // How long the keys must pause before the panel is drawn again for them; zero draws it before
  // each key is answered. An application that waits for each key's answer and meanwhile reads
  // the keys typed after it (GTK 4 does) takes them out of order while drawing holds the answers
  // back, and a typist cannot read a panel drawn between two keys a millisecond apart.
  std::chrono::milliseconds pauseAfterKeys{0};
  // Skins: the view that draws them (none: skins are never drawn), the file of a stored skin
  // name (none when the library does not list it) and the preparation.
  CandidateSkinViewFactory skinViewFactory;
  std::function<std::optional<std::filesystem::path>(const std::string& skinName)> skinFile;
  std::function<skin::SkinPreparationHandle(const std::optional<std::filesystem::path>&,
                                            skin::PreparedSkinCompletion)>
      prepareSkin;  // skin::TLPrepareSkinAsync when empty
  // The motion services (ticker, clock, reduce-motion) for the panel's motion object;
  // DesktopCandidateMotionServices when empty.
  std::function<CandidateMotionServices()> motionServices;
  // The frame of the window that has the keyboard, for clients that report no usable caret;
  // platform::FocusedWindowFrame when empty.
  std::function<std::optional<platform::ScreenRect>()> focusedWindow;
  // Where a caret reported as tall as its window lies in it (`lineHeight` tall), if known;
  // platform::AccessibleCaretLine, following the accessibility bus from the start, when empty.
  std::function<std::optional<platform::ScreenRect>(const platform::ScreenRect&, int lineHeight)>
      windowTallCaret;
};

// The appearance of the last shown window; a move is animated only while it stays the same.
struct CandidateMotionAppearance {
  std::string skin;
  std::string theme;
  double size = 0;
  bool vertical = false;
  std::vector<std::string> fonts;
  bool operator==(const CandidateMotionAppearance&) const = default;
};

// The least time between two refreshes while keys queue: one frame.
inline constexpr std::chrono::milliseconds kQueuedRefreshInterval{16};

class CandidatePanelPresenter {
 public:
  CandidatePanelPresenter(std::shared_ptr<CandidatePanelWindow> panel,
                          CandidatePanelServices services);
  ~CandidatePanelPresenter();
  CandidatePanelPresenter(const CandidatePanelPresenter&) = delete;
  CandidatePanelPresenter& operator=(const CandidatePanelPresenter&) = delete;

  // Rebuilds the window for `session`. With usePresentedCaret the caret of the last placement
  // is used, the move is never animated and the placement state is not written back (menu
  // previews redraw in place). `documentActive`: the controller's document is active.
  void refreshPanelUsingPresentedCaret(TolvaneDocumentSession& session,
                                       platform::TextClient& client, std::string_view schemeName,
                                       bool documentActive, bool usePresentedCaret);
  // usePresentedCaret while a menu preview is shown. Keys queue when this is asked before the
  // window painted the last refresh: then the refresh runs once the waiting events are handled,
  // right before the paint, through the services' refreshPanel, once for all the requests before
  // it. When the refresh before was such a one and less than a frame ago, it runs at the next
  // frame instead, and keys count as queueing for a frame after it.
  void refreshPanel(TolvaneDocumentSession& session, platform::TextClient& client,
                    std::string_view schemeName, bool documentActive);
  // refreshPanel for a handled key: with the services' pauseAfterKeys, the refresh is queued
  // until the keys pause, each key starting the pause again, and every request meanwhile joins
  // it.
  void refreshPanelAfterKey(TolvaneDocumentSession& session, platform::TextClient& client,
                            std::string_view schemeName, bool documentActive);
  bool refreshQueued() const { return layoutQueued_ || queuedRefresh_.IsActive(); }

  // Drops every skin preparation and the requested skin; late completions are ignored.
  void resetSkinPreparation();

  // Deactivation: the running refresh generation ends, the caret anchor, the orientation, the
  // reveal and the wheel are cleared and the window hides.
  void deactivate();
  void hide();
  void resetReveal();
  void clearWheel() { candidateWheel_.clear(); }

  // The wheel over the window (candidateWheel:): true when the event was consumed.
  bool candidateWheel(const CandidateScrollEvent& event, TolvaneDocumentSession& session,
                      platform::TextClient& client, std::string_view schemeName);

  // A menu preview in progress: its name, its content (not owned; null for the theme view)
  // and the theme it previews ("" for none).
  void setMenuPreview(std::string name, CandidateContentView* view, std::string theme);
  void clearMenuPreview();
  bool menuPreviewShown() const { return !menuPreviewName_.empty(); }

  // A click on a candidate target of the built-in theme; forwards to selectCandidate.
  void candidateButtonPressed(const TolvaneCandidateButton& button);

  CandidatePanelWindow& panel() { return *panel_; }
  TLCandidateMotion& motion() { return *motion_; }
  const CandidateReveal& reveal() const { return reveal_; }
  bool revealTimerActive() const { return revealTimer_.IsActive(); }
  const PointRect& lastPresentedCaret() const { return lastPresentedCaret_; }
  const TLCandidateCaretAnchor& candidateAnchor() const { return candidateAnchor_; }
  const tsf::CandidateOrientation& candidateOrientation() const { return candidateOrientation_; }
  const CandidateWheel& wheel() const { return candidateWheel_; }
  const TLBuiltinCandidateThemeView& themeView() const { return themeView_; }
  std::uint64_t placementFrame() const { return placementFrame_; }
  const std::optional<std::string>& loadedSkin() const { return loadedSkin_; }
  bool skinFailed() const { return skinFailed_; }

 private:
  struct Pass;  // the values one refresh works with
  // The steps of a refresh, in order; a step that answers false ends it.
  Pass beginPass(TolvaneDocumentSession& session, std::string_view schemeName,
                 bool usePresentedCaret);
  bool hasComposition(Pass& pass, TolvaneDocumentSession& session, bool documentActive);
  bool locateCaret(Pass& pass, TolvaneDocumentSession& session, platform::TextClient& client,
                   bool documentActive);
  void readCandidates(Pass& pass, TolvaneDocumentSession& session);
  bool composeCodeLine(Pass& pass, TolvaneDocumentSession& session);
  void chooseView(Pass& pass, TolvaneDocumentSession& session, std::string_view schemeName);
  void draw(Pass& pass, TolvaneDocumentSession& session);
  void placeAtCaret(Pass& pass, bool documentActive);
  CandidateMotionAppearance appearanceOf(const Pass& pass) const;
  bool stillCurrent(std::uint64_t generation, bool documentActive) const;
  std::optional<platform::ScreenRect> reportedCaret(const platform::TextClient& client,
                                                    const std::vector<CandidateScreen>& screens);
  void trackComposition(Pass& pass, TolvaneDocumentSession& session);
  void applyReveal(Pass& pass);
  void prepareSkin(const std::string& requested);
  void drawWithSkin(Pass& pass, TolvaneDocumentSession& session);
  void drawWithTheme(Pass& pass, TolvaneDocumentSession& session, bool above);
  void scrollHighlightIntoView(Pass& pass, TolvaneDocumentSession& session);
  bool keysQueue() const;
  void queueRefresh();
  void queueRefreshIn(std::chrono::milliseconds delay, bool standsForKeys);
  void cancelQueuedRefresh();
  void runQueuedRefresh();
  std::uint64_t now() const;

  std::shared_ptr<CandidatePanelWindow> panel_;
  CandidatePanelServices services_;
  std::unique_ptr<TLCandidateMotion> motion_;
  std::shared_ptr<bool> alive_;  // held weakly by the timer and the skin completion

  std::uint64_t placementFrame_ = 0;
  platform::Timer queuedRefresh_;  // at the next frame
  bool layoutQueued_ = false;      // before the window's next paint
  bool runningQueuedRefresh_ = false;
  bool lastRefreshQueued_ = false;
  std::uint64_t lastRefreshMs_ = 0;
  std::uint64_t queuedUntilMs_ = 0;  // keys queue until then
  PointRect lastPresentedCaret_;
  TLCandidateCaretAnchor candidateAnchor_;
  tsf::CandidateOrientation candidateOrientation_;
  bool hadCandidateFrame_ = false;
  std::weak_ptr<const TolvaneDocumentSession> presentedSession_;
  const TolvaneDocumentSession* presentedSessionAddress_ = nullptr;
  bool presentedComposition_ = false;
  std::uint64_t presentedCommit_ = 0;
  bool presentedChinese_ = false;
  std::u16string lastPreedit_;
  std::size_t lastPreeditCaret_ = 0;
  CandidateReveal reveal_;
  platform::Timer revealTimer_;
  CandidateWheel candidateWheel_;
  std::optional<std::uint64_t> scrollRevision_;
  std::optional<CandidateMotionAppearance> motionAppearance_;

  TLBuiltinCandidateThemeView themeView_;
  std::unique_ptr<CandidateSkinView> skinView_;
  std::string requestedSkin_;
  std::optional<std::string> loadedSkin_;
  skin::PreparedSkinPointer preparedSkin_;
  skin::SkinPreparationHandle skinPreparation_;
  std::uint64_t skinGeneration_ = 0;
  bool skinFailed_ = false;
  std::string toldSkinFailure_;  // the skin whose failure the user last heard of

  std::string menuPreviewName_;
  CandidateContentView* menuPreviewView_ = nullptr;
  std::string menuPreviewTheme_;
};

}  // namespace tolvane::frontend
