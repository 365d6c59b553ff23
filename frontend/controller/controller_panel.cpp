/*
 * Connects the candidate window and its presenter to the document's session. Keys, menus and
 * notifications ask for a refresh, which passes the current session, client and scheme to the
 * presenter; clicks, paging and scrolling come back through callbacks that work only while the
 * controller lives. Clicks and paging carry the revision of the content they were made on, and
 * outdated ones are dropped. A skin preview started from a menu is owned here, together with its
 * view, until its owner ends it or another replaces it.
 */
#include "frontend/controller/controller_panel.h"

#include <utility>
#include <vector>

#include "catalog/schema_catalog/schema_catalog.h"
#include "frontend/controller/controller_parts.h"
#include "frontend/controller/controller_support.h"
#include "frontend/controller/input_controller.h"
#include "frontend/menus/menu_actions.h"
#include "frontend/notice/input_notice.h"
#include "frontend/panel/candidate_snapshot.h"
#include "frontend/sentence_session/sentence_session.h"
#include "frontend/session/document_session.h"
#include "platform/system_beep.h"
#include "platform/system_log.h"
#include "platform/user_notices.h"

namespace tolvane::frontend {
namespace {

// `work(parts, arguments...)` while the controller lives; a default result once it is gone.
auto WhileAlive(ControllerParts& parts) {
  // Works in two stages: the outer call captures the controller once, and the inner one wraps each
  // piece of work. parts.alive must already be set, because a weak pointer taken from a null one
  // never locks.
  return [alive = std::weak_ptr<bool>(parts.alive), &parts](auto work) {
    return [alive, &parts, work](auto&&... arguments) {
      if (alive.lock())
        return work(parts, arguments...);
      // The default has the work's own return type, so a late wheel event gets false, and work
      // returning void simply does nothing.
      return decltype(work(parts, arguments...))();
    };
  };
}

CandidateSessionKind SessionKind(const ControllerParts& parts,
                                 const TolvaneDocumentSession& session) {
  // A sentence session is recognised by its class. For the rest the scheme name decides, but that
  // name describes only the installed session, so any other session counts as a table.
  if (dynamic_cast<const TolvaneSentenceSession*>(&session))
    return CandidateSessionKind::sentence;
  auto* catalog = ControllerCatalog();
  const bool rime = &session == parts.document.session.get() && catalog &&
                    catalog->isRime(parts.document.schemeName);
  return rime ? CandidateSessionKind::rime : CandidateSessionKind::table;
}

}  // namespace

ControllerPanel::ControllerPanel(ControllerParts& parts,
                                 std::shared_ptr<CandidatePanelWindow> window)
    : parts_(parts), inputNotice_(std::make_unique<TLInputNotice>()) {
  // Must come before the next line, which moves the window into the presenter and leaves this
  // pointer empty.
  attachWindowHandlers(window.get());
  presenter_ = std::make_unique<CandidatePanelPresenter>(std::move(window), presenterServices());
}

ControllerPanel::~ControllerPanel() = default;

CandidatePanelServices ControllerPanel::presenterServices() const {
  const auto with = WhileAlive(parts_);
  // Starts from a copy of the injected services. An injected settings function is kept, while the
  // callbacks assigned below replace whatever the copy held.
  CandidatePanelServices services = parts_.services.panel;
  if (!services.settings) {
    services.settings = [](std::string_view name) {
      auto* catalog = ControllerCatalog();
      return catalog ? TLCandidateDisplaySettings(*catalog, name) : CandidateDisplaySettings{};
    };
  }
  services.sessionKind = with(SessionKind);
  services.refreshPanel = with([](ControllerParts& parts) { parts.panel.refreshPanel(); });
  services.selectCandidate =
      with([](ControllerParts& parts, std::size_t index, std::uint64_t revision) {
        // The presenter passes index then revision, the controller takes revision then index. Both
        // are integers, so a mix-up would compile without complaint.
        parts.controller.selectCandidate(revision, index);
      });
  services.changePage = with([](ControllerParts& parts, bool backward, std::uint64_t revision) {
    parts.controller.pageCandidate(revision, backward);
  });
  services.cancelRecentSwitch =
      with([](ControllerParts& parts) { parts.switcher.cancelRecentSwitch(); });
  // Needs no liveness check, because it uses the catalog and nothing of this controller.
  services.commitFontSize = [](double size) {
    auto* catalog = ControllerCatalog();
    platform::Error error;
    return catalog && catalog->commitChanges(nlohmann::json{{"fontSize", size}}, &error);
  };
  return services;
}

void ControllerPanel::attachWindowHandlers(CandidatePanelWindow* window) const {
  // Only this concrete panel class has handlers to fill; any other window is used without them.
  auto* panel = dynamic_cast<TolvaneCandidatePanel*>(window);
  if (!panel)
    return;
  const auto with = WhileAlive(parts_);
  panel->wheelHandler = with([](ControllerParts& parts, const CandidateScrollEvent& event) {
    return parts.panel.candidateWheel(event);
  });
  panel->contextHandler = with([](ControllerParts& parts, const CandidatePointerEvent& event) {
    return parts.panel.candidateContextMenu(event);
  });
  panel->cycleHandler = with([](ControllerParts& parts, const CandidatePointerEvent& event) {
    return parts.panel.candidateCycle(event);
  });
  panel->candidateHandler = with([](ControllerParts& parts, const TolvaneCandidateButton& button) {
    parts.panel.presenter().candidateButtonPressed(button);
  });
}

void ControllerPanel::refreshPanel() {
  const ControllerDocument& document = parts_.document;
  // Before the first installation there is nothing to draw, and the presenter needs references to
  // both, so the panel is hidden instead.
  if (!document.session || !document.client) {
    presenter_->hide();
    return;
  }
  presenter_->refreshPanel(*document.session, *document.client, document.schemeName,
                           document.active);
}

void ControllerPanel::refreshPanelAfterKey() {
  const ControllerDocument& document = parts_.document;
  if (!document.session || !document.client) {
    presenter_->hide();
    return;
  }
  presenter_->refreshPanelAfterKey(*document.session, *document.client, document.schemeName,
                                   document.active);
}

bool ControllerPanel::candidatePanelVisible() const {
  return presenter_->panel().isVisible();
}

// Compares the revision a click was made on with what the session offers now under the current
// scheme. If typing has changed the candidates in between, the numbers differ and the click is
// refused.
bool ControllerPanel::showsContent(std::uint64_t contentRevision) const {
  const ControllerDocument& document = parts_.document;
  return document.session && document.session->candidateContentRevisionForScheme(
                                 document.schemeName) == contentRevision;
}

void ControllerPanel::selectCandidate(std::uint64_t contentRevision, std::size_t index) {
  const SessionPointer& session = parts_.document.session;
  // A click on an empty or outdated list returns here, before it can cancel a recent switch or
  // reach the session.
  if (!session || !parts_.document.client || session->candidateStrings().empty() ||
      !showsContent(contentRevision))
    return;
  parts_.switcher.cancelRecentSwitch();
  try {
    // The content revision has served its purpose in the check above; the session expects its own
    // revision, read at this moment.
    session->selectCandidate(index, session->revision(), *parts_.document.client);
    refreshPanel();
  } catch (...) {
    platform::LogCaughtException("Tolvane: the session failed to take a candidate");
    platform::SystemBeep();
  }
}

void ControllerPanel::pageCandidate(std::uint64_t contentRevision, bool backward) {
  const SessionPointer& session = parts_.document.session;
  if (!session || !parts_.document.client || !showsContent(contentRevision))
    return;
  parts_.switcher.cancelRecentSwitch();
  try {
    session->changePageBackward(backward, session->revision(), *parts_.document.client);
    refreshPanel();
  } catch (...) {
    platform::LogCaughtException("Tolvane: the session failed to turn the page");
    platform::SystemBeep();
  }
}

bool ControllerPanel::candidateWheel(const CandidateScrollEvent& event) {
  const ControllerDocument& document = parts_.document;
  if (!document.session || !document.client) {
    // Scrolling gathered so far is dropped, so that it does not carry over into a session
    // installed later.
    presenter_->clearWheel();
    return false;
  }
  try {
    return presenter_->candidateWheel(event, *document.session, *document.client,
                                      document.schemeName);
  } catch (...) {
    platform::LogCaughtException("Tolvane: the candidate wheel failed");
    platform::SystemBeep();
    // A scroll that failed is reported as handled, after the log entry and the beep.
    return true;
  }
}

bool ControllerPanel::candidateContextMenu(const CandidatePointerEvent&) {
  // The image is held by a shared pointer, so the menu can keep the bytes after this call returns.
  // An empty snapshot is passed on as null rather than as an empty image.
  auto png =
      std::make_shared<const std::vector<std::uint8_t>>(TLCandidateSnapshot(presenter_->panel()));
  return TLCandidateContextMenu(parts_.menus, png->empty() ? nullptr : PngData(png));
}

bool ControllerPanel::candidateCycle(const CandidatePointerEvent&) {
  return TLCandidateCycle(parts_.menus);
}

bool ControllerPanel::previewFromMenu(const TLSkinMenuPreview* owner,
                                      const std::optional<std::string>& name, bool builtin,
                                      skin::PreparedSkinPointer prepared) {
  if (!name) {
    // Only the menu that set the preview may end it. When the pointer moves from menu A to menu B,
    // B's preview may come first, and A's late ending is then ignored, though still answered with
    // true.
    if (owner == menuPreviewOwner_)
      endMenuPreview();
    return true;
  }
  const ControllerDocument& document = parts_.document;
  if (!document.active || !candidatePanelVisible() || !document.session ||
      !document.session->active())
    return false;
  std::unique_ptr<CandidateSkinView> view;
  // A built-in skin or an empty name needs no view of its own, so `view` stays null and the
  // presenter gets a null pointer.
  if (!builtin && !name->empty()) {
    if (!parts_.services.panel.skinViewFactory)
      return false;
    view = parts_.services.panel.skinViewFactory();
    // The new view is fully prepared before the running preview is touched, so a failure here
    // leaves that preview on screen.
    if (!view || !view->installPreparedSkin(prepared))
      return false;
  }
  if (menuPreviewView_)
    menuPreviewView_->stopAnimation();
  menuPreviewOwner_ = owner;
  menuPreviewView_ = std::move(view);
  presenter_->setMenuPreview(*name, menuPreviewView_.get(), builtin ? *name : std::string());
  refreshAtPresentedCaret();
  return true;
}

void ControllerPanel::endMenuPreview() {
  // Makes repeated calls harmless: deactivation and close both end the preview without knowing
  // whether one is shown.
  if (!presenter_->menuPreviewShown())
    return;
  if (menuPreviewView_)
    menuPreviewView_->stopAnimation();
  // The presenter holds a plain pointer to the view, so it must let go before reset() destroys the
  // view.
  presenter_->clearMenuPreview();
  menuPreviewOwner_ = nullptr;
  menuPreviewView_.reset();
  const ControllerDocument& document = parts_.document;
  // During deactivation and close the active flag is already false, so the panel is not drawn
  // again on its way out.
  if (document.active && candidatePanelVisible() && document.session &&
      document.session->active() && document.client)
    refreshAtPresentedCaret();
}

// Needs an installed session and a bound client. It draws at the caret position last presented, so
// switching skins from a menu does not move the panel.
void ControllerPanel::refreshAtPresentedCaret() {
  const ControllerDocument& document = parts_.document;
  presenter_->refreshPanelUsingPresentedCaret(*document.session, *document.client,
                                              document.schemeName, document.active, true);
}

void ControllerPanel::showNotices(std::optional<std::string> first) {
  // Taken even when `first` is given, so that everything waiting appears in one message, with
  // `first` at the top.
  std::vector<std::string> notices = platform::TakeUserNotices();
  if (first)
    notices.insert(notices.begin(), std::move(*first));
  std::string text;
  for (const std::string& notice : notices)
    text += (text.empty() ? "" : "\n") + notice;
  if (!text.empty())
    inputNotice_->showMessage(text);
}

}  // namespace tolvane::frontend
