#include "frontend/panel/builtin_candidate_theme_view.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "fonts/resolution/font_resolution.h"
#include "frontend/candidates/candidate_display_text.h"
#include "frontend/panel/candidate_theme.h"

namespace tolvane::frontend {
namespace {

// The gaps above and below the text inside the outline.
struct Gaps {
  double top;
  double bottom;
};

Gaps GapsFor(bool codeOnly, bool list, bool above) {
  if (codeOnly) {
    return {2, 2};
  }
  return list && above ? Gaps{6, 2.5} : Gaps{2.5, 6};
}

RgbaColour WithAlpha(RgbaColour colour, double factor) {
  colour.alpha *= factor;
  return colour;
}

void SetColour(cairo_t* cr, const RgbaColour& colour) {
  cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
}

// The panel rectangle inside the shadow and its corner radii, as the drawing uses them.
struct PanelShape {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double shadow = 0;
  double borderWidth = 0;
  double radii[4] = {};  // top left, top right, bottom right, bottom left
  bool uniform = true;
};

PanelShape ShapeFor(const CandidateTheme& theme, double width, double height) {
  PanelShape shape;
  const double m = std::min(width, height);
  shape.shadow = std::min(m * 0.25, 4.0);
  shape.borderWidth = std::min(theme.borderWidth, std::max(m - 2 * shape.shadow, 0.0));
  const double inset = shape.shadow + shape.borderWidth / 2;
  shape.x = inset;
  shape.y = inset;
  shape.width = std::max(width - 2 * inset, 0.0);
  shape.height = std::max(height - 2 * inset, 0.0);
  const double rmax = std::max(std::min(shape.width, shape.height) * 0.5, 0.0);
  const double radii[4] = {theme.topLeftRadius, theme.topRightRadius, theme.bottomRightRadius,
                           theme.bottomLeftRadius};
  for (int i = 0; i < 4; ++i) {
    shape.radii[i] = std::min(radii[i], rmax);
  }
  shape.uniform = radii[0] == radii[1] && radii[1] == radii[2] && radii[2] == radii[3];
  return shape;
}

// Clockwise from the middle of the top edge; a corner of radius 0 is sharp.
void AppendOutline(cairo_t* cr, const PanelShape& s) {
  const double left = s.x;
  const double top = s.y;
  const double right = s.x + s.width;
  const double bottom = s.y + s.height;
  auto corner = [cr](double cx, double cy, double radius, double from, double x, double y) {
    if (radius > 0) {
      cairo_arc(cr, cx, cy, radius, from, from + M_PI / 2);
    } else {
      cairo_line_to(cr, x, y);
    }
  };
  cairo_new_sub_path(cr);
  cairo_move_to(cr, (left + right) / 2, top);
  corner(right - s.radii[1], top + s.radii[1], s.radii[1], -M_PI / 2, right, top);
  corner(right - s.radii[2], bottom - s.radii[2], s.radii[2], 0, right, bottom);
  corner(left + s.radii[3], bottom - s.radii[3], s.radii[3], M_PI / 2, left, bottom);
  corner(left + s.radii[0], top + s.radii[0], s.radii[0], M_PI, left, top);
  cairo_close_path(cr);
}

// Without translucency the fill must stand on its own: a background of half alpha or more is
// drawn solid, a fainter one over white.
RgbaColour OpaqueBackground(const RgbaColour& background) {
  if (background.alpha >= 0.5) {
    return {background.red, background.green, background.blue, 1};
  }
  const double a = background.alpha;
  return {background.red * a + (1 - a), background.green * a + (1 - a),
          background.blue * a + (1 - a), 1};
}

// A clear outline would leave a solid panel without an edge on a page of its own colour; it is
// drawn in the text colour, faint.
RgbaColour OpaqueBorder(const RgbaColour& border, const RgbaColour& foreground) {
  return border.alpha >= 0.5 ? border
                             : RgbaColour{foreground.red, foreground.green, foreground.blue, 0.3};
}

}  // namespace

TLBuiltinCandidateThemeView::TLBuiltinCandidateThemeView() = default;
TLBuiltinCandidateThemeView::~TLBuiltinCandidateThemeView() = default;

const CandidateFont& TLBuiltinCandidateThemeView::font(const std::vector<std::string>& fonts,
                                                       double size) {
  auto key = std::make_pair(fonts, size);
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    const auto sequence =
        fonts.empty() ? std::nullopt : std::optional<std::vector<std::string>>(fonts);
    it = fonts_
             .emplace(key, std::make_unique<CandidateFont>(fonts::TLFontForSequence(sequence, size),
                                                           size))
             .first;
  }
  return *it->second;
}

void TLBuiltinCandidateThemeView::placeRun(const CandidateRun& run, double x, double top,
                                           double width, double drop) {
  if (width <= 0 || run.empty()) {
    return;
  }
  if (auto line = TLCreateVisibleCandidateLine(run, width)) {
    lines_.push_back(PositionedLine{std::move(*line), x, top + drop});
  }
}

PointSize TLBuiltinCandidateThemeView::layoutCode(
    const std::u16string& code, const std::u16string& placeholder,
    const std::vector<std::u16string>& candidates, const std::vector<std::u16string>& notes,
    const std::vector<std::u16string>* labels, bool showIndex,
    const std::vector<std::string>& fonts, double size, double maximumWidth, std::size_t selected) {
  // The frame of the layout: outer margin and gaps.
  const bool list = vertical && !codeOnly;
  const CandidateTheme& theme = candidateTheme(themeName);
  const double outer = codeOnly ? std::nearbyint(size * 0.4) : 6;
  const Gaps gaps = GapsFor(codeOnly, list, above);

  // Fonts and colours. Sizes change with the wheel, so the cache keeps only recent ones; it is
  // trimmed before the layout takes its fonts, never while it holds them.
  if (fonts_.size() >= kFontCacheLimit) {
    fonts_.clear();
  }
  const CandidateFont& mainFont = font(fonts, size);
  const CandidateFont& laterFont = font(fonts, size * 0.7);
  const CandidateFont& noteFont = font(fonts, size * 0.5);
  const CandidateFont& codeFont = font(fonts, codeOnly ? size : size * 0.65);
  const TLCandidateLineMetrics metrics = TLMeasureCandidateFace(mainFont);
  const double space = MeasureRun(Run(u" ", mainFont, {}), metrics, size).width;
  const RgbaColour fg = TLBuiltinCandidateForeground(themeName);
  // Faint text (the code, notes, indexes) stays readable on the panel and on the highlight;
  // over a clear panel the page behind decides, and the design's alpha stays.
  const RgbaColour fill = TLThemeColour(theme.background);
  const RgbaColour panel = OpaqueBackground(fill);
  const auto faint = [&](double alpha) {
    return fill.alpha < 0.5
               ? alpha
               : TLReadableAlpha(fg, alpha, {panel, TLOver(panel, TLThemeColour(theme.selection))});
  };
  const double halfAlpha = faint(0.5);  // the code line and the indexes
  const double noteAlpha = faint(0.7);

  // The code line.
  std::u16string codeText = codeOnly && !placeholder.empty() ? placeholder : code;
  if (!list && codeText.empty() && candidates.empty()) {
    codeText = placeholder;
  }
  const CandidateRun codeRun = Run(codeText, codeFont, codeOnly ? fg : WithAlpha(fg, halfAlpha));
  const RunMeasure codeMeasure = MeasureRun(codeRun, metrics, size);
  const double codeW = codeMeasure.width;
  double codeH = codeMeasure.height;
  double H = codeH;
  double X = codeW;

  // The rows: each candidate, and in a list the placeholder last.
  struct Row {
    CandidateRun line;
    CandidateRun note;
    RunMeasure lineSize;
    RunMeasure noteSize;
    bool candidate;
  };
  std::vector<Row> rows;
  const std::size_t count =
      codeOnly ? 0 : candidates.size() + (list && !placeholder.empty() ? 1 : 0);
  double maxLine = 0;
  double maxNote = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const bool candidate = i < candidates.size();
    const std::u16string& text = candidate ? candidates[i] : placeholder;
    const CandidateFont& rowFont = i == 0 ? mainFont : laterFont;
    const std::u16string title = candidate ? TLCandidateTitle(text, i, labels, showIndex) : text;
    Row row{Run(title, rowFont, fg),
            Run(i < notes.size() ? notes[i] : u"", noteFont, WithAlpha(fg, noteAlpha)),
            {},
            {},
            candidate};
    TLFadeCandidateIndex(row.line, TLCandidateDisplayText(text).size(), fg);
    row.line.fade = halfAlpha;
    row.lineSize = MeasureRun(row.line, metrics, size);
    row.noteSize = MeasureRun(row.note, metrics, size);
    maxLine = std::max(maxLine, row.lineSize.width);
    maxNote = std::max(maxNote, row.noteSize.width);
    const double rowH = std::max(row.lineSize.height, row.noteSize.height);
    H = list ? H + rowH : std::max(H, rowH);
    X += row.lineSize.width + row.noteSize.width + (i > 0 || !codeRun.empty() ? space : 0);
    rows.push_back(std::move(row));
  }

  // The view size, rounded up to device pixels.
  if (codeOnly) {
    H = codeH = std::ceil(size);
  }
  const double inset = theme.borderWidth + 4;
  const double pad = inset + outer;
  const double content = list ? std::max(codeW, maxLine + (maxNote > 0 ? maxNote + 4 : 0)) : X;
  const double W = std::max(std::min(maximumWidth, 2 * pad + content), 1.0);
  const double s = layoutBackingScale > 0 ? layoutBackingScale : 1;
  const double x0 = std::min(pad, W - 1);
  const double innerW = std::max(W - x0 - pad, 1.0);
  const double right = x0 + innerW;
  const double T = 2 * inset + gaps.top + gaps.bottom + H;
  const double viewW = std::max(std::ceil(W * s), 1.0) / s;
  const double viewH = std::max(std::ceil(T * s), 1.0) / s;
  lines_.clear();
  candidateRects_.clear();

  auto drop = [&](const CandidateRun& run) {
    return codeOnly ? H * 0.8 : metrics.baseline * run.font->size() / size;
  };

  // The code line, and where the candidates start.
  const double top = inset + gaps.top;
  double o = top;
  double x = x0;
  if (!codeRun.empty()) {
    const double codeOffset = list ? (above ? top : top + H - codeH) : top + (H - codeH) / 2;
    placeRun(codeRun, x0, codeOffset, innerW, drop(codeRun));
  }
  if (!list) {
    // The space after the code line only when there is one; the width above counts it so.
    x = x0 + codeW + (codeRun.empty() ? 0 : space);
  } else if (above) {
    o = top + codeH;
  }

  // Columns of the list, then every row.
  double noteGap = 0;
  double noteCol = 0;
  if (list && maxNote > 0) {
    noteGap = std::min(std::max(innerW - 2, 0.0), 4.0);
    noteCol = std::min(maxNote, maxNote * (innerW - noteGap) / std::max(maxNote + maxLine, 1.0));
  }
  const double lineCol = std::max(innerW - noteGap - noteCol, 1.0);
  for (const Row& row : rows) {
    const double lh = row.lineSize.height;
    const double nh = row.noteSize.height;
    const double rowH = std::max(lh, nh);
    const double h = list ? rowH : H;
    const double avail = std::max(right - x, 0.0);
    if (!list && avail == 0) {
      break;
    }
    const double fitted = std::min(avail, row.lineSize.width);
    const double lineW = list ? lineCol : fitted;
    const double noteW = std::min(list ? noteCol : avail - fitted, row.noteSize.width);
    placeRun(row.line, x, o + (h - lh) / 2, lineW, drop(row.line));
    placeRun(row.note, list ? right - noteW : x + fitted, o + (h - nh) / 2, noteW, drop(row.note));
    if (row.candidate) {
      candidateRects_.push_back({x, o, list ? innerW : lineW + noteW, h});
    }
    if (list) {
      o += rowH;
    } else {
      x += space + lineW + noteW;
    }
  }

  layoutHeight_ = viewH;
  selectionRect_ =
      selected != 0 && selected < candidateRects_.size() ? candidateRects_[selected] : PointRect{};
  size_ = {viewW, viewH};
  return size_;
}

void TLBuiltinCandidateThemeView::outline(cairo_t* cr, double width, double height) const {
  const CandidateTheme& theme = candidateTheme(themeName);
  PanelShape shape = ShapeFor(theme, width, height);
  // The cut includes the outline's outer half.
  const double half = shape.borderWidth / 2;
  shape.x -= half;
  shape.y -= half;
  shape.width += 2 * half;
  shape.height += 2 * half;
  for (double& radius : shape.radii) {
    radius = radius > 0 ? radius + half : 0;
  }
  AppendOutline(cr, shape);
}

void TLBuiltinCandidateThemeView::draw(cairo_t* cr, double width, double height,
                                       bool translucent) const {
  if (width <= 0 || height <= 0) {
    return;
  }
  const CandidateTheme& theme = candidateTheme(themeName);
  const PanelShape shape = ShapeFor(theme, width, height);
  const RgbaColour background = TLThemeColour(theme.background);
  const RgbaColour border = TLThemeColour(theme.border);

  if (translucent) {
    // A soft shadow one point down, as strong as the panel is opaque.
    const double a = std::max(background.alpha, border.alpha);
    cairo_save(cr);
    cairo_translate(cr, 0, 1);
    cairo_new_path(cr);
    AppendOutline(cr, shape);
    for (const double lineWidth : {6.0, 4.0, 2.0}) {
      cairo_set_source_rgba(cr, 0, 0, 0, a * 0.025);
      cairo_set_line_width(cr, lineWidth);
      cairo_stroke_preserve(cr);
    }
    cairo_set_source_rgba(cr, 0, 0, 0, a * 0.1);
    cairo_fill(cr);
    cairo_restore(cr);
  }

  cairo_new_path(cr);
  AppendOutline(cr, shape);
  SetColour(cr, translucent ? background : OpaqueBackground(background));
  cairo_fill_preserve(cr);
  SetColour(cr, translucent ? border : OpaqueBorder(border, TLThemeColour(theme.foreground)));
  cairo_set_line_width(cr, shape.borderWidth);
  cairo_stroke(cr);

  if (backgroundOnly) {
    return;
  }
  if (selectionRect_.width > 0 && selectionRect_.height > 0) {
    cairo_rectangle(cr, selectionRect_.x, selectionRect_.y, selectionRect_.width,
                    selectionRect_.height);
    SetColour(cr, TLThemeColour(theme.selection));
    cairo_fill(cr);
  }
  for (const PositionedLine& positioned : lines_) {
    positioned.line.draw(cr, positioned.x, positioned.baseline);
  }
}

std::vector<std::string> TLBuiltinCandidateThemeView::lineTexts() const {
  std::vector<std::string> texts;
  for (const PositionedLine& positioned : lines_) {
    texts.push_back(positioned.line.text() + (positioned.line.ellipsized() ? "…" : ""));
  }
  return texts;
}

}  // namespace tolvane::frontend
