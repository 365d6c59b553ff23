#pragma once

// A software rasteriser of a built-in candidate theme: the rounded panel with its outline, the
// selection highlights and the text, drawn from a coverage mask into premultiplied 0xAARRGGBB
// pixels. Device pixels, y downward. Pure; callable from any thread. Nothing draws with it yet.

#include <cstdint>
#include <vector>

#include "frontend/panel/candidate_theme.h"

namespace tolvane::frontend {

// Columns x0 up to but excluding x1, rows y0 up to but excluding y1.
struct PixelRect {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
};

// Samples of one pixel (out of four) inside the panel, and of those, inside its outline.
struct PanelCoverage {
  int inside = 0;
  int border = 0;
  bool operator==(const PanelCoverage&) const = default;
};

// The panel of a width × height surface: the outer rounded rectangle with the theme's radii
// times `scale` (each at most half the smaller side), and the inner one inset by the outline.
class CandidatePanelShape {
 public:
  CandidatePanelShape(int width, int height, double scale, const CandidateTheme& theme);

  // Tests the four samples at (x + 0.25 or 0.75, y + 0.25 or 0.75).
  PanelCoverage sample(int x, int y) const;
  // True when pixel (x, y) lies inside the inner shape, clear of every corner of both shapes:
  // all its samples are then inside the panel and none on the outline.
  bool wellInside(int x, int y) const;

 private:
  // A rounded rectangle; an empty one holds no point.
  struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    double radii[4] = {};  // top left, top right, bottom right, bottom left
    bool empty = false;
    bool contains(double x, double y) const;
    // True when the rectangle lies inside the box and overlaps none of its corner squares.
    bool holdsClear(double x0, double y0, double x1, double y1) const;
  };

  Box outer_;
  Box inner_;
};

// Draws `theme` on a width × height surface: `selections` highlighted, `textMask` (width ×
// height values, coverage in the largest of each value's red, green and blue bytes) in the
// foreground colour. Returns width × height premultiplied pixels in row order. Throws
// std::invalid_argument "Invalid candidate surface" for a side below 1, a scale that is not
// positive and finite, or a mask of another size.
std::vector<std::uint32_t> renderCandidateTheme(std::int32_t width, std::int32_t height,
                                                double scale, const CandidateTheme& theme,
                                                const std::vector<PixelRect>& selections,
                                                const std::vector<std::uint32_t>& textMask);

}  // namespace tolvane::frontend
