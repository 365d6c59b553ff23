/*
 * Turns a theme, a scale, highlight rectangles and a text mask into a finished pixel buffer, one
 * pixel at a time and with no state kept between calls. The sizes are checked first, then the
 * panel geometry is worked out once as two rounded boxes, and the loop asks that geometry how much
 * of each pixel lies in the panel and on its outline. Pixels clear of edges and corners skip the
 * four-point sampling. The layers are blended in integers as if the panel filled the pixel, and
 * the cut to the panel's edge comes last.
 */
#include "frontend/panel/candidate_theme_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace tolvane::frontend {
namespace {

// A radius no smaller than 0 (a NaN counts as 0) and no larger than `limit`.
double LimitRadius(double radius, double limit) {
  return radius > 0 ? std::min(radius, limit) : 0.0;
}

// One pixel as premultiplied channels 0…255: alpha, red, green, blue.
using Pixel = std::array<std::uint32_t, 4>;

// Index 0 is the top byte; 1, 2 and 3 shift by 16, 8 and 0 bits.
std::uint32_t Channel(std::uint32_t colour, int index) {
  return index == 0 ? colour >> 24 : (colour >> (16 - 8 * (index - 1))) & 0xFF;
}

std::uint32_t Alpha(std::uint32_t colour) {
  return colour >> 24;
}

// Adding 127 rounds to the nearest integer: 254 gives 381 / 255 = 1, while 127 gives 254 / 255 =
// 0.
std::uint32_t DivideBy255(std::uint32_t value) {
  return (value + 127) / 255;
}

// `quarters` fourths of `value`, rounded.
std::uint32_t Quarters(std::uint32_t value, int quarters) {
  return (value * static_cast<std::uint32_t>(quarters) + 2) / 4;
}

// Paints the straight colour `colour` over `pixel` with opacity `alpha` (0…255).
void Over(Pixel& pixel, std::uint32_t colour, std::uint32_t alpha) {
  for (int i = 0; i < 4; ++i) {
    // Weighting a straight colour by its opacity premultiplies it, and 255 in the alpha slot lets
    // alpha follow the same formula. Red 200 at opacity 128 over an empty pixel gives (25600 +
    // 127) / 255 = 100.
    const std::uint32_t source = i == 0 ? 255 : Channel(colour, i);
    pixel[i] = DivideBy255(source * alpha + pixel[i] * (255 - alpha));
  }
}

// The text coverage of a mask value: the largest of its red, green and blue bytes.
std::uint32_t MaskCoverage(std::uint32_t value) {
  return std::max({(value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF});
}

bool Contains(const PixelRect& rect, std::int32_t x, std::int32_t y) {
  return x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
}

void Validate(std::int32_t width, std::int32_t height, double scale, std::size_t maskSize) {
  // The sides are tested before the casts, so a negative one never becomes a huge unsigned number,
  // and the 64-bit product cannot overflow. A NaN scale fails scale > 0.
  const bool valid =
      width >= 1 && height >= 1 && scale > 0 && std::isfinite(scale) &&
      maskSize == static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (!valid)
    throw std::invalid_argument("Invalid candidate surface");
}

}  // namespace

bool CandidatePanelShape::Box::contains(double x, double y) const {
  if (empty || x < left || x > right || y < top || y > bottom)
    return false;
  auto inCircle = [x, y](double cx, double cy, double r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  };
  // Only a point within a corner's radius-sized square is judged by that corner's circle. With
  // radius 8 at the top left of a box at the origin, (1, 1) has squared distance 49 + 49 = 98 from
  // the centre, above 64, so it is outside; (3, 3) has 50 and is inside.
  const double tl = radii[0], tr = radii[1], br = radii[2], bl = radii[3];
  if (x < left + tl && y < top + tl)
    return inCircle(left + tl, top + tl, tl);
  if (x > right - tr && y < top + tr)
    return inCircle(right - tr, top + tr, tr);
  if (x > right - br && y > bottom - br)
    return inCircle(right - br, bottom - br, br);
  if (x < left + bl && y > bottom - bl)
    return inCircle(left + bl, bottom - bl, bl);
  return true;
}

bool CandidatePanelShape::Box::holdsClear(double x0, double y0, double x1, double y1) const {
  if (empty || x0 < left || x1 > right || y0 < top || y1 > bottom)
    return false;
  const double tl = radii[0], tr = radii[1], br = radii[2], bl = radii[3];
  // A rectangle reaching into a corner square is refused even where it lies wholly within the arc;
  // such a pixel is merely sampled instead.
  return !(x0 < left + tl && y0 < top + tl) && !(x1 > right - tr && y0 < top + tr) &&
         !(x1 > right - br && y1 > bottom - br) && !(x0 < left + bl && y1 > bottom - bl);
}

CandidatePanelShape::CandidatePanelShape(int width, int height, double scale,
                                         const CandidateTheme& theme) {
  const double bw = scale * theme.borderWidth;
  const std::array<double, 4> radii = {theme.topLeftRadius, theme.topRightRadius,
                                       theme.bottomRightRadius, theme.bottomLeftRadius};
  outer_ = {0, 0, static_cast<double>(width), static_cast<double>(height)};
  // Half the shorter side keeps neighbouring corner squares from overlapping: a 100 × 40 panel
  // allows radii up to 20.
  const double outerLimit = std::min(outer_.right, outer_.bottom) / 2;
  inner_ = {bw, bw, outer_.right - bw, outer_.bottom - bw};
  // An outline that fills the panel leaves no inner box, so each sample inside the panel counts as
  // outline. The negated test also catches a NaN width.
  inner_.empty = !(inner_.right > inner_.left && inner_.bottom > inner_.top);
  const double innerLimit = std::min(inner_.right - inner_.left, inner_.bottom - inner_.top) / 2;
  for (std::size_t i = 0; i < radii.size(); ++i) {
    outer_.radii[i] = LimitRadius(scale * radii[i], outerLimit);
    // Starting from the limited outer radius keeps both arcs around one centre: radius 10 with an
    // outline of 2 gives 8. An outline wider than the radius gives square inner corners.
    inner_.radii[i] = inner_.empty ? 0 : LimitRadius(outer_.radii[i] - bw, innerLimit);
  }
}

PanelCoverage CandidatePanelShape::sample(int x, int y) const {
  PanelCoverage coverage;
  for (double dy : {0.25, 0.75}) {
    for (double dx : {0.25, 0.75}) {
      if (outer_.contains(x + dx, y + dy)) {
        ++coverage.inside;
        coverage.border += inner_.contains(x + dx, y + dy) ? 0 : 1;
      }
    }
  }
  return coverage;
}

bool CandidatePanelShape::wellInside(int x, int y) const {
  return inner_.holdsClear(x, y, x + 1.0, y + 1.0) && outer_.holdsClear(x, y, x + 1.0, y + 1.0);
}

namespace {

// Background, outline, the highlights that hold the pixel and the text over one another, then
// cut to the part of the pixel inside the panel.
std::uint32_t PaintPixel(const CandidateTheme& theme, PanelCoverage coverage, int highlights,
                         std::uint32_t maskValue) {
  Pixel pixel{};
  Over(pixel, theme.background, Alpha(theme.background));
  // The outline's opacity follows its share of the samples: alpha 255 on two of four is blended at
  // (510 + 2) / 4 = 128.
  if (coverage.border > 0)
    Over(pixel, theme.border, Quarters(Alpha(theme.border), coverage.border));
  // One blend per rectangle that holds the pixel, so overlapping translucent highlights add up.
  for (int i = 0; i < highlights; ++i)
    Over(pixel, theme.selection, Alpha(theme.selection));
  Over(pixel, theme.foreground, DivideBy255(Alpha(theme.foreground) * MaskCoverage(maskValue)));
  // Scaling alpha and colours alike keeps the pixel premultiplied; with no sample inside it
  // becomes fully transparent.
  if (coverage.inside < 4) {
    for (std::uint32_t& channel : pixel)
      channel = Quarters(channel, coverage.inside);
  }
  return pixel[0] << 24 | pixel[1] << 16 | pixel[2] << 8 | pixel[3];
}

}  // namespace

std::vector<std::uint32_t> renderCandidateTheme(std::int32_t width, std::int32_t height,
                                                double scale, const CandidateTheme& theme,
                                                const std::vector<PixelRect>& selections,
                                                const std::vector<std::uint32_t>& textMask) {
  Validate(width, height, scale, textMask.size());
  const CandidatePanelShape shape(width, height, scale, theme);
  std::vector<std::uint32_t> pixels(textMask.size());
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // The shortcut returns what sampling would have found, so it saves work without changing the
      // picture.
      const PanelCoverage coverage =
          shape.wellInside(x, y) ? PanelCoverage{4, 0} : shape.sample(x, y);
      const auto highlights =
          std::count_if(selections.begin(), selections.end(),
                        [x, y](const PixelRect& r) { return Contains(r, x, y); });
      const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x);
      pixels[index] = PaintPixel(theme, coverage, static_cast<int>(highlights), textMask[index]);
    }
  }
  return pixels;
}

}  // namespace tolvane::frontend
