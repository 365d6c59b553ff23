#pragma once

// The controller's side of the candidate window and the input notice: the refresh, the
// candidate actions and the gestures over the window, and the live preview of the skin menus.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "frontend/panel/candidate_panel.h"
#include "frontend/panel/candidate_panel_presenter.h"
#include "skins/prepare/prepared_skin.h"

namespace tolvane::frontend {

struct ControllerParts;
class TLInputNotice;
class TLSkinMenuPreview;

class ControllerPanel {
 public:
  // `window` is the document's candidate window (a TolvaneCandidatePanel gets the wheel,
  // context, middle-button and candidate handlers).
  ControllerPanel(ControllerParts& parts, std::shared_ptr<CandidatePanelWindow> window);
  ~ControllerPanel();
  ControllerPanel(const ControllerPanel&) = delete;
  ControllerPanel& operator=(const ControllerPanel&) = delete;

  // Repaints the candidate panel from the session.
  void refreshPanel();
  // Repaints the panel now, or once the keys pause (CandidatePanelServices::pauseAfterKeys).
  void refreshPanelAfterKey();
  bool candidatePanelVisible() const;

  // The candidate actions; each quotes the content revision it was drawn for, and a click on
  // content no longer shown is ignored.
  void selectCandidate(std::uint64_t contentRevision, std::size_t index);
  void pageCandidate(std::uint64_t contentRevision, bool backward);
  // The gestures over the candidate window; true when consumed.
  bool candidateWheel(const CandidateScrollEvent& event);
  bool candidateContextMenu(const CandidatePointerEvent& event);
  bool candidateCycle(const CandidatePointerEvent& event);

  // The live preview of a skin menu (MenuTarget::previewFromMenu and endMenuPreview).
  bool previewFromMenu(const TLSkinMenuPreview* owner, const std::optional<std::string>& name,
                       bool builtin, skin::PreparedSkinPointer prepared);
  void endMenuPreview();

  // `first` and the waiting notices about the user's files, in one message: a newer message
  // would replace an older one still on screen.
  void showNotices(std::optional<std::string> first = std::nullopt);

  CandidatePanelPresenter& presenter() { return *presenter_; }
  TLInputNotice& inputNotice() { return *inputNotice_; }

 private:
  bool showsContent(std::uint64_t contentRevision) const;
  CandidatePanelServices presenterServices() const;
  void attachWindowHandlers(CandidatePanelWindow* window) const;
  // Redraws the preview at the caret the panel was last placed for.
  void refreshAtPresentedCaret();

  ControllerParts& parts_;
  std::unique_ptr<TLInputNotice> inputNotice_;
  std::unique_ptr<CandidatePanelPresenter> presenter_;
  const TLSkinMenuPreview* menuPreviewOwner_ = nullptr;
  std::unique_ptr<CandidateSkinView> menuPreviewView_;
};

}  // namespace tolvane::frontend
