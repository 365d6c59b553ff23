/*
 * Adds a plain rectangle to the current path and leaves filling to the caller.
 */
#include "frontend/panel/candidate_content_view.h"

#include <cairo.h>

namespace tolvane::frontend {

void CandidateContentView::outline(cairo_t* cr, double width, double height) const {
  cairo_rectangle(cr, 0, 0, width, height);
}

}  // namespace tolvane::frontend
