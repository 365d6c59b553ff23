/*
 * Lays out, hit-tests and describes a candidate window drawn from a skin. A prepared skin is
 * installed first, then layoutRaw turns raw text and candidates into a size and a set of
 * rectangles, working through a Pass whose later steps read the values of the earlier ones. Clicks
 * and tooltips are answered from that stored geometry, so they stand for the last layout until the
 * next one. Sizes follow scale_, which relates the requested font size to the skin's design size,
 * and the final size is rounded up to device pixels.
 */
#include "frontend/skin_view/skin_view.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/table/text/regular_file.h"
#include "fonts/resolution/font_resolution.h"
#include "frontend/candidates/candidate_display_text.h"
#include "platform/dispatch.h"
#include "platform/text/utf8.h"
#include "skins/drawing/skin_drawing.h"

namespace tolvane::frontend {
namespace {

double Clamp(double value, double low, double high) {
  // `low` wins when the bounds cross: Clamp(5, 0, -1) gives 0.
  return std::max(low, std::min(value, high));
}

std::uint32_t ScaledAlpha(std::uint32_t argb, double factor) {
  // The fraction is cut off: 0xFF at 0.5 gives 127. The factor must stay between 0 and 1, or alpha
  // would run past its eight bits.
  const auto alpha = static_cast<std::uint32_t>((argb >> 24) * factor);
  return (alpha << 24) | (argb & 0x00FFFFFF);
}

bool Contains(const PointRect& rect, double x, double y) {
  // Right and bottom edges are outside, so touching rectangles do not both match, and an empty
  // one, as clearGeometry leaves it, matches nothing.
  return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

std::u16string Ascii(std::string_view text) {
  // Each byte becomes one UTF-16 unit, which is right for ASCII only; the callers pass printed
  // numbers.
  return std::u16string(text.begin(), text.end());
}

}  // namespace

TolvaneSkinView::TolvaneSkinView() = default;

// The view owns a cairo reference for each raster and frame surface and gives it back here, as
// installPreparedSkin does on a change of skin.
TolvaneSkinView::~TolvaneSkinView() {
  *alive_ = false;
  stopAnimation();
  for (Raster& raster : rasters_) {
    cairo_surface_destroy(raster.surface);
  }
  for (auto& [frame, surface] : frameSurfaces_) {
    cairo_surface_destroy(surface);
  }
  accessibleItems_.clear();
}

void TolvaneSkinView::setHost(SkinViewHost host) {
  host_ = std::move(host);
  // The parent is fetched once, at this moment, and through host_, as the argument has been moved
  // from.
  if (host_.accessibleParent) {
    setAccessibleParent(host_.accessibleParent());
  }
}

// Takes effect with the next layoutRaw; the present geometry stays as it is.
void TolvaneSkinView::setPlaceholder(const std::u16string& placeholder) {
  placeholder_ = TLCandidateDisplayText(placeholder);
}

// Entry i belongs to candidate i. The list may be shorter than the candidates; those past its end
// have no annotation.
void TolvaneSkinView::setCandidateAnnotations(const std::vector<std::u16string>& notes) {
  candidateAnnotations_ = TLCandidateDisplayNotes(notes);
}

bool TolvaneSkinView::installPreparedSkin(const skin::PreparedSkinPointer& skin) {
  platform::AssertMainThread("Skin views install on main");
  // A null skin or one without a definition is refused before anything is torn down, so the view
  // keeps the skin it had.
  if (!skin || !skin->definition) {
    return false;
  }
  stopAnimation();
  for (Raster& raster : rasters_) {
    cairo_surface_destroy(raster.surface);
  }
  rasters_.clear();
  rasterBytes_ = 0;
  for (auto& [frame, surface] : frameSurfaces_) {
    cairo_surface_destroy(surface);
  }
  frameSurfaces_.clear();
  prepared_ = skin;
  // layout_ came from the former skin's definition. While it is null caretPaddingAtScale gives
  // zeros, so layoutRaw has to follow before the geometry fits the new skin.
  layout_ = nullptr;
  started_ =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  return true;
}

bool TolvaneSkinView::loadSkinData(const skin::Bytes& data) {
  return installPreparedSkin(skin::PrepareSkinData(&data));
}

bool TolvaneSkinView::loadSkin(const std::filesystem::path& file) {
  // A file that cannot be read within the size limit leaves the present skin in place.
  const core::RegularFileRead read = core::TryReadRegularFile(file, kMaxSkinViewFileBytes);
  if (!read) {
    return false;
  }
  return loadSkinData(skin::Bytes(read.bytes.begin(), read.bytes.end()));
}

// Finds or makes the font for the present sequence at this exact size. The cache holds fonts by
// pointer so that their addresses stay put as it grows; fonts_, the Pass and the keys of
// faceMetrics_ rely on that.
const CandidateFont& TolvaneSkinView::font(double size) const {
  auto key = std::make_pair(fontSequence_, size);
  auto found = fontCache_.find(key);
  if (found == fontCache_.end()) {
    std::optional<std::vector<std::string>> sequence;
    if (!fontSequence_.empty()) {
      sequence = fontSequence_;
    }
    found = fontCache_
                .emplace(key, std::make_unique<CandidateFont>(
                                  fonts::TLFontForSequence(sequence, size), size))
                .first;
  }
  return *found->second;
}

const CandidateFont& TolvaneSkinView::systemFont() const {
  // The newline in this made-up name keeps the entry apart from a sequence of ordinary font names
  // at size 12.
  auto key = std::make_pair(std::vector<std::string>{"\n system"}, 12.0);
  auto found = fontCache_.find(key);
  if (found == fontCache_.end()) {
    found =
        fontCache_.emplace(key, std::make_unique<CandidateFont>(fonts::TLSystemFont(12), 12)).first;
  }
  return *found->second;
}

// Empty text takes no room at all, so a width of 0 tells the callers that a note is absent.
TolvaneSkinView::Extent TolvaneSkinView::extent(std::u16string_view text,
                                                const CandidateFont& font) const {
  if (text.empty()) {
    return {};
  }
  // While horizontalCandidateMetrics_ is set, texts are measured against the main font's metrics
  // and the requested size instead of their own font's.
  const bool horizontal = horizontalCandidateMetrics_.height > 0;
  auto metrics = faceMetrics_.find(&font);
  if (metrics == faceMetrics_.end()) {
    metrics = faceMetrics_.emplace(&font, TLMeasureCandidateFace(font)).first;
  }
  const RunMeasure measure = MeasureRun(kernedRun(text, font, {}),
                                        horizontal ? horizontalCandidateMetrics_ : metrics->second,
                                        horizontal ? requestedFontSize_ : font.size());
  const double unit = scale_ > 0 ? scale_ : 1;
  // The width is rounded up to whole skin pixels, one at least: with scale_ 0.8 a run 10 wide is
  // 12.5 skin pixels, becomes 13 and comes out as 10.4. The height is left unrounded.
  return {unit * std::max(std::ceil(measure.width / unit), 1.0), measure.height};
}

CandidateRun TolvaneSkinView::kernedRun(std::u16string_view text, const CandidateFont& font,
                                        RgbaColour colour) const {
  CandidateRun run = Run(text, font, colour);
  run.letterSpacing = characterSpacing_;
  return run;
}

std::u16string TolvaneSkinView::label(std::u16string_view text, std::size_t index) const {
  // nativeLabels_ overrides a label list that was set; null stands for no list.
  const std::vector<std::u16string>* labels =
      nativeLabels_ || !candidateLabels_ ? nullptr : &*candidateLabels_;
  return TLCandidateTitle(text, index, labels, !suppressLabels_);
}

// The values one layout works with, in the order it works them out.
struct TolvaneSkinView::Pass {
  bool vertical = false;
  bool showCode = false;
  bool hasCandidates = true;
  double limit = 0;  // the widest the view may be
  // Already multiplied by scale_, while minimumHeight is scaled only in fitToPixels.
  double minimumWidth = 0;
  double minimumHeight = 0;  // skin pixels
  const CandidateFont* mainFont = nullptr;
  double lineHeight = 0;
  Extent code;
  double codeTopMargin = 0;
  double codeBottomMargin = 0;
  double codeLeftMargin = 0;
  double codeRightMargin = 0;
  double candidateTop = 0;
  double candidateBottom = 0;
  double left = 0;
  double right = 0;
  double innerWidth = 1;
  bool codeBelow = false;  // a vertical list's code line goes under the candidates
  double codeTop = 0;
  double areaStart = 0;  // the top of the candidates' area
  double contentWidth = 0;
  double height = 0;
};

// Runs the whole layout and returns the view's size. The order matters: chooseLayout sets the
// layout_ that measure reads, measure sets the scale and fonts that margins and content need, and
// fitToPixels the final size that chooseAnnotationInks passes on. `revision` is kept and handed to
// the click handlers.
PointSize TolvaneSkinView::layoutRaw(const std::u16string& raw,
                                     const std::vector<std::u16string>& candidates,
                                     std::uint64_t revision, bool vertical, double fontSize) {
  raw_ = TLCandidateDisplayText(raw);
  texts_ = candidates;
  revision_ = revision;
  requestedFontSize_ = fontSize;
  clearGeometry();
  Pass pass;
  pass.vertical = vertical;
  // A set includesCodePane_ decides, even for empty raw text; otherwise the code line shows only
  // when there is some.
  pass.showCode = includesCodePane_ ? *includesCodePane_ : !raw_.empty();
  chooseLayout(pass);
  // Without a skin, or when it offers no layout for this case, the view shrinks to 1 by 1 with no
  // geometry.
  if (layout_ == nullptr) {
    layoutSize_ = {1, 1};
    updateAccessibleItems();
    stopAnimation();
    return layoutSize_;
  }
  measure(pass, fontSize);
  frameMargins(pass);
  placeContent(pass);
  fitToPixels(pass);
  chooseAnnotationInks();
  if (host_.setNeedsDisplay) {
    host_.setNeedsDisplay();
  }
  updateAccessibleItems();
  scheduleFrame();
  return layoutSize_;
}

// The skin's layout variant: with or without code line and candidates, in a row or a list.
void TolvaneSkinView::chooseLayout(Pass& pass) {
  const bool vertical = pass.vertical;
  // The candidate part is dropped only when there is code, no candidate, no placeholder and no
  // fixed choice for the code pane.
  if (!includesCodePane_ && texts_.empty() && placeholder_.empty() && pass.showCode) {
    pass.hasCandidates = false;
    variant_ = vertical ? 4 : 2;
  } else {
    // Code with candidates is 0 in a row and 1 in a list, candidates alone 3 and 5, code alone 2
    // and 4 above. The number also indexes `placement` in caretPaddingAtScale, so the two must
    // keep the same numbering.
    variant_ = pass.showCode ? (vertical ? 1 : 0) : (vertical ? 5 : 3);
  }
  layout_ = prepared_ ? prepared_->definition->choose(vertical, pass.showCode, pass.hasCandidates)
                      : nullptr;
}

// The scale of the skin's artwork, the width limits, the fonts and the code line's extent.
void TolvaneSkinView::measure(Pass& pass, double fontSize) {
  const skin::Definition& skin = *prepared_->definition;
  // A request of 20 with a skin designed at 16 gives 20 / 16 * 0.8 = 1.
  scale_ = fontSize / skin.fontSize * 0.8;
  characterSpacing_ = std::max(scale_ * skin.characterSpacing, 0.0);
  // A maximum of zero or less means no limit; infinity then works in the later min and Clamp calls
  // without a special case.
  pass.limit =
      maximumWidth_ > 0 ? std::max(maximumWidth_, 1.0) : std::numeric_limits<double>::infinity();
  const PointSize minimum = minimumSize();
  pass.minimumWidth = minimum.width;
  pass.minimumHeight = minimum.height;
  constrainedArtwork_ = pass.limit < pass.minimumWidth;
  // Cleared before the first extent() call and set again only for a row of candidates without a
  // code line; a value left from the last layout would steer this one's measuring.
  horizontalCandidateMetrics_ = {};
  pass.mainFont = &font(fontSize);
  if (variant_ == 3 && !codeOnly_) {
    horizontalCandidateMetrics_ = TLMeasureCandidateFace(*pass.mainFont);
  }
  noteFont_ = &font(fontSize * 0.5);
  codeFont_ = &font(fontSize * 0.65);
  // A fixed sample gives a line height that does not depend on the text being shown.
  pass.lineHeight = extent(u"中Mg", *pass.mainFont).height;
  pass.code = extent(raw_, *codeFont_);
}

// The skin's margins at the scale, kept inside the width limit, and where the candidates start.
void TolvaneSkinView::frameMargins(Pass& pass) const {
  const skin::Layout& layout = *layout_;
  const auto margin = [&](const skin::Margins& m, int i) { return m[i] * scale_; };
  pass.codeTopMargin = margin(layout.codeMargins, 0);
  pass.codeBottomMargin = margin(layout.codeMargins, 1);
  pass.codeLeftMargin = margin(layout.codeMargins, 2);
  pass.codeRightMargin = margin(layout.codeMargins, 3);
  pass.candidateTop = margin(layout.candidateMargins, 0);
  pass.candidateBottom = margin(layout.candidateMargins, 1);
  // Left is cut first, then right from what remains, so that at least one unit stays for the
  // content: with limit 100 and a left margin of 120, left becomes 99, right 0 and innerWidth 1.
  pass.left = Clamp(margin(layout.candidateMargins, 2), 0, pass.limit - 1);
  const double room = pass.limit - pass.left;
  pass.right = Clamp(margin(layout.candidateMargins, 3), 0, room - 1);
  pass.innerWidth = std::max(room - pass.right, 1.0);
  pass.codeTop = pass.codeTopMargin;
  pass.codeBelow = pass.vertical && pass.hasCandidates && pass.showCode && !raw_.empty() &&
                   (!texts_.empty() || !placeholder_.empty());
  if (pass.showCode) {
    pass.minimumWidth =
        std::max(pass.minimumWidth, pass.code.width + pass.codeLeftMargin + pass.codeRightMargin);
    // An empty code line still takes a height, 0.65 of the main line, the same ratio that
    // codeFont_ has to the main font.
    pass.areaStart = pass.codeBelow
                         ? pass.codeTopMargin
                         : pass.codeTopMargin +
                               (raw_.empty() ? pass.lineHeight * 0.65 : pass.code.height) +
                               pass.codeBottomMargin;
  }
}

// The placeholder or the candidates, a code line under a list, and the page controls: the
// content's width and height.
void TolvaneSkinView::placeContent(Pass& pass) {
  const skin::Definition& skin = *prepared_->definition;
  placeholderFont_ = pass.vertical || codeOnly_ ? pass.mainFont : codeFont_;
  placeholderInk_ = pass.vertical ? skin.firstCandidateColor
                                  : (codeOnly_ ? skin.codeColor : ScaledAlpha(skin.codeColor, 0.5));
  const Extent placeholder = extent(placeholder_, *placeholderFont_);
  // A placeholder widens the content even while candidates are shown in its stead.
  pass.contentWidth = placeholder_.empty()
                          ? pass.minimumWidth
                          : std::max(pass.minimumWidth, pass.left + pass.right + placeholder.width);
  double y = pass.areaStart + (pass.codeBelow ? 0 : pass.candidateTop);
  const double placeholderTop = y;
  double tallest = 0;
  // Called without candidates too, for the row width. A list returns `y` as the bottom of its last
  // cell; a row leaves `y` alone and reports its height in `tallest`.
  const double rowWidth =
      placeCandidates(pass.vertical, pass.hasCandidates, pass.left, pass.innerWidth,
                      pass.contentWidth - pass.left - pass.right, y, tallest);
  // With neither candidates nor a placeholder the area keeps one line of the main font.
  double bottom = placeholderTop + pass.lineHeight;
  if (pass.hasCandidates && !texts_.empty()) {
    bottom = pass.vertical ? y : y + tallest;
    pass.contentWidth = std::max(pass.contentWidth, pass.left + rowWidth + pass.right);
  } else if (!placeholder_.empty()) {
    const double w = std::min(pass.innerWidth, placeholder.width);
    placeholderRect_ = {pass.left + (pass.vertical ? (rowWidth - w) / 2 : 0), placeholderTop, w,
                        placeholder.height};
    bottom = placeholderTop + placeholder.height;
  }
  pass.height = pass.hasCandidates ? bottom + pass.candidateBottom : pass.areaStart;
  if (pass.codeBelow) {
    // `height` already ends in the candidates' bottom margin, so that is taken off first and added
    // again below the code. With height 66, candidateBottom 6, codeBottomMargin 3 and candidateTop
    // 5 the code starts at 68; being 13 high, it brings the height to 87.
    pass.codeTop = pass.height - pass.candidateBottom + pass.codeBottomMargin + pass.candidateTop;
    pass.height = pass.codeTop + pass.code.height + pass.candidateBottom;
  }
  // The controls go last, since they start from the finished height, below a code line as well.
  if (pageIndex_ > 0 || hasNextPage_) {
    placePageControls(pass.left, pass.innerWidth, pass.right, pass.height, pass.contentWidth);
  }
}

// The size on the device pixel grid, and the code line inside it.
void TolvaneSkinView::fitToPixels(const Pass& pass) {
  const double s = layoutBackingScale_ > 0 ? layoutBackingScale_ : 1;
  // A width of 100.3 at backing scale 2 is 200.6 pixels, becomes 201 and so 100.5. The limit is
  // applied before the rounding.
  const double width = std::max(std::ceil(std::min(pass.limit, pass.contentWidth) * s), 1.0) / s;
  const double height =
      std::max(std::ceil(std::max(pass.height, scale_ * pass.minimumHeight) * s), 1.0) / s;
  layoutSize_ = {width, height};
  if (!raw_.empty() && pass.showCode) {
    const double x0 = Clamp(pass.codeLeftMargin, 0, std::max(width - 1, 0.0));
    // Code wider than this room is cut to it; narrower code is centred in a list and starts at the
    // margin in a row.
    const double codeRoom = std::max(width - x0 - std::max(pass.codeRightMargin, 0.0), 1.0);
    const double w = std::min(codeRoom, pass.code.width);
    rawRect_ = {x0 + (pass.vertical ? (codeRoom - w) / 2 : 0), pass.codeTop, w, pass.code.height};
  }
}

void TolvaneSkinView::clearGeometry() {
  // Each layout gets a new number, which tells its geometry from that of earlier ones.
  ++accessibilityGeneration_;
  rects_.clear();
  bodyRects_.clear();
  noteRects_.clear();
  fonts_.clear();
  noteInks_.clear();
  placeholderRect_ = pageLabelRect_ = nextRect_ = previousRect_ = rawRect_ = {};
}

PointSize TolvaneSkinView::minimumSize() const {
  const skin::Layout& layout = *layout_;
  const skin::DecodedImage* base = nullptr;
  if (auto found = prepared_->images.find(layout.background);
      found != prepared_->images.end() && !found->second.empty()) {
    base = &found->second.front();
  }
  // The layout's own minimum comes first, then the size of the background's first frame, then 0.
  // The result is at least head, tail and one pixel between them: head 10 and tail 12 ask for 23.
  const double baseWidth = layout.minimumWidth != 0 ? layout.minimumWidth : base ? base->width : 0;
  const double baseHeight = layout.minimumHeight != 0 ? layout.minimumHeight
                            : base                    ? base->height
                                                      : 0;
  return {
      scale_ * std::max<double>(baseWidth, layout.horizontal.head + layout.horizontal.tail + 1.0),
      std::max<double>(baseHeight, layout.vertical.head + layout.vertical.tail + 1.0)};
}

void TolvaneSkinView::chooseAnnotationInks() {
  const skin::Definition& skin = *prepared_->definition;
  static const std::vector<skin::DecodedImage> kNoFrames;
  auto frames = prepared_->images.find(layout_->background);
  const std::vector<skin::DecodedImage>& background =
      frames == prepared_->images.end() ? kNoFrames : frames->second;
  // Notes with an empty rectangle get an ink too, so noteInks_ and noteRects_ stay in step by
  // index.
  for (const PointRect& rect : noteRects_) {
    noteInks_.push_back(skin::TLAnnotationInk(
        background, *layout_, {layoutSize_.width, layoutSize_.height},
        {rect.x, rect.y, rect.width, rect.height}, scale_, ScaledAlpha(skin.hintColor, 0.7),
        ScaledAlpha(skin.candidateColor, 0.7)));
  }
}

// The title and annotation extents of every candidate, and their widest and total widths.
struct TolvaneSkinView::CandidateMeasures {
  std::vector<Extent> titles;
  std::vector<Extent> notes;
  double widestTitle = 0;
  double widestNote = 0;
  double total = 0;  // the width of one row of all of them
};

TolvaneSkinView::CandidateMeasures TolvaneSkinView::measureCandidates(bool vertical,
                                                                      double& tallest) {
  const skin::Definition& skin = *prepared_->definition;
  const double noteGap = vertical ? 0 : scale_ * skin.annotationSpacing;
  const double spacing = scale_ * skin.candidateSpacing;
  CandidateMeasures m;
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    // The first candidate has the full size and the others 0.7 of it: 20 gives 14. fonts_ gets an
    // entry for each candidate, even one that placeCells later leaves out.
    const CandidateFont& f = i == 0 ? font(requestedFontSize_) : font(requestedFontSize_ * 0.7);
    fonts_.push_back(&f);
    const Extent title = extent(label(texts_[i], i), f);
    const Extent note =
        i < candidateAnnotations_.size() ? extent(candidateAnnotations_[i], *noteFont_) : Extent{};
    m.widestTitle = std::max(m.widestTitle, title.width);
    m.widestNote = std::max(m.widestNote, note.width);
    tallest = std::max({tallest, title.height, note.height});
    // Titles of 40 and 30, a note of 10 on the first, a note gap of 4 and a spacing of 8 make 54 +
    // 38 = 92.
    m.total += title.width + note.width + (note.width != 0 ? noteGap : 0) + (i > 0 ? spacing : 0);
    m.titles.push_back(title);
    m.notes.push_back(note);
  }
  return m;
}

double TolvaneSkinView::placeCandidates(bool vertical, bool place, double left, double innerWidth,
                                        double contentRow, double& y, double& tallest) {
  const CandidateMeasures m = measureCandidates(vertical, tallest);
  const double natural =
      vertical ? m.widestTitle + (m.widestNote != 0 ? m.widestNote + 4 : 0) : m.total;
  // At least the width the content already has, at most the inner width: content 120 and
  // candidates 150 within 200 give 150.
  const double rowWidth = std::min(innerWidth, std::max(contentRow, natural));
  if (place) {
    placeCells(m, vertical, left, innerWidth, rowWidth, tallest, y);
  }
  return rowWidth;
}

// Each candidate's cell, and its title and annotation inside it: a list's cells are the row's
// width, a row's are their own until the right edge, where the rest is neither drawn nor
// clickable.
void TolvaneSkinView::placeCells(const CandidateMeasures& m, bool vertical, double left,
                                 double innerWidth, double rowWidth, double tallest, double& y) {
  const skin::Definition& skin = *prepared_->definition;
  const double noteGap = vertical ? 0 : scale_ * skin.annotationSpacing;
  const double spacing = scale_ * skin.candidateSpacing;
  const double lineSpacing = scale_ * skin.lineSpacing;
  const bool anyNote = m.widestNote != 0;
  double x = left;
  const double rightEdge = left + innerWidth;
  for (std::size_t i = 0; i < m.titles.size(); ++i) {
    // A full row stops here, so rects_ may be shorter than texts_; an index still means the same
    // candidate in both.
    if (!vertical && x >= rightEdge) {
      break;
    }
    const Extent& t = m.titles[i];
    const Extent& n = m.notes[i];
    // J is the cell's width and K its height. A row's last cell is cut at the right edge, and the
    // cells of a row share the tallest height.
    const double J =
        vertical ? rowWidth
                 : std::min(rightEdge - x, t.width + n.width + (n.width != 0 ? noteGap : 0));
    const double K = vertical ? std::max(t.height, n.height) : tallest;
    double gap = vertical ? (anyNote ? 4 : 0) : (n.width != 0 ? noteGap : 0);
    // In a narrow cell the gap gives way first, down to nothing, to keep two units for title and
    // note.
    gap = std::min(gap, std::max(J - 2, 0.0));
    // Q is the note's share when title and note must shrink in proportion. A list takes it from
    // the widest of each, so its cells divide alike: widest title 90, widest note 30, gap 4 and J
    // 100 give 30 * 96 / 120 = 24, which leaves L at most 72.
    const double Q =
        vertical
            ? (anyNote ? std::min(m.widestNote, m.widestNote * (J - gap) /
                                                    std::max(m.widestNote + m.widestTitle, 1.0))
                       : 0)
            : std::min(n.width, n.width * (J - gap) / std::max(t.width + n.width, 1.0));
    const double L = std::min(t.width, std::max(J - gap - Q, 1.0));
    // Titles are centred in a list without notes and start at the cell's left edge otherwise.
    bodyRects_.push_back(
        {vertical && !anyNote ? left + (J - L) / 2 : x, y + (K - t.height) / 2, L, t.height});
    const double M = std::min(Q, n.width);
    // A list's notes end at the cell's right edge; a row's follow their title.
    noteRects_.push_back(
        {vertical ? left + J - M : x + L + gap, y + (K - n.height) / 2, M, n.height});
    rects_.push_back({x, y, J, K});
    if (vertical) {
      // The last cell adds no spacing, because placeContent takes `y` as the list's bottom.
      y += K + (i + 1 < m.titles.size() ? lineSpacing : 0);
    } else {
      x += J + spacing;
    }
  }
}

void TolvaneSkinView::placePageControls(double left, double innerWidth, double right,
                                        double& height, double& contentWidth) {
  const std::u16string text = Ascii(std::to_string(pageIndex_ + 1));
  const RunMeasure measure = MeasureRun(Run(text, systemFont(), {}), {1, 1}, 1);
  const double labelWidth = std::min(innerWidth, std::max(std::ceil(measure.width), 1.0));
  const double candidateBottom = layout_->candidateMargins[1] * scale_;
  // The controls start where the bottom margin was, and the growth of `height` puts that margin
  // back beneath them: 4 + 22 makes 26 for one line, 4 + 24 + 18 makes 46 for two.
  const double top = height - candidateBottom + 4;
  // One line needs two buttons of 48, two gaps of 10 and the label, so 116 plus the label's width.
  if (innerWidth >= labelWidth + 116) {
    previousRect_ = {left, top, 48, 22};
    pageLabelRect_ = {left + 58, top, labelWidth, 22};
    nextRect_ = {left + 48 + labelWidth + 20, top, 48, 22};
    height += 26;
  } else {
    // With innerWidth 100 and too wide a label the gap is 8 and each button 46; the label goes
    // underneath, across the full 100.
    const double gap = std::min(innerWidth / 5, 8.0);
    const double button = std::min((innerWidth - gap) / 2, 48.0);
    previousRect_ = {left, top, button, 22};
    nextRect_ = {left + button + gap, top, button, 22};
    pageLabelRect_ = {left, top + 24, 2 * button + gap, 18};
    height += 46;
  }
  contentWidth = std::max(contentWidth, nextRect_.x + nextRect_.width + right);
}

PointRect TolvaneSkinView::candidateRectAtIndex(std::size_t index) const {
  // A candidate left out of a full row gets an empty rectangle, like an index past the end.
  return index < rects_.size() ? rects_[index] : PointRect{};
}

CandidateSkinView::CaretPadding TolvaneSkinView::caretPaddingAtScale(double scale) const {
  CaretPadding padding;
  // Written as a negation so that NaN is refused along with zero and negative scales.
  if (layout_ == nullptr || !prepared_ || !(scale > 0)) {
    return padding;
  }
  // The offsets are worked out for a dpi of 96 at scale 1 and divided back by the scale
  // afterwards: scale 1.25 asks for 120 dpi.
  const auto dpi = static_cast<std::uint32_t>(std::lround(scale * 96));
  const tsf::ScaledSkinOffsets scaled =
      prepared_->placement[variant_].scaled(requestedFontSize_, dpi);
  padding.below = {scaled.below.x / scale, scaled.below.y / scale};
  padding.above = {scaled.above.x / scale, scaled.above.y / scale};
  padding.top = scaled.topPadding / scale;
  padding.bottom = scaled.bottomPadding / scale;
  return padding;
}

PointLocation TolvaneSkinView::caretOffsetAbove(bool above) const {
  const CaretPadding padding = caretPaddingAtScale(1);
  return above ? padding.above : padding.below;
}

// Tells whether the click was used. Each handler call is followed at once by the return, so a
// handler can lay the view out again without upsetting the loop over rects_.
bool TolvaneSkinView::pressed(double x, double y) {
  if (backgroundOnly_) {
    return false;
  }
  // Page controls are tested before the candidates, and each counts only while there is a page in
  // its direction.
  if (pageHandler_) {
    if (pageIndex_ > 0 && Contains(previousRect_, x, y)) {
      pageHandler_(true, revision_);
      return true;
    }
    if (hasNextPage_ && Contains(nextRect_, x, y)) {
      pageHandler_(false, revision_);
      return true;
    }
  }
  for (std::size_t i = 0; i < rects_.size(); ++i) {
    if (Contains(rects_[i], x, y)) {
      // A hit on a candidate uses up the click even when no handler is set.
      if (selectionHandler_) {
        selectionHandler_(i, revision_);
      }
      return true;
    }
  }
  return false;
}

// 0 stands for the raw text and i + 1 for candidate i. The text is given in full, also where its
// cell is cut.
std::u16string TolvaneSkinView::toolTip(std::size_t userData) const {
  if (userData == 0) {
    return raw_;
  }
  const std::size_t i = userData - 1;
  if (i >= texts_.size()) {
    return {};
  }
  if (i < candidateAnnotations_.size() && !candidateAnnotations_[i].empty()) {
    return texts_[i] + u"\n" + candidateAnnotations_[i];
  }
  return texts_[i];
}

std::u16string TolvaneSkinView::toolTipAt(double x, double y) const {
  for (std::size_t i = 0; i < rects_.size(); ++i) {
    if (Contains(rects_[i], x, y)) {
      return toolTip(i + 1);
    }
  }
  return !raw_.empty() && Contains(rawRect_, x, y) ? raw_ : std::u16string();
}

std::u16string TolvaneSkinView::skinDetails() const {
  if (!prepared_) {
    return u"尚未载入皮肤。";
  }
  const skin::Definition& skin = *prepared_->definition;
  std::size_t animated = 0;
  std::size_t frames = 0;
  for (const auto& [path, images] : prepared_->images) {
    // An image counts as animated when it has more than one decoded frame.
    animated += images.size() > 1 ? 1 : 0;
    frames += images.size();
  }
  char design[64];
  // %g prints a whole size without decimals, as 16, and the result is plain ASCII, as Ascii()
  // needs.
  std::snprintf(design, sizeof design, "%g", static_cast<double>(skin.fontSize));
  std::u16string text = u"名称：" + skin.name;
  text += u"\n作者：" + (skin.author.empty() ? u"未注明" : skin.author);
  text += u"\n皮肤字体：" + (skin.chineseFont.empty() ? u"未指定" : skin.chineseFont);
  text += u"\n设计字号：" + Ascii(design) + u"（实际显示使用当前字号和字体序列）";
  text += u"\n布局变体：" + Ascii(std::to_string(skin.layouts.size())) + u"；已载入图片：" +
          Ascii(std::to_string(prepared_->images.size()));
  text += u"\n动画图片：" + Ascii(std::to_string(animated)) + u"；已解码总帧数：" +
          Ascii(std::to_string(frames));
  text += u"\n\n兼容提示：";
  std::vector<std::u16string> notes;
  for (const std::u16string& warning : skin.warnings) {
    // A repeated warning is listed once, at the place where it first came.
    if (std::find(notes.begin(), notes.end(), warning) == notes.end()) {
      notes.push_back(warning);
    }
  }
  const bool decorated =
      std::any_of(skin.layouts.begin(), skin.layouts.end(),
                  [](const auto& entry) { return !entry.second.decorations.empty(); });
  if (decorated) {
    notes.push_back(
        u"包含独立装饰定义；当前版本未绘制独立装饰，其位置与动画不会显示。背景及背景动画仍可显示"
        u"。");
  }
  if (notes.empty()) {
    notes.push_back(u"解析时未发现兼容提示（不等于所有布局已通过实机验收）。");
  }
  for (const std::u16string& note : notes) {
    text += u"\n" + note;
  }
  return text;
}

// `host` is called for each new view, so each gets callbacks of its own. With an empty `host` the
// view has none, and callers must test a callback before use, as layoutRaw does.
CandidateSkinViewFactory TolvaneSkinViewFactory(std::function<SkinViewHost()> host) {
  return [host = std::move(host)]() -> std::unique_ptr<CandidateSkinView> {
    auto view = std::make_unique<TolvaneSkinView>();
    if (host) {
      view->setHost(host());
    }
    return view;
  };
}

}  // namespace tolvane::frontend
