// The controller's side of the candidate window: the refresh, the gestures over the window and
// the live preview of the skin menus.

#include "catalog/schema_catalog/schema_catalog.h"
#include "frontend/controller/input_controller.h"
#include "frontend/menus/menu_actions.h"
#include "frontend/panel/candidate_snapshot.h"
#include "frontend/session/document_session.h"
#include "platform/system_beep.h"
#include "platform/system_log.h"

namespace tolvane::frontend {

void TolvaneInputController::refreshPanel() {
  if (!session_ || !documentClient_) {
    presenter_->hide();
    return;
  }
  presenter_->refreshPanel(*session_, *documentClient_, schemeName_, documentActive_);
}

void TolvaneInputController::refreshPanelAfterKey() {
  if (!session_ || !documentClient_) {
    presenter_->hide();
    return;
  }
  presenter_->refreshPanelAfterKey(*session_, *documentClient_, schemeName_, documentActive_);
}

bool TolvaneInputController::candidatePanelVisible() const {
  return presenter_->panel().isVisible();
}

bool TolvaneInputController::candidateWheel(const CandidateScrollEvent& event) {
  if (!session_ || !documentClient_) {
    presenter_->clearWheel();
    return false;
  }
  try {
    return presenter_->candidateWheel(event, *session_, *documentClient_, schemeName_);
  } catch (...) {
    platform::LogCaughtException("Tolvane: the candidate wheel failed");
    platform::SystemBeep();
    return true;
  }
}

bool TolvaneInputController::candidateContextMenu(const CandidatePointerEvent&) {
  auto png =
      std::make_shared<const std::vector<std::uint8_t>>(TLCandidateSnapshot(presenter_->panel()));
  return TLCandidateContextMenu(*this, png->empty() ? nullptr : PngData(png));
}

bool TolvaneInputController::candidateCycle(const CandidatePointerEvent&) {
  return TLCandidateCycle(*this);
}

bool TolvaneInputController::previewFromMenu(const TLSkinMenuPreview* owner,
                                             const std::optional<std::string>& name, bool builtin,
                                             skin::PreparedSkinPointer prepared) {
  if (!name) {
    if (owner == menuPreviewOwner_)
      endMenuPreview();
    return true;
  }
  if (!documentActive_ || !candidatePanelVisible() || !session_ || !session_->active())
    return false;
  std::unique_ptr<CandidateSkinView> view;
  if (!builtin && !name->empty()) {
    if (!services_.panel.skinViewFactory)
      return false;
    view = services_.panel.skinViewFactory();
    if (!view || !view->installPreparedSkin(prepared))
      return false;
  }
  if (menuPreviewView_)
    menuPreviewView_->stopAnimation();
  menuPreviewOwner_ = owner;
  menuPreviewView_ = std::move(view);
  presenter_->setMenuPreview(*name, menuPreviewView_.get(), builtin ? *name : std::string());
  presenter_->refreshPanelUsingPresentedCaret(*session_, *documentClient_, schemeName_,
                                              documentActive_, true);
  return true;
}

void TolvaneInputController::endMenuPreview() {
  if (!presenter_->menuPreviewShown())
    return;
  if (menuPreviewView_)
    menuPreviewView_->stopAnimation();
  presenter_->clearMenuPreview();
  menuPreviewOwner_ = nullptr;
  menuPreviewView_.reset();
  if (documentActive_ && candidatePanelVisible() && session_ && session_->active() &&
      documentClient_)
    presenter_->refreshPanelUsingPresentedCaret(*session_, *documentClient_, schemeName_,
                                                documentActive_, true);
}

}  // namespace tolvane::frontend
