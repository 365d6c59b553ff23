#pragma once

// The candidate window's drawing area. GTK 3 fixes a widget's accessible type per class and
// lets no one add children to an existing accessible, so the area is a small subclass of
// GtkDrawingArea whose accessible lists, as its children, the accessible items of the content
// the window shows now. Main thread only.

#include <functional>

#include "frontend/panel/candidate_content_view.h"

using GtkWidget = struct _GtkWidget;

namespace tolvane::frontend {

// A new drawing area (a floating reference, like any new widget). Its accessible asks
// `content` on every query; `content` may answer null (no children then).
GtkWidget* TLNewCandidateArea(std::function<CandidateContentView*()> content);

}  // namespace tolvane::frontend
