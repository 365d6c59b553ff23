#pragma once

// The skin preview's own sample window: a candidate window beside the open menu that shows a
// built-in theme (drawn scaled when it must shrink) or a prepared skin in a skin view. Needs an
// open display. Main thread only.

#include <functional>
#include <memory>

#include "frontend/menus/skin_menu_preview.h"
#include "frontend/panel/candidate_skin_view.h"

namespace tolvane::frontend {

// Makes the views that draw prepared skins; unset, skins get no sample (the live preview in
// the candidate window still shows them).
using SkinViewFactory = std::function<std::unique_ptr<CandidateSkinView>()>;

std::unique_ptr<SkinSampleWindow> TLMakeSkinSampleWindow(SkinViewFactory skinViews);

// Connects the preview to the sample window and to the pop-up menu's geometry.
void TLConfigureDesktopSkinPreview(SkinViewFactory skinViews);

}  // namespace tolvane::frontend
