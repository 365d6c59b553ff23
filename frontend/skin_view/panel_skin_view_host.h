#pragma once

// Connects a skin view to the candidate window that shows it: visibility, redraws, the backing
// scale, the scrolled part on screen and the window's place for accessible frames, and the
// drawing widget's accessible as the parent of the view's items.

#include "frontend/panel/candidate_panel.h"
#include "frontend/skin_view/skin_view.h"

namespace tolvane::frontend {

// The panel must outlive the views it hosts.
SkinViewHost PanelSkinViewHost(TolvaneCandidatePanel& panel);

// The accessible of the panel's drawing widget, not a new reference; null without one.
AtkObject* PanelDrawingAccessible(TolvaneCandidatePanel& panel);

}  // namespace tolvane::frontend
