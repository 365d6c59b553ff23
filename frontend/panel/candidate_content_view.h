#pragma once

// What the candidate window shows: the built-in theme view or a skin view. The window draws the
// content at its own size and hands it the left clicks; the content lays itself out beforehand.
// Coordinates are points with the origin at the top left of the content, y growing downward.

#include <cstddef>
#include <string>

#include "frontend/candidates/device_rect.h"

using AtkObject = struct _AtkObject;
using cairo_t = struct _cairo;

namespace tolvane::frontend {

class CandidateContentView {
 public:
  virtual ~CandidateContentView() = default;

  // The size the last layout produced.
  virtual PointSize contentSize() const = 0;
  // Draws into `cr`, already scaled to points, over a cleared surface of width × height.
  // Without `translucent` (a desktop without compositing shows no alpha) the picture must not
  // depend on what lies behind the window: no shadow, an opaque fill.
  virtual void draw(cairo_t* cr, double width, double height, bool translucent) const = 0;
  // Appends the window's visible outline to the current path; the window is cut to it when
  // it cannot be translucent. The whole rectangle by default.
  virtual void outline(cairo_t* cr, double width, double height) const;
  // A left button press at (x, y); true when the content acted on it.
  virtual bool pressed(double x, double y) {
    (void)x;
    (void)y;
    return false;
  }
  // Stops any animation of the content (a skin's animated frames).
  virtual void stopAnimation() {}
  // The content's items for assistive technologies, children of the window's drawing area:
  // not new references, valid until the next layout. None by default.
  virtual std::size_t accessibleChildCount() const { return 0; }
  virtual AtkObject* accessibleChild(std::size_t index) const {
    (void)index;
    return nullptr;
  }
  // The tooltip of whatever lies at (x, y); empty for none.
  virtual std::u16string toolTipAt(double x, double y) const {
    (void)x;
    (void)y;
    return {};
  }
};

}  // namespace tolvane::frontend
