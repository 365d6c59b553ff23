#pragma once

// The candidate window drawn from a prepared skin: the background stretched to the laid-out
// size, the code line, the candidates with their labels and annotations, a highlight box and
// optional page controls; an animated background advances on a main-loop timer only while the
// window is visible. Candidates are exposed to assistive technologies as ATK objects that a
// press commits like a click. Coordinates are points, origin top left, y downward. Main thread
// only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/panel/candidate_skin_view.h"
#include "frontend/panel/candidate_text_line.h"
#include "platform/timer.h"
#include "skins/prepare/prepared_skin.h"

using AtkObject = struct _AtkObject;
using cairo_surface_t = struct _cairo_surface;

namespace tolvane::frontend {

// What the view needs of the window that shows it. Every member may be empty: without
// `visible` the view counts as hidden (no animation, no accessible frames or presses).
struct SkinViewHost {
  std::function<bool()> visible;
  std::function<void()> setNeedsDisplay;
  std::function<double()> backingScale;
  // The part of the content on screen, in content coordinates.
  std::function<PointRect()> visibleRect;
  // The screen point (desktop points, y downward) of the content's top-left corner.
  std::function<PointLocation()> contentOrigin;
  std::function<void(const PointRect&)> scrollRectToVisible;
  // The accessible of the drawing widget, parent of the view's items.
  std::function<AtkObject*()> accessibleParent;
};

// Index of an accessible item: 0 and above a candidate; these for the others.
inline constexpr std::int64_t kStaticTextItem = -1;
inline constexpr std::int64_t kPreviousPageItem = -2;
inline constexpr std::int64_t kNextPageItem = -3;

// Raster cache bounds: fewer than this many entries, at most this many bytes.
inline constexpr std::size_t kMaxRasterEntries = 8;
inline constexpr std::uint64_t kMaxRasterBytes = 16777216;
// Largest file loadSkin reads.
inline constexpr std::uint64_t kMaxSkinViewFileBytes = 0x4000000;

class TolvaneSkinView : public CandidateSkinView {
 public:
  TolvaneSkinView();
  ~TolvaneSkinView() override;
  TolvaneSkinView(const TolvaneSkinView&) = delete;
  TolvaneSkinView& operator=(const TolvaneSkinView&) = delete;

  void setHost(SkinViewHost host);
  // The accessible of the drawing widget; the candidate objects become its children.
  void setAccessibleParent(AtkObject* parent);

  // CandidateSkinView
  bool installPreparedSkin(const skin::PreparedSkinPointer& skin) override;
  void setSelectionHandler(SelectionHandler handler) override { selectionHandler_ = handler; }
  void setPageHandler(PageHandler handler) override { pageHandler_ = handler; }
  void setPlaceholder(const std::u16string& placeholder) override;
  void setHighlightedCandidateIndex(std::size_t index) override { highlighted_ = index; }
  void setFontSequence(const std::vector<std::string>& fonts) override { fontSequence_ = fonts; }
  void setCandidateAnnotations(const std::vector<std::u16string>& notes) override;
  void setNativeLabels(bool native) override { nativeLabels_ = native; }
  void setCandidateLabels(const std::optional<std::vector<std::u16string>>& labels) override {
    candidateLabels_ = labels;
  }
  void setSuppressLabels(bool suppress) override { suppressLabels_ = suppress; }
  void setPageIndex(std::size_t page) override { pageIndex_ = page; }
  void setHasNextPage(bool hasNext) override { hasNextPage_ = hasNext; }
  void setIncludesCodePane(std::optional<bool> includes) override { includesCodePane_ = includes; }
  void setCodeOnly(bool codeOnly) override { codeOnly_ = codeOnly; }
  void setMaximumWidth(double width) override { maximumWidth_ = width; }
  void setLayoutBackingScale(double scale) override { layoutBackingScale_ = scale; }
  PointSize layoutRaw(const std::u16string& raw, const std::vector<std::u16string>& candidates,
                      std::uint64_t revision, bool vertical, double fontSize) override;
  CaretPadding caretPaddingAtScale(double scale) const override;
  PointRect candidateRectAtIndex(std::size_t index) const override;

  // CandidateContentView
  PointSize contentSize() const override { return layoutSize_; }
  void draw(cairo_t* cr, double width, double height, bool translucent) const override;
  // The background's opaque part (alpha at least half), row by row: a window that cannot be
  // translucent is cut to the skin's own shape.
  void outline(cairo_t* cr, double width, double height) const override;
  bool pressed(double x, double y) override;
  void stopAnimation() override;

  // Prepares the bytes synchronously and installs them; false when they give no skin.
  bool loadSkinData(const skin::Bytes& data);
  // False for a file that cannot be read or is above kMaxSkinViewFileBytes.
  bool loadSkin(const std::filesystem::path& file);
  // Draw the background only, take no clicks, expose nothing.
  void setBackgroundOnly(bool backgroundOnly) { backgroundOnly_ = backgroundOnly; }

  // The title of one candidate: its display text and, after the first, its label.
  std::u16string label(std::u16string_view text, std::size_t index) const;
  // The tooltip of a cell: 0 the code line, n the candidate n − 1.
  std::u16string toolTip(std::size_t userData) const;
  // The tooltip of whatever lies at (x, y); empty for none.
  std::u16string toolTipAt(double x, double y) const override;
  std::u16string skinDetails() const;
  PointLocation caretOffsetAbove(bool above) const;

  // Accessibility: the items of the last layout, not new references.
  std::size_t accessibleChildCount() const override;
  AtkObject* accessibleChild(std::size_t index) const override;
  std::vector<AtkObject*> accessibleVisibleChildren() const;
  // Screen rectangle of content rectangle `rect`; empty when the revision is stale, the view is
  // hidden or the rectangle lies off screen.
  PointRect accessibleFrameForRect(const PointRect& rect, std::uint64_t revision) const;
  // Presses item `index` (a candidate, kPreviousPageItem or kNextPageItem) through the click
  // handlers; false when the revision is stale, the view is hidden or nothing would act.
  bool performAccessibleItem(std::int64_t index, std::uint64_t revision);

  // The frame of the image at `path` shown now; null when it has none.
  const skin::DecodedImage* currentImage(const std::u16string& path) const;
  // Whether an animation frame is pending.
  bool animating() const { return timer_.IsActive(); }
  // Frame timers fired since the view was made.
  std::uint64_t frameWakeups() const { return frameWakeups_; }
  std::size_t variant() const { return variant_; }
  double scale() const { return scale_; }
  std::uint64_t revision() const { return revision_; }
  const std::vector<PointRect>& bodyRects() const { return bodyRects_; }
  const std::vector<PointRect>& noteRects() const { return noteRects_; }
  const PointRect& rawRect() const { return rawRect_; }
  const PointRect& previousRect() const { return previousRect_; }
  const PointRect& nextRect() const { return nextRect_; }
  bool constrainedArtwork() const { return constrainedArtwork_; }

 private:
  struct Extent {
    double width = 0;
    double height = 0;
  };
  struct Raster {
    std::string key;
    cairo_surface_t* surface = nullptr;
    std::uint64_t bytes = 0;
  };
  // One exposed item; holds a reference to its ATK object.
  struct AccessibleItem {
    AtkObject* object = nullptr;
    std::int64_t index = 0;
    PointRect rect;
    AccessibleItem() = default;
    AccessibleItem(const AccessibleItem&) = delete;
    AccessibleItem& operator=(const AccessibleItem&) = delete;
    ~AccessibleItem();
  };

  struct Pass;               // the values one layout works with
  struct CandidateMeasures;  // the candidates' extents
  // The steps of layoutRaw, in order.
  void chooseLayout(Pass& pass);
  void measure(Pass& pass, double fontSize);
  void frameMargins(Pass& pass) const;
  void placeContent(Pass& pass);
  void fitToPixels(const Pass& pass);

  const CandidateFont& font(double size) const;
  const CandidateFont& systemFont() const;
  Extent extent(std::u16string_view text, const CandidateFont& font) const;
  // A run of the skin's text: the code line, placeholder, candidates and annotations, kerned by
  // the skin's character spacing.
  CandidateRun kernedRun(std::u16string_view text, const CandidateFont& font,
                         RgbaColour colour) const;
  // A new layout's empty geometry; items of the last layout become stale.
  void clearGeometry();
  // The smallest laid-out width (points) and height (skin pixels) the background allows.
  PointSize minimumSize() const;
  // The colour of each annotation, readable on the background beneath it.
  void chooseAnnotationInks();
  // Measures the candidates and, when `place`, lays them out from `y` (left at the bottom of the
  // last row); answers the row width and the tallest title or annotation.
  double placeCandidates(bool vertical, bool place, double left, double innerWidth,
                         double contentRow, double& y, double& tallest);
  CandidateMeasures measureCandidates(bool vertical, double& tallest);
  void placeCells(const CandidateMeasures& measures, bool vertical, double left, double innerWidth,
                  double rowWidth, double tallest, double& y);
  void placePageControls(double left, double innerWidth, double right, double& height,
                         double& contentWidth);
  void updateAccessibleItems();
  std::u16string accessibleCandidateName(std::size_t index) const;
  void addAccessibleItem(const std::u16string& name, std::int64_t index, bool enabled,
                         const PointRect& rect);
  PointRect itemRect(std::int64_t index) const;
  bool hostVisible() const;
  void scheduleFrame();

  void drawBackground(cairo_t* cr, double width, double height) const;
  void drawHighlight(cairo_t* cr) const;
  void drawTexts(cairo_t* cr) const;
  void drawPageControls(cairo_t* cr) const;
  void drawPageButton(cairo_t* cr, const skin::PageButton& button, bool enabled,
                      const PointRect& rect, const std::u16string& fallback) const;
  // The frame of `path` shown now, scaled down for the screen and sharpened; null for none.
  cairo_surface_t* rasterImage(const std::u16string& path, double deviceScale, double& pointWidth,
                               double& pointHeight) const;
  cairo_surface_t* frameSurface(const skin::DecodedImage& frame) const;
  void keepRaster(Raster raster) const;
  double deviceScale(cairo_t* cr) const;

  SkinViewHost host_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::size_t variant_ = 0;
  double requestedFontSize_ = 0;
  double characterSpacing_ = 0;
  TLCandidateLineMetrics horizontalCandidateMetrics_;
  skin::PreparedSkinPointer prepared_;
  const skin::Layout* layout_ = nullptr;
  double scale_ = 0;
  PointSize layoutSize_;
  mutable std::vector<Raster> rasters_;
  mutable std::uint64_t rasterBytes_ = 0;
  mutable std::map<const skin::DecodedImage*, cairo_surface_t*> frameSurfaces_;
  std::vector<std::u16string> texts_;
  std::vector<PointRect> rects_, bodyRects_, noteRects_;
  PointRect previousRect_, nextRect_, pageLabelRect_;
  bool constrainedArtwork_ = false;
  const CandidateFont* noteFont_ = nullptr;
  const CandidateFont* codeFont_ = nullptr;
  const CandidateFont* placeholderFont_ = nullptr;
  std::vector<const CandidateFont*> fonts_;
  std::vector<std::uint32_t> noteInks_;
  std::u16string raw_;
  std::vector<std::unique_ptr<AccessibleItem>> accessibleItems_;
  std::uint64_t accessibilityGeneration_ = 0;
  AtkObject* accessibleParent_ = nullptr;
  PointRect rawRect_, placeholderRect_;
  std::uint32_t placeholderInk_ = 0;
  std::uint64_t revision_ = 0;
  platform::Timer timer_;
  double started_ = 0;
  std::uint64_t frameWakeups_ = 0;

  bool backgroundOnly_ = false;
  bool codeOnly_ = false;
  bool nativeLabels_ = false;
  bool suppressLabels_ = false;
  bool hasNextPage_ = false;
  double layoutBackingScale_ = 0;
  double maximumWidth_ = 0;
  std::u16string placeholder_;
  std::vector<std::u16string> candidateAnnotations_;
  std::optional<std::vector<std::u16string>> candidateLabels_;
  std::vector<std::string> fontSequence_;
  std::optional<bool> includesCodePane_;
  std::size_t highlighted_ = 0;
  std::size_t pageIndex_ = 0;
  PageHandler pageHandler_;
  SelectionHandler selectionHandler_;

  mutable std::map<std::pair<std::vector<std::string>, double>, std::unique_ptr<CandidateFont>>
      fontCache_;
  mutable std::map<const CandidateFont*, TLCandidateLineMetrics> faceMetrics_;
};

// The factory the candidate panel and the menu preview make their skin views with; `host`
// (may be empty) connects each view to the window that shows it.
CandidateSkinViewFactory TolvaneSkinViewFactory(std::function<SkinViewHost()> host);

}  // namespace tolvane::frontend
