/*
 * Draws a content view into an off-screen cairo image and returns it encoded as PNG. The panel
 * overload takes size and scale from the window and hands over to the view overload, which does
 * the drawing.
 */
#include "frontend/panel/candidate_snapshot.h"

#include <cairo.h>

#include <cmath>

#include "frontend/panel/candidate_panel_window.h"

namespace tolvane::frontend {

std::vector<std::uint8_t> TLCandidateSnapshot(const CandidateContentView& view,
                                              const PointSize& size, double scale) {
  // Written as a negation so that NaN, like zero or a negative scale, falls back to 1.
  if (!(scale > 0)) {
    scale = 1;
  }
  // Rounding up keeps a partly covered last pixel: 200.5 points at scale 1.5 give 300.75, so 301
  // pixels.
  const double width = std::ceil(size.width * scale);
  const double height = std::ceil(size.height * scale);
  // Also turns away NaN, and sizes beyond the 32767 pixels a cairo image may have on a side.
  if (!(width >= 1 && height >= 1 && width < 32768 && height < 32768)) {
    return {};
  }
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  view.draw(cr, size.width, size.height, true);
  cairo_destroy(cr);
  std::vector<std::uint8_t> png;
  cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
        // Cairo delivers the PNG in pieces, so each is appended.
        bytes->insert(bytes->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  return png;
}

std::vector<std::uint8_t> TLCandidateSnapshot(const CandidatePanelWindow& panel) {
  const CandidateContentView* view = panel.contentView();
  if (view == nullptr || !panel.isVisible()) {
    return {};
  }
  const PointRect frame = panel.frame();
  return TLCandidateSnapshot(*view, {frame.width, frame.height}, panel.backingScale());
}

}  // namespace tolvane::frontend
