#pragma once

// A picture of the candidate window, for "复制候选窗": the content drawn at the screen's scale
// into a PNG image.

#include <cstdint>
#include <vector>

#include "frontend/candidates/device_rect.h"
#include "frontend/panel/candidate_content_view.h"

namespace tolvane::frontend {

class CandidatePanelWindow;

// PNG bytes of `view` drawn at `size` points and `scale` device pixels per point; empty for an
// empty size.
std::vector<std::uint8_t> TLCandidateSnapshot(const CandidateContentView& view,
                                              const PointSize& size, double scale);

// The panel's content at its frame size and backing scale; empty when the panel is hidden or
// has no content.
std::vector<std::uint8_t> TLCandidateSnapshot(const CandidatePanelWindow& panel);

}  // namespace tolvane::frontend
