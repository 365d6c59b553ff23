/*
 * Draws the panel image of a skin style with cairo and returns it as an encoded file.
 * DrawSkinImages picks the style; Felt and Night paint one surface each, Dawn one per animation
 * frame. Each starts with the shadow and the panel fill, and the style's details and outline go on
 * top, so the order of the calls matters. Stitches and grain repeat every kPeriod pixels, counted
 * from kFixed, so that the middle of the image can be repeated.
 */
#include "tools/skin_maker/skin_art.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace tolvane::skin_maker {
namespace {

constexpr double kShadow = 10;  // transparent room for the shadow around the panel
// The corners end 32 pixels from the left edge (10 of shadow room plus 22), inside the fixed 44.
constexpr double kRadius = 22;
// Must stay a whole number, because DrawGrain casts it to unsigned. A stitch of 7 and a gap of 5
// fill one period.
constexpr double kPeriod = 12;  // of the repeating middle
constexpr double kFixed = 44;   // fixed ends of the nine slices

struct Rgb {
  double r, g, b;
};

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// A new ARGB32 image starts fully transparent, so whatever is not painted stays see-through.
Surface NewSurface() {
  return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPanelWidth, kPanelHeight),
                 cairo_surface_destroy);
}

// Only builds the path; the caller fills, strokes or clips it. The new sub-path stops cairo from
// drawing a line from an earlier point to the first arc, and cairo_arc itself adds the straight
// sides between the corners.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The panel's rectangle inside the shadow room; a little higher so the shadow falls below.
struct Panel {
  // Leaves 8 pixels free above the panel and 12 below.
  double x = kShadow, y = kShadow - 2, w = kPanelWidth - 2 * kShadow,
         h = kPanelHeight - 2 * kShadow;
};

// A soft shadow made of widening, faint outlines.
void DrawShadow(cairo_t* cr, const Panel& p, double strength) {
  // Filled from the widest shape to the narrowest, so the layers add up and the shadow darkens
  // towards the panel. The widest spreads 8.8 pixels and is shifted down by 2.5, which ends 0.7
  // pixels above the image's lower edge; a larger spread or shift would be cut off.
  for (int i = 8; i >= 1; --i) {
    const double spread = i * 1.1;
    RoundedRect(cr, p.x - spread, p.y - spread + 2.5, p.w + 2 * spread, p.h + 2 * spread,
                kRadius + spread);
    cairo_set_source_rgba(cr, 0, 0, 0, strength / (i + 1.5));
    cairo_fill(cr);
  }
}

void FillPanel(cairo_t* cr, const Panel& p, Rgb top, Rgb bottom) {
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, p.y, 0, p.y + p.h);
  cairo_pattern_add_color_stop_rgb(fill, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(fill, 1, bottom.r, bottom.g, bottom.b);
  RoundedRect(cr, p.x, p.y, p.w, p.h, kRadius);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  // The context holds its own reference to the pattern, so this releases only the one created
  // above.
  cairo_pattern_destroy(fill);
}

// Inset by half the line width, so the stroke stays inside the panel's edge instead of spilling
// over the shadow.
void Outline(cairo_t* cr, const Panel& p, double r, double g, double b, double a) {
  RoundedRect(cr, p.x + 0.75, p.y + 0.75, p.w - 1.5, p.h - 1.5, kRadius - 0.75);
  cairo_set_source_rgba(cr, r, g, b, a);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

// Dashes along one straight run, in phase with the repeating middle: a dash starts 3 pixels
// after every multiple of the period counted from the fixed end.
void StraightStitches(cairo_t* cr, double from, double to, double across, bool horizontal) {
  const double dash = 7;
  // Steps back from 47 by whole periods to reach `from` or just before it. For `from` = 30 the
  // start is 47 - 24 = 23, which the test below skips, and the first dash runs from 35 to 42. A
  // dash that would pass `to` is not drawn.
  for (double at = kFixed + 3 - kPeriod * std::ceil((kFixed - from) / kPeriod); at + dash <= to;
       at += kPeriod) {
    if (at < from) {
      continue;
    }
    if (horizontal) {
      cairo_move_to(cr, at, across);
      cairo_line_to(cr, at + dash, across);
    } else {
      cairo_move_to(cr, across, at);
      cairo_line_to(cr, across, at + dash);
    }
  }
}

// Adds the whole seam, 8 pixels inside the panel, to the current path without stroking it. The
// corner radius shrinks by the same 8 pixels, to 14, so the seam stays parallel to the edge.
void StitchPath(cairo_t* cr, const Panel& p) {
  const double inset = 8;
  const double r = kRadius - inset;
  const double x0 = p.x + inset, y0 = p.y + inset;
  const double x1 = p.x + p.w - inset, y1 = p.y + p.h - inset;
  StraightStitches(cr, x0 + r, x1 - r, y0, true);
  StraightStitches(cr, x0 + r, x1 - r, y1, true);
  StraightStitches(cr, y0 + r, y1 - r, x0, false);
  StraightStitches(cr, y0 + r, y1 - r, x1, false);
  // One dash centred on each corner.
  const double centres[4][3] = {{x1 - r, y0 + r, -M_PI / 4},
                                {x1 - r, y1 - r, M_PI / 4},
                                {x0 + r, y1 - r, 3 * M_PI / 4},
                                {x0 + r, y0 + r, 5 * M_PI / 4}};
  // Half a dash as an angle: 3.5 / 14 = 0.25 radians each way, which gives an arc 7 pixels long
  // like the straight dashes.
  const double half = 3.5 / r;
  for (const auto& c : centres) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, c[0], c[1], r, c[2] - half, c[2] + half);
  }
}

void DrawStitches(cairo_t* cr, const Panel& p) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 2.2);
  // A light edge under every stitch lets the thread sit in the felt.
  cairo_save(cr);
  cairo_translate(cr, 0, 1.1);
  // Stroking uses up the path, so it is built once for the light edge and again for the thread.
  // The light edge must be drawn first, or it would cover the thread.
  StitchPath(cr, p);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_stroke(cr);
  cairo_restore(cr);
  StitchPath(cr, p);
  cairo_set_source_rgba(cr, 0.74, 0.66, 0.57, 0.95);
  cairo_stroke(cr);
}

// Felt: a faint, fixed grain of light and dark specks that repeats with the middle.
void DrawGrain(cairo_t* cr, const Panel& p) {
  cairo_save(cr);
  RoundedRect(cr, p.x, p.y, p.w, p.h, kRadius);
  cairo_clip(cr);
  // The fixed seed gives the same specks on every run.
  unsigned seed = 7;
  for (int i = 0; i < 36; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, so they are shifted out before the
    // remainder is taken.
    const double px = (seed >> 8) % static_cast<unsigned>(kPeriod);
    seed = seed * 1103515245u + 12345u;
    const double py = (seed >> 8) % static_cast<unsigned>(kPeriod);
    const double alpha = (i % 2 == 0) ? 0.035 : 0.05;
    // Starting three periods before the fixed end puts the first copy at 8 to 19, early enough to
    // cover the panel from its left edge at 10; the clip removes what falls outside. The same
    // start serves the rows.
    for (double x = px + kFixed - 3 * kPeriod; x < kPanelWidth; x += kPeriod) {
      for (double y = py + kFixed - 3 * kPeriod; y < kPanelHeight; y += kPeriod) {
        cairo_rectangle(cr, x, y, 1, 1);
      }
    }
    // Even specks are white at 0.035 * 4 = 0.14 opacity, odd ones brown at 0.05. All copies of a
    // speck share one fill and so one colour.
    if (i % 2 == 0) {
      cairo_set_source_rgba(cr, 1, 1, 1, alpha * 4);
    } else {
      cairo_set_source_rgba(cr, 0.55, 0.45, 0.35, alpha);
    }
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

Bytes Felt() {
  Surface surface = NewSurface();
  Context cr(cairo_create(surface.get()), cairo_destroy);
  const Panel p;
  DrawShadow(cr.get(), p, 0.075);
  FillPanel(cr.get(), p, {0.992, 0.984, 0.970}, {0.972, 0.957, 0.933});
  DrawGrain(cr.get(), p);
  Outline(cr.get(), p, 0.62, 0.55, 0.47, 0.30);
  DrawStitches(cr.get(), p);
  cairo_surface_flush(surface.get());
  return PngOf(surface.get());
}

Bytes Night() {
  Surface surface = NewSurface();
  Context cr(cairo_create(surface.get()), cairo_destroy);
  const Panel p;
  DrawShadow(cr.get(), p, 0.16);
  FillPanel(cr.get(), p, {0.145, 0.169, 0.231}, {0.106, 0.125, 0.180});
  Outline(cr.get(), p, 1, 1, 1, 0.10);
  // A soft line of light along the upper edge.
  cairo_save(cr.get());
  RoundedRect(cr.get(), p.x, p.y, p.w, p.h, kRadius);
  cairo_clip(cr.get());
  // The gradient is fully transparent after 14 pixels and keeps that last colour beyond, so the
  // paint over the whole clip leaves the rest of the panel unchanged.
  cairo_pattern_t* glow = cairo_pattern_create_linear(0, p.y, 0, p.y + 14);
  cairo_pattern_add_color_stop_rgba(glow, 0, 0.55, 0.65, 0.95, 0.16);
  cairo_pattern_add_color_stop_rgba(glow, 1, 0.55, 0.65, 0.95, 0);
  cairo_set_source(cr.get(), glow);
  cairo_paint(cr.get());
  cairo_pattern_destroy(glow);
  cairo_restore(cr.get());
  cairo_surface_flush(surface.get());
  return PngOf(surface.get());
}

// Dawn: a pale panel over which a band of warm light drifts, and a ribbon of colour along the
// lower edge whose hues flow along with it. `phase` runs from 0 to 1 over one loop.
void DrawDawn(cairo_t* cr, double phase) {
  const Panel p;
  DrawShadow(cr, p, 0.08);
  FillPanel(cr, p, {1.0, 0.988, 0.980}, {0.985, 0.965, 0.975});
  cairo_save(cr);
  RoundedRect(cr, p.x, p.y, p.w, p.h, kRadius);
  cairo_clip(cr);
  // The band's centre moves from 60 pixels left of the panel towards 60 pixels past its right
  // edge.
  const double centre = p.x - 60 + phase * (p.w + 120);
  cairo_pattern_t* band = cairo_pattern_create_linear(centre - 50, p.y, centre + 50, p.y + p.h);
  cairo_pattern_add_color_stop_rgba(band, 0, 1.0, 0.80, 0.70, 0);
  cairo_pattern_add_color_stop_rgba(band, 0.5, 1.0, 0.80, 0.70, 0.22);
  cairo_pattern_add_color_stop_rgba(band, 1, 1.0, 0.80, 0.70, 0);
  cairo_set_source(cr, band);
  cairo_paint(cr);
  cairo_pattern_destroy(band);
  // The ribbon: peach, rose and lavender, flowing to the right.
  const double shift = phase * p.w;
  cairo_pattern_t* ribbon = cairo_pattern_create_linear(p.x - shift, 0, p.x + 2 * p.w - shift, 0);
  const Rgb hues[] = {{1.0, 0.72, 0.58},
                      {0.93, 0.47, 0.62},
                      {0.66, 0.58, 0.93},
                      {1.0, 0.72, 0.58},
                      {0.93, 0.47, 0.62}};
  for (int i = 0; i < 5; ++i) {
    cairo_pattern_add_color_stop_rgb(ribbon, i / 4.0, hues[i].r, hues[i].g, hues[i].b);
  }
  cairo_rectangle(cr, p.x, p.y + p.h - 4, p.w, 4);
  cairo_set_source(cr, ribbon);
  cairo_fill(cr);
  cairo_pattern_destroy(ribbon);
  cairo_restore(cr);
  Outline(cr, p, 0.80, 0.60, 0.70, 0.28);
}

Bytes Dawn(int frames) {
  std::vector<Surface> surfaces;
  // Borrowed pointers for ApngOf; `surfaces` owns the images and must outlive that call.
  std::vector<cairo_surface_t*> raw;
  for (int i = 0; i < frames; ++i) {
    surfaces.push_back(NewSurface());
    Context cr(cairo_create(surfaces.back().get()), cairo_destroy);
    // The phase stops short of 1, so the last frame does not repeat the first.
    DrawDawn(cr.get(), static_cast<double>(i) / frames);
    cairo_surface_flush(surfaces.back().get());
    raw.push_back(surfaces.back().get());
  }
  // The frames share a total of 2400, but none gets less than 20: 24 frames get 100 each, while
  // 200 frames would get 12 and are raised to 20, which lengthens the loop.
  return ApngOf(raw, 2400 / static_cast<std::uint32_t>(frames) < 20 ? 20 : 2400 / frames, 0);
}

}  // namespace

// Style names must match exactly, and `frames` matters only for "dawn". Any other name throws
// instead of falling back to a default.
SkinFiles DrawSkinImages(std::string_view style, int frames) {
  if (style == "felt") {
    return {{"panel.png", Felt()}};
  }
  if (style == "night") {
    return {{"panel.png", Night()}};
  }
  if (style == "dawn") {
    return {{"panel.png", Dawn(frames)}};
  }
  throw std::invalid_argument("unknown skin style");
}

}  // namespace tolvane::skin_maker
