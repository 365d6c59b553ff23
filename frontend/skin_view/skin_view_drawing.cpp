// Painting the last layout of a skin view, the raster cache of downscaled backgrounds and the
// animation schedule.

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "frontend/candidates/candidate_display_text.h"
#include "frontend/panel/candidate_theme.h"
#include "frontend/skin_view/skin_view.h"
#include "platform/text/utf8.h"
#include "skins/drawing/skin_drawing.h"
#include "skins/frames/png_animation.h"

namespace tolvane::frontend {
namespace {

// On the scale of Luma, which runs from 0 to 255000; the grey 0xA0A0A0 gives 160 × 1000 = 160000
// and is just light.
constexpr std::uint32_t kLightLuma = 160000;
// Lower bound for the timer in scheduleFrame, so that very short frame delays cannot keep the main
// loop busy.
constexpr std::chrono::milliseconds kShortestFrame{10};

// Integer weights that add up to 1000; the alpha byte is ignored.
std::uint32_t Luma(std::uint32_t argb) {
  return 299 * ((argb >> 16) & 0xFF) + 587 * ((argb >> 8) & 0xFF) + 114 * (argb & 0xFF);
}

// The factor multiplies the colour's own alpha, so a colour that is already translucent becomes
// fainter still.
RgbaColour Colour(std::uint32_t argb, double alphaFactor = 1) {
  RgbaColour colour = TLThemeColour(argb);
  colour.alpha *= alphaFactor;
  return colour;
}

void SetSource(cairo_t* cr, const RgbaColour& colour) {
  cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
}

bool Empty(const PointRect& rect) {
  return !(rect.width > 0 && rect.height > 0);
}

// One line of text on the baseline the metrics give, truncated to the rectangle's width.
void DrawHorizontalCandidate(cairo_t* cr, const CandidateRun& run, const PointRect& rect,
                             const TLCandidateLineMetrics& metrics) {
  if (run.empty() || Empty(rect)) {
    return;
  }
  if (std::optional<CandidateLine> line = TLCreateVisibleCandidateLine(run, rect.width)) {
    // The baseline is placed in proportion to the rectangle's height: with a baseline of 15 in a
    // metrics height of 20, a rectangle 30 high gets it 22.5 below its top. The metrics height
    // must not be zero; drawTexts comes here only when it is positive.
    line->draw(cr, rect.x, rect.y + rect.height * metrics.baseline / metrics.height);
  }
}

// One line of text from the rectangle's top, truncated to its width.
void DrawInRect(cairo_t* cr, const CandidateRun& run, const PointRect& rect) {
  if (run.empty() || Empty(rect)) {
    return;
  }
  if (std::optional<CandidateLine> line = TLCreateVisibleCandidateLine(run, rect.width)) {
    line->draw(cr, rect.x, rect.y + line->baseline());
  }
}

void DrawCentred(cairo_t* cr, const CandidateRun& run, const PointRect& rect) {
  if (run.empty() || Empty(rect)) {
    return;
  }
  if (std::optional<CandidateLine> line = TLCreateVisibleCandidateLine(run, rect.width)) {
    // The line is taken to be 1.2 font sizes high: a font of size 10 in a rectangle 20 high starts
    // (20 − 12) / 2 = 4 below the top.
    line->draw(cr, rect.x + (rect.width - line->width()) / 2,
               rect.y + (rect.height - run.font->size() * 1.2) / 2 + line->baseline());
  }
}

// Seconds on the steady clock, which changes of the wall clock do not move. Only differences mean
// something, so started_ has to come from the same clock.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Device-pixel snapping of one axis under the current transform: scale and offset, or none
// when the transform rotates or shears.
struct Snap {
  double xScale = 0, xOffset = 0, yScale = 0, yOffset = 0;
};

Snap SnapOf(cairo_t* cr) {
  double ux = 1, uy = 0, vx = 0, vy = 1, ox = 0, oy = 0;
  // The distance calls leave out the translation, so they yield the pure scale; the transformed
  // origin yields the offset. A scale of 2 with the origin at device (10, 5) gives {2, 10, 2, 5}.
  cairo_user_to_device_distance(cr, &ux, &uy);
  cairo_user_to_device_distance(cr, &vx, &vy);
  cairo_user_to_device(cr, &ox, &oy);
  if (uy != 0 || vx != 0) {
    return {};
  }
  return {ux, ox, vy, oy};
}

// `source` scaled to width × height, each colour kept within its alpha and sharpened; null when
// cairo cannot make the surface.
cairo_surface_t* ScaledSharpened(cairo_surface_t* source, std::uint32_t sourceWidth,
                                 std::uint32_t sourceHeight, std::uint32_t width,
                                 std::uint32_t height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // The pixels are copied below as one block of width × height words, which is right only when the
  // rows have no padding.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_stride(surface) != static_cast<int>(width * 4)) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, width / static_cast<double>(sourceWidth),
              height / static_cast<double>(sourceHeight));
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Cairo wants a flush before its pixels are read directly, and the mark_dirty at the end after
  // they are written.
  cairo_surface_flush(surface);
  auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
  std::vector<std::uint32_t> pixels(data, data + std::size_t{width} * height);
  for (std::uint32_t& pixel : pixels) {
    const std::uint32_t alpha = pixel >> 24;
    // ARGB32 is premultiplied, so no colour may exceed its alpha. A red of 0x90 under an alpha of
    // 0x80 becomes 0x80 before the sharpening sees it.
    const std::uint32_t r = std::min((pixel >> 16) & 0xFF, alpha);
    const std::uint32_t g = std::min((pixel >> 8) & 0xFF, alpha);
    const std::uint32_t b = std::min(pixel & 0xFF, alpha);
    pixel = (alpha << 24) | (r << 16) | (g << 8) | b;
  }
  tsf::sharpenSkinRaster(pixels, width, height);
  std::copy(pixels.begin(), pixels.end(), data);
  cairo_surface_mark_dirty(surface);
  // The caller owns the surface; rasterImage hands it to keepRaster.
  return surface;
}

}  // namespace

// The host's scale comes first, then that of the surface being painted, then 1. The negated test
// also turns away a NaN from the host.
double TolvaneSkinView::deviceScale(cairo_t* cr) const {
  double scale = host_.backingScale ? host_.backingScale() : 0;
  if (!(scale > 0)) {
    double y = 0;
    cairo_surface_get_device_scale(cairo_get_target(cr), &scale, &y);
  }
  return scale > 0 ? scale : 1;
}

void TolvaneSkinView::draw(cairo_t* cr, double width, double height, bool translucent) const {
  (void)translucent;
  if (layout_ == nullptr) {
    return;
  }
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);
  // The order is the stacking: the highlight lies over the background and under the text, and the
  // page controls come last.
  drawBackground(cr, width, height);
  if (!backgroundOnly_) {
    drawHighlight(cr);
    drawTexts(cr);
    drawPageControls(cr);
  }
  cairo_restore(cr);
}

// Adds the shape of the background to the path of `cr` without filling it. The background is
// painted into an alpha mask, and each run of pixels that are at least half opaque becomes a
// rectangle one unit high. Without a layout or a size the base class supplies the outline.
void TolvaneSkinView::outline(cairo_t* cr, double width, double height) const {
  const int w = static_cast<int>(std::ceil(width));
  const int h = static_cast<int>(std::ceil(height));
  if (layout_ == nullptr || w <= 0 || h <= 0) {
    CandidateContentView::outline(cr, width, height);
    return;
  }
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* paint = cairo_create(mask);
  drawBackground(paint, width, height);
  cairo_destroy(paint);
  cairo_surface_flush(mask);
  const unsigned char* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w;) {
      if (row[x] < 128) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < w && row[x] >= 128) {
        ++x;
      }
      // If pixels 3 to 7 of a row are opaque, x stops at 8 and the rectangle starts at 3 with
      // width 5.
      cairo_rectangle(cr, start, y, x - start, 1);
    }
  }
  cairo_surface_destroy(mask);
}

// Paints the background as a grid of slices, each column crossed with each row. The slices are
// computed in pixels of the full frame even when a smaller raster is painted, so the cuts do not
// depend on which raster the cache delivers.
void TolvaneSkinView::drawBackground(cairo_t* cr, double width, double height) const {
  double frameWidth = 0;
  double frameHeight = 0;
  cairo_surface_t* raster =
      rasterImage(layout_->background, deviceScale(cr), frameWidth, frameHeight);
  if (raster == nullptr) {
    return;
  }
  const Snap snap = SnapOf(cr);
  const auto columns =
      skin::backgroundSlices(static_cast<std::uint32_t>(frameWidth), width, layoutSize_.width,
                             scale_, layout_->horizontal, snap.xScale, snap.xOffset);
  const auto rows =
      skin::backgroundSlices(static_cast<std::uint32_t>(frameHeight), height, layoutSize_.height,
                             scale_, layout_->vertical, snap.yScale, snap.yOffset);
  const double rasterWidth = cairo_image_surface_get_width(raster);
  const double rasterHeight = cairo_image_surface_get_height(raster);
  for (const skin::BackgroundSlice& row : rows) {
    for (const skin::BackgroundSlice& column : columns) {
      const double w = column.destinationEnd - column.destinationStart;
      const double h = row.destinationEnd - row.destinationStart;
      cairo_save(cr);
      // The clip confines the paint to one slice; without it the padded source would cover the
      // whole view.
      cairo_rectangle(cr, column.destinationStart, row.destinationStart, w, h);
      cairo_clip(cr);
      cairo_translate(cr, column.destinationStart, row.destinationStart);
      cairo_scale(cr, w / column.sourceLength, h / row.sourceLength);
      cairo_translate(cr, -column.sourceStart, -row.sourceStart);
      // Takes raster pixels to frame pixels, the first step a point goes through, as cairo applies
      // the last transform first. Take a frame 100 wide in a raster of 50, with source 20 to 30
      // drawn to 40 to 60: raster x 12 becomes 24, then 4 after the source start, then 8, and
      // lands at 48.
      cairo_scale(cr, frameWidth / rasterWidth, frameHeight / rasterHeight);
      cairo_set_source_surface(cr, raster, 0, 0);
      // Low interpolation and padded edges: adjacent slices meet without seams.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      cairo_paint(cr);
      cairo_restore(cr);
    }
  }
}

void TolvaneSkinView::drawHighlight(cairo_t* cr) const {
  // The second test also covers a highlight index left beyond the candidates, and an empty list.
  if (highlighted_ == 0 || highlighted_ >= rects_.size()) {
    return;  // the first candidate is marked by its colour
  }
  const skin::Definition& skin = *prepared_->definition;
  // The candidate colour tells what the background is like: light text gets a light tint with a
  // border, dark text a black tint without one. The first candidate's colour is preferred for the
  // light tint if it is light itself.
  const bool light = Luma(skin.candidateColor) >= kLightLuma;
  std::uint32_t ink = 0xFF000000;
  if (light) {
    ink = Luma(skin.firstCandidateColor) >= kLightLuma ? skin.firstCandidateColor
                                                       : skin.candidateColor;
  }
  const PointRect& cell = rects_[highlighted_];
  SetSource(cr, Colour(ink | 0xFF000000, 72.0 / 255));
  cairo_rectangle(cr, cell.x, cell.y, cell.width, cell.height);
  cairo_fill(cr);
  if (light) {
    // Half the line width is taken off on every side so that the stroke stays inside the cell. A
    // cell from 10 to 50 with a line of 1 is stroked along 10.5 and 49.5 and inks just 10 to 50.
    // Cells thinner than 2 get a thinner line.
    const double line = std::min(std::min(cell.width, cell.height) * 0.5, 1.0);
    SetSource(cr, Colour(ink | 0xFF000000, 184.0 / 255));
    cairo_set_line_width(cr, line);
    cairo_rectangle(cr, cell.x + line / 2, cell.y + line / 2, cell.width - line,
                    cell.height - line);
    cairo_stroke(cr);
  }
}

void TolvaneSkinView::drawTexts(cairo_t* cr) const {
  const skin::Definition& skin = *prepared_->definition;
  // A positive metrics height is the sign of a horizontal layout, where all lines share one
  // baseline; otherwise each line hangs from the top of its own rectangle.
  const bool horizontal = horizontalCandidateMetrics_.height > 0;
  const auto place = [&](const CandidateRun& run, const PointRect& rect) {
    if (horizontal) {
      DrawHorizontalCandidate(cr, run, rect, horizontalCandidateMetrics_);
    } else {
      DrawInRect(cr, run, rect);
    }
  };
  if (!raw_.empty() && codeFont_ != nullptr) {
    DrawInRect(cr, kernedRun(raw_, *codeFont_, Colour(skin.codeColor, 0.5)), rawRect_);
  }
  // The placeholder is shown only while there are no candidates.
  if (!placeholder_.empty() && texts_.empty() && placeholderFont_ != nullptr) {
    place(kernedRun(placeholder_, *placeholderFont_, Colour(placeholderInk_)), placeholderRect_);
  }
  // texts_, fonts_ and bodyRects_ are read with the index of rects_, so the layout must fill them
  // to at least the same length.
  for (std::size_t i = 0; i < rects_.size(); ++i) {
    const RgbaColour ink = Colour(i == 0 ? skin.firstCandidateColor : skin.candidateColor);
    CandidateRun title = kernedRun(label(texts_[i], i), *fonts_[i], ink);
    TLFadeCandidateIndex(title, TLCandidateDisplayText(texts_[i]).size(), ink);
    place(title, bodyRects_[i]);
    // The annotations may be fewer than the candidates. Where one is present, noteFont_ must be
    // set and noteInks_ and noteRects_ must reach this index.
    if (i < candidateAnnotations_.size() && !candidateAnnotations_[i].empty()) {
      place(kernedRun(candidateAnnotations_[i], *noteFont_, Colour(noteInks_[i])), noteRects_[i]);
    }
  }
}

void TolvaneSkinView::drawPageControls(cairo_t* cr) const {
  if (pageIndex_ == 0 && !hasNextPage_) {
    return;
  }
  const std::uint32_t hint = prepared_->definition->hintColor;
  // The plate is the box around both buttons and the page number, widened by 3 at the sides and 2
  // above and below.
  if (constrainedArtwork_) {
    // The artwork was cut: a plate keeps the controls readable.
    const double x0 = std::min({previousRect_.x, nextRect_.x, pageLabelRect_.x}) - 3;
    const double y0 = std::min({previousRect_.y, nextRect_.y, pageLabelRect_.y}) - 2;
    const double x1 =
        std::max({previousRect_.x + previousRect_.width, nextRect_.x + nextRect_.width,
                  pageLabelRect_.x + pageLabelRect_.width}) +
        3;
    const double y1 =
        std::max({previousRect_.y + previousRect_.height, nextRect_.y + nextRect_.height,
                  pageLabelRect_.y + pageLabelRect_.height}) +
        2;
    const RgbaColour h = Colour(hint);
    const double luminance = 0.2126 * h.red + 0.7152 * h.green + 0.0722 * h.blue;
    // The plate contrasts with the hint colour: white text has luminance 1 and gets a nearly black
    // plate, while text at 0.6 or below gets a white one.
    const double level = luminance > 0.6 ? 0.08 : 1;
    const double r = 5;
    // A new sub-path keeps the first arc from being joined by a line to an earlier current point;
    // the arcs then run from the top right corner round to the top left.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
    cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, level, level, level, 0.96);
    cairo_fill(cr);
  }
  const skin::Layout& layout = *layout_;
  drawPageButton(cr, layout.pageUp, pageIndex_ > 0, previousRect_,
                 pageIndex_ > 0 ? u"‹ 上页" : u"·");
  drawPageButton(cr, layout.pageDown, hasNextPage_, nextRect_, hasNextPage_ ? u"下页 ›" : u"·");
  // Pages count from 0 inside and from 1 on screen. The digits are ASCII, so widening them one by
  // one yields valid UTF-16.
  const std::string page = std::to_string(pageIndex_ + 1);
  DrawCentred(cr, Run(std::u16string(page.begin(), page.end()), systemFont(), Colour(hint)),
              pageLabelRect_);
}

void TolvaneSkinView::drawPageButton(cairo_t* cr, const skin::PageButton& button, bool enabled,
                                     const PointRect& rect, const std::u16string& fallback) const {
  // A button that is not valid, or whose picture the prepared skin lacks, falls back to text in
  // the same rectangle.
  const skin::DecodedImage* frame =
      button.valid ? currentImage(enabled ? button.enabledImage : button.disabledImage) : nullptr;
  if (frame == nullptr) {
    DrawCentred(cr, Run(fallback, systemFont(), Colour(prepared_->definition->hintColor)), rect);
    return;
  }
  // The picture follows the font size, 18 being its natural size, but never grows past the
  // rectangle. At scale 1 and size 18, a 40 × 20 picture in a 20 × 20 rectangle takes min(1, 0.5,
  // 1) and is drawn 20 × 10, 5 below the top.
  const double factor = std::min({scale_ * prepared_->definition->fontSize / 18,
                                  rect.width / frame->width, rect.height / frame->height});
  const double w = frame->width * factor;
  const double h = frame->height * factor;
  cairo_save(cr);
  cairo_translate(cr, rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2);
  cairo_scale(cr, factor, factor);
  cairo_set_source_surface(cr, frameSurface(*frame), 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Picks the frame due now, from the milliseconds since started_; a picture without delays stays at
// its first frame. The pointer leads into prepared_ and is good only as long as that skin is kept.
const skin::DecodedImage* TolvaneSkinView::currentImage(const std::u16string& path) const {
  if (!prepared_) {
    return nullptr;
  }
  auto frames = prepared_->images.find(path);
  if (frames == prepared_->images.end() || frames->second.empty()) {
    return nullptr;
  }
  std::size_t index = 0;
  if (auto delays = prepared_->delays.find(path); delays != prepared_->delays.end()) {
    auto plays = prepared_->plays.find(path);
    // The lower bound matters: converting a negative double to an unsigned integer is undefined.
    const auto elapsed = static_cast<std::uint64_t>(std::max(Now() - started_, 0.0) * 1000);
    index = skin::animationFrame(delays->second,
                                 plays == prepared_->plays.end() ? 0 : plays->second, elapsed)
                .frame;
  }
  // The bound covers a delay list longer than the list of decoded frames.
  return &frames->second[std::min(index, frames->second.size() - 1)];
}

// Callers borrow the surface, which stays in the map. The key is the frame's address, so the
// entries must go when the prepared skin does, or a new frame at the same address would find old
// pixels.
cairo_surface_t* TolvaneSkinView::frameSurface(const skin::DecodedImage& frame) const {
  auto found = frameSurfaces_.find(&frame);
  if (found != frameSurfaces_.end()) {
    return found->second;
  }
  // The prepared skin is immutable and outlives the surface; cairo only reads these pixels.
  auto* pixels = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(frame.pixels.data()));
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      pixels, CAIRO_FORMAT_ARGB32, frame.width, frame.height, static_cast<int>(frame.width * 4));
  frameSurfaces_.emplace(&frame, surface);
  return surface;
}

// Returns a borrowed surface and, in the out parameters, the size of the full frame rather than of
// the raster. The out parameters are set only when a frame is found.
cairo_surface_t* TolvaneSkinView::rasterImage(const std::u16string& path, double device,
                                              double& pointWidth, double& pointHeight) const {
  const skin::DecodedImage* frame = currentImage(path);
  if (frame == nullptr) {
    return nullptr;
  }
  pointWidth = frame->width;
  pointHeight = frame->height;
  // Keeps 1.5 raster pixels per device pixel and never enlarges. At device scale 2 and scale_ 0.25
  // the factor is 0.75, so a 400 × 200 frame becomes 300 × 150 and takes 180000 bytes.
  const double factor = std::min(device * scale_ * 1.5, 1.0);
  const auto width = static_cast<std::uint32_t>(std::max(std::ceil(frame->width * factor), 1.0));
  const auto height = static_cast<std::uint32_t>(std::max(std::ceil(frame->height * factor), 1.0));
  // The first factor is widened so that the product is computed in 64 bits.
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  // A raster of the same size would gain nothing, and one above the whole budget could never be
  // kept, so the frame is used as it is.
  if ((width == frame->width && height == frame->height) || bytes > kMaxRasterBytes) {
    return frameSurface(*frame);
  }
  const std::vector<skin::DecodedImage>& frames = prepared_->images.at(path);
  // Valid because currentImage returned a pointer into this same vector.
  const std::size_t index = static_cast<std::size_t>(frame - frames.data());
  // The size is part of the key, so another scale gets its own raster and the old one ages out.
  const std::string key = platform::Utf8String(path) + "|" + std::to_string(index) + "|" +
                          std::to_string(width) + "|" + std::to_string(height);
  for (auto it = rasters_.begin(); it != rasters_.end(); ++it) {
    if (it->key == key) {
      // A hit moves to the end, so that the front is the entry unused for longest: a hit on A
      // turns A, B, C into B, C, A.
      std::rotate(it, it + 1, rasters_.end());
      return rasters_.back().surface;
    }
  }
  cairo_surface_t* surface =
      ScaledSharpened(frameSurface(*frame), frame->width, frame->height, width, height);
  if (surface == nullptr) {
    return frameSurface(*frame);
  }
  keepRaster({key, surface, bytes});
  return surface;
}

// The newest raster goes last; the oldest make room for it.
void TolvaneSkinView::keepRaster(Raster raster) const {
  while (!rasters_.empty() &&
         (rasters_.size() >= kMaxRasterEntries || rasterBytes_ + raster.bytes > kMaxRasterBytes)) {
    rasterBytes_ -= rasters_.front().bytes;
    cairo_surface_destroy(rasters_.front().surface);
    rasters_.erase(rasters_.begin());
  }
  rasterBytes_ += raster.bytes;
  rasters_.push_back(std::move(raster));
}

// A host without the callback counts as hidden.
bool TolvaneSkinView::hostVisible() const {
  return host_.visible && host_.visible();
}

void TolvaneSkinView::stopAnimation() {
  timer_.Cancel();
  timer_ = platform::Timer();
}

// Sets one timer for the next moment at which a picture on show changes. The timer repaints and
// calls this again, so the chain goes on until no picture has a next frame or the host is hidden.
void TolvaneSkinView::scheduleFrame() {
  stopAnimation();
  if (layout_ == nullptr) {
    return;
  }
  std::vector<const std::u16string*> watched{&layout_->background};
  // The same condition as in drawPageControls, so buttons that are not drawn cause no wakeups.
  if (pageIndex_ > 0 || hasNextPage_) {
    for (const auto& [button, enabled] : {std::pair{&layout_->pageUp, pageIndex_ > 0},
                                          std::pair{&layout_->pageDown, hasNextPage_}}) {
      if (button->valid) {
        watched.push_back(enabled ? &button->enabledImage : &button->disabledImage);
      }
    }
  }
  const auto elapsed = static_cast<std::uint64_t>(std::max(Now() - started_, 0.0) * 1000);
  std::uint64_t soonest = 0;
  for (const std::u16string* path : watched) {
    auto delays = prepared_->delays.find(*path);
    if (delays == prepared_->delays.end()) {
      continue;
    }
    auto plays = prepared_->plays.find(*path);
    const std::uint64_t next =
        skin::animationFrame(delays->second, plays == prepared_->plays.end() ? 0 : plays->second,
                             elapsed)
            .untilNextMs;
    // Zero means that no further change is due. With 40 ms left for the background and 15 for a
    // button the result is 15; a result of 3 would be raised to 10 below.
    if (next != 0 && (soonest == 0 || next < soonest)) {
      soonest = next;
    }
  }
  if (soonest == 0) {
    return;
  }
  const auto delay = std::max(std::chrono::milliseconds(soonest), kShortestFrame);
  // The callback may run after the view is gone, so it tests this before it touches any member.
  std::weak_ptr<bool> alive = alive_;
  timer_ = platform::Timer::OneShot(delay, [this, alive] {
    if (alive.expired()) {
      return;
    }
    ++frameWakeups_;
    if (!hostVisible()) {
      return;  // a hidden window ends the animation until the next layout
    }
    if (host_.setNeedsDisplay) {
      host_.setNeedsDisplay();
    }
    scheduleFrame();
  });
}

}  // namespace tolvane::frontend
