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

// What one layout works with, in the order it is worked out: fonts and colours, the measured
// code line and rows, and the frame they are placed in.
struct TLBuiltinCandidateThemeView::Layout {
  struct Row {
    CandidateRun line;
    CandidateRun note;
    RunMeasure lineSize;
    RunMeasure noteSize;
    bool candidate = false;
  };
  bool list = false;
  bool codeLineOnly = false;
  double size = 0;
  const CandidateFont* mainFont = nullptr;
  const CandidateFont* laterFont = nullptr;
  const CandidateFont* noteFont = nullptr;
  const CandidateFont* codeFont = nullptr;
  TLCandidateLineMetrics metrics;
  double space = 0;
  RgbaColour fg;
  double halfAlpha = 0.5;  // the code line and the indexes
  double noteAlpha = 0.7;

  CandidateRun codeRun;
  double codeW = 0;
  double codeH = 0;
  double H = 0;  // the height of the text: the code line and the rows
  double X = 0;  // the width of one row of everything
  std::vector<Row> rows;
  double maxLine = 0;
  double maxNote = 0;

  double inset = 0;
  double x0 = 0;
  double innerW = 0;
  double top = 0;
  PointSize view;

  double right() const { return x0 + innerW; }
  // From a run's top down to its baseline.
  double drop(const CandidateRun& run) const {
    return codeLineOnly ? H * 0.8 : metrics.baseline * run.font->size() / size;
  }
};

PointSize TLBuiltinCandidateThemeView::layoutCode(
    const std::u16string& code, const std::u16string& placeholder,
    const std::vector<std::u16string>& candidates, const std::vector<std::u16string>& notes,
    const std::vector<std::u16string>* labels, bool showIndex,
    const std::vector<std::string>& fonts, double size, double maximumWidth, std::size_t selected) {
  Layout layout = styleLayout(fonts, size);
  std::u16string codeText = codeOnly && !placeholder.empty() ? placeholder : code;
  if (!layout.list && codeText.empty() && candidates.empty()) {
    codeText = placeholder;
  }
  measureCode(layout, codeText);
  const std::size_t count =
      codeOnly ? 0 : candidates.size() + (layout.list && !placeholder.empty() ? 1 : 0);
  for (std::size_t i = 0; i < count; ++i) {
    const bool candidate = i < candidates.size();
    measureRow(layout, candidate ? candidates[i] : placeholder, i < notes.size() ? notes[i] : u"",
               candidate ? std::optional<std::size_t>(i) : std::nullopt, labels, showIndex);
  }
  frameLayout(layout, maximumWidth);
  lines_.clear();
  candidateRects_.clear();
  placeCode(layout);
  placeRows(layout);
  layoutHeight_ = layout.view.height;
  selectionRect_ =
      selected != 0 && selected < candidateRects_.size() ? candidateRects_[selected] : PointRect{};
  size_ = layout.view;
  return size_;
}

// Fonts and colours. Sizes change with the wheel, so the cache keeps only recent ones; it is
// trimmed before the layout takes its fonts, never while it holds them.
TLBuiltinCandidateThemeView::Layout TLBuiltinCandidateThemeView::styleLayout(
    const std::vector<std::string>& fonts, double size) {
  Layout layout;
  layout.list = vertical && !codeOnly;
  layout.codeLineOnly = codeOnly;
  layout.size = size;
  if (fonts_.size() >= kFontCacheLimit) {
    fonts_.clear();
  }
  layout.mainFont = &font(fonts, size);
  layout.laterFont = &font(fonts, size * 0.7);
  layout.noteFont = &font(fonts, size * 0.5);
  layout.codeFont = &font(fonts, codeOnly ? size : size * 0.65);
  layout.metrics = TLMeasureCandidateFace(*layout.mainFont);
  layout.space = MeasureRun(Run(u" ", *layout.mainFont, {}), layout.metrics, size).width;
  layout.fg = TLBuiltinCandidateForeground(themeName);
  // Faint text (the code, notes, indexes) stays readable on the panel and on the highlight;
  // over a clear panel the page behind decides, and the design's alpha stays.
  const CandidateTheme& theme = candidateTheme(themeName);
  const RgbaColour fill = TLThemeColour(theme.background);
  if (fill.alpha >= 0.5) {
    const RgbaColour panel = OpaqueBackground(fill);
    const RgbaColour selection = TLOver(panel, TLThemeColour(theme.selection));
    layout.halfAlpha = TLReadableAlpha(layout.fg, 0.5, {panel, selection});
    layout.noteAlpha = TLReadableAlpha(layout.fg, 0.7, {panel, selection});
  }
  return layout;
}

void TLBuiltinCandidateThemeView::measureCode(Layout& layout, const std::u16string& text) const {
  layout.codeRun =
      Run(text, *layout.codeFont, codeOnly ? layout.fg : WithAlpha(layout.fg, layout.halfAlpha));
  const RunMeasure measure = MeasureRun(layout.codeRun, layout.metrics, layout.size);
  layout.codeW = measure.width;
  layout.codeH = measure.height;
  layout.H = layout.codeH;
  layout.X = layout.codeW;
}

// A candidate (with its index on the page) or, in a list, the placeholder after them.
void TLBuiltinCandidateThemeView::measureRow(Layout& layout, const std::u16string& text,
                                             const std::u16string& note,
                                             std::optional<std::size_t> index,
                                             const std::vector<std::u16string>* labels,
                                             bool showIndex) const {
  const std::size_t i = layout.rows.size();
  const CandidateFont& rowFont = i == 0 ? *layout.mainFont : *layout.laterFont;
  const std::u16string title = index ? TLCandidateTitle(text, *index, labels, showIndex) : text;
  Layout::Row row{Run(title, rowFont, layout.fg),
                  Run(note, *layout.noteFont, WithAlpha(layout.fg, layout.noteAlpha)),
                  {},
                  {},
                  index.has_value()};
  TLFadeCandidateIndex(row.line, TLCandidateDisplayText(text).size(), layout.fg);
  row.line.fade = layout.halfAlpha;
  row.lineSize = MeasureRun(row.line, layout.metrics, layout.size);
  row.noteSize = MeasureRun(row.note, layout.metrics, layout.size);
  layout.maxLine = std::max(layout.maxLine, row.lineSize.width);
  layout.maxNote = std::max(layout.maxNote, row.noteSize.width);
  const double rowH = std::max(row.lineSize.height, row.noteSize.height);
  layout.H = layout.list ? layout.H + rowH : std::max(layout.H, rowH);
  layout.X += row.lineSize.width + row.noteSize.width +
              (i > 0 || !layout.codeRun.empty() ? layout.space : 0);
  layout.rows.push_back(std::move(row));
}

// The margins, the text's frame and the view size, rounded up to device pixels.
void TLBuiltinCandidateThemeView::frameLayout(Layout& layout, double maximumWidth) const {
  if (codeOnly) {
    layout.H = layout.codeH = std::ceil(layout.size);
  }
  const CandidateTheme& theme = candidateTheme(themeName);
  const double outer = codeOnly ? std::nearbyint(layout.size * 0.4) : 6;
  const Gaps gaps = GapsFor(codeOnly, layout.list, above);
  layout.inset = theme.borderWidth + 4;
  const double pad = layout.inset + outer;
  const double notes = layout.maxNote > 0 ? layout.maxNote + 4 : 0;
  const double content = layout.list ? std::max(layout.codeW, layout.maxLine + notes) : layout.X;
  const double W = std::max(std::min(maximumWidth, 2 * pad + content), 1.0);
  const double s = layoutBackingScale > 0 ? layoutBackingScale : 1;
  layout.x0 = std::min(pad, W - 1);
  layout.innerW = std::max(W - layout.x0 - pad, 1.0);
  layout.top = layout.inset + gaps.top;
  const double T = 2 * layout.inset + gaps.top + gaps.bottom + layout.H;
  layout.view = {std::max(std::ceil(W * s), 1.0) / s, std::max(std::ceil(T * s), 1.0) / s};
}

// The code line: above a list read from the bottom, below one read from the top, else centred
// on the row.
void TLBuiltinCandidateThemeView::placeCode(const Layout& layout) {
  if (layout.codeRun.empty()) {
    return;
  }
  const double top = layout.top;
  const double offset = layout.list ? (above ? top : top + layout.H - layout.codeH)
                                    : top + (layout.H - layout.codeH) / 2;
  placeRun(layout.codeRun, layout.x0, offset, layout.innerW, layout.drop(layout.codeRun));
}

// Every row, and the rectangle of every candidate: a list in a line column and a note column,
// a row one after the other until the width runs out.
void TLBuiltinCandidateThemeView::placeRows(const Layout& layout) {
  const bool list = layout.list;
  double o = list && above ? layout.top + layout.codeH : layout.top;
  // The space after the code line only when there is one; the width counts it so.
  double x =
      list ? layout.x0 : layout.x0 + layout.codeW + (layout.codeRun.empty() ? 0 : layout.space);
  double noteGap = 0;
  double noteCol = 0;
  if (list && layout.maxNote > 0) {
    noteGap = std::min(std::max(layout.innerW - 2, 0.0), 4.0);
    noteCol = std::min(layout.maxNote, layout.maxNote * (layout.innerW - noteGap) /
                                           std::max(layout.maxNote + layout.maxLine, 1.0));
  }
  const double lineCol = std::max(layout.innerW - noteGap - noteCol, 1.0);
  const double right = layout.right();
  for (const Layout::Row& row : layout.rows) {
    const double lh = row.lineSize.height;
    const double nh = row.noteSize.height;
    const double h = list ? std::max(lh, nh) : layout.H;
    const double avail = std::max(right - x, 0.0);
    if (!list && avail == 0) {
      break;
    }
    const double fitted = std::min(avail, row.lineSize.width);
    const double lineW = list ? lineCol : fitted;
    const double noteW = std::min(list ? noteCol : avail - fitted, row.noteSize.width);
    placeRun(row.line, x, o + (h - lh) / 2, lineW, layout.drop(row.line));
    placeRun(row.note, list ? right - noteW : x + fitted, o + (h - nh) / 2, noteW,
             layout.drop(row.note));
    if (row.candidate) {
      candidateRects_.push_back({x, o, list ? layout.innerW : lineW + noteW, h});
    }
    if (list) {
      o += h;
    } else {
      x += layout.space + lineW + noteW;
    }
  }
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
