/*
 * Draws a skin preview sample in a candidate panel of its own. layOut picks the theme view or the
 * skin view, measures the sample in it and remembers that view in current_; show then puts the
 * view into scaled_ and gives that wrapper to the panel. A layOut that returned a size must
 * therefore come before show. The panel is made at the first show, and hide keeps it for the next
 * sample.
 */
#include "frontend/menus/skin_sample_window.h"

#include <cairo.h>

#include <utility>

#include "frontend/menus/gtk_menu_view.h"
#include "frontend/panel/builtin_candidate_theme_view.h"
#include "frontend/panel/candidate_panel.h"

namespace tolvane::frontend {
namespace {

// Another content view drawn at a scale.
class ScaledContentView : public CandidateContentView {
 public:
  // A scale of zero or less becomes 1, because draw and outline divide by it. The view is borrowed
  // and must outlive its use here.
  void set(CandidateContentView* view, double scale) {
    view_ = view;
    scale_ = scale > 0 ? scale : 1;
  }
  PointSize contentSize() const override {
    const PointSize size = view_ ? view_->contentSize() : PointSize{};
    return {size.width * scale_, size.height * scale_};
  }
  void draw(cairo_t* cr, double width, double height, bool translucent) const override {
    if (!view_)
      return;
    cairo_save(cr);
    cairo_scale(cr, scale_, scale_);
    // The size given here is the scaled one, so dividing restores the view's own: a view 300 wide
    // shown at 0.5 is handed 150 and draws across 150 / 0.5 = 300.
    view_->draw(cr, width / scale_, height / scale_, translucent);
    cairo_restore(cr);
  }
  void outline(cairo_t* cr, double width, double height) const override {
    if (!view_)
      return CandidateContentView::outline(cr, width, height);
    cairo_save(cr);
    cairo_scale(cr, scale_, scale_);
    view_->outline(cr, width / scale_, height / scale_);
    cairo_restore(cr);
  }

 private:
  CandidateContentView* view_ = nullptr;
  double scale_ = 1;
};

class PanelSampleWindow : public SkinSampleWindow {
 public:
  explicit PanelSampleWindow(SkinViewFactory skinViews) : skinViews_(std::move(skinViews)) {}
  ~PanelSampleWindow() override { hide(); }

  std::optional<std::pair<double, double>> layOut(const SkinSample& sample) override {
    const std::optional<PointSize> size = sample.builtin ? layOutTheme(sample) : layOutSkin(sample);
    if (!size)
      return std::nullopt;
    return std::pair<double, double>(size->width, size->height);
  }

  void show(const SampleRect& frame, double scale) override {
    if (!panel_)
      panel_ = std::make_unique<TolvaneCandidatePanel>();
    scaled_.set(current_, scale);
    panel_->setContentView(&scaled_);
    panel_->setContentSize({frame.width, frame.height});
    panel_->setFrameOrigin({frame.x, frame.y});
    panel_->orderFront();
  }

  void hide() override {
    if (skin_)
      skin_->stopAnimation();
    if (panel_)
      panel_->orderOut();
  }

 private:
  std::optional<PointSize> layOutTheme(const SkinSample& sample) {
    theme_.themeName = sample.theme;
    theme_.vertical = sample.vertical;
    theme_.codeOnly = sample.codeOnly;
    // The view rounds its size up to device pixels with this: at 2, a width of 100.3 becomes
    // ceil(200.6) / 2 = 100.5.
    theme_.layoutBackingScale = sample.backingScale;
    current_ = &theme_;
    // The final 0 leaves the sample without a highlight, since layoutCode sets a selection
    // rectangle only for a nonzero index.
    return theme_.layoutCode(sample.code, sample.placeholder.value_or(u""), sample.candidates, {},
                             nullptr, sample.showIndex, sample.fonts, sample.fontSize,
                             sample.maximumWidth, 0);
  }

  std::optional<PointSize> layOutSkin(const SkinSample& sample) {
    if (!skinViews_ || !sample.prepared)
      return std::nullopt;
    // The same prepared skin keeps its view, so laying it out again skips the installation.
    if (!skin_ || installed_ != sample.prepared) {
      if (skin_)
        skin_->stopAnimation();
      skin_ = skinViews_();
      installed_ = sample.prepared;
      if (!skin_ || !skin_->installPreparedSkin(sample.prepared)) {
        // Forgetting both makes the next layout of this skin try the installation again instead of
        // matching installed_.
        skin_.reset();
        installed_.reset();
        return std::nullopt;
      }
    }
    // Every setting here is written on each layout, before layoutRaw measures, because a reused
    // view has been set up for an earlier sample.
    skin_->setLayoutBackingScale(sample.backingScale);
    skin_->setIncludesCodePane(!sample.code.empty());
    skin_->setCodeOnly(sample.codeOnly);
    skin_->setPlaceholder(sample.placeholder.value_or(u""));
    skin_->setFontSequence(sample.fonts);
    skin_->setSuppressLabels(!sample.showIndex);
    skin_->setMaximumWidth(sample.maximumWidth);
    skin_->setCandidateAnnotations({});
    current_ = skin_.get();
    return skin_->layoutRaw(sample.code, sample.candidates, 1, sample.vertical, sample.fontSize);
  }

  SkinViewFactory skinViews_;
  std::unique_ptr<TolvaneCandidatePanel> panel_;
  TLBuiltinCandidateThemeView theme_;
  std::unique_ptr<CandidateSkinView> skin_;
  skin::PreparedSkinPointer installed_;
  CandidateContentView* current_ = nullptr;
  ScaledContentView scaled_;
};

}  // namespace

std::unique_ptr<SkinSampleWindow> TLMakeSkinSampleWindow(SkinViewFactory skinViews) {
  return std::make_unique<PanelSampleWindow>(std::move(skinViews));
}

void TLConfigureDesktopSkinPreview(SkinViewFactory skinViews) {
  TLConfigureSkinPreview({
      [skinViews = std::move(skinViews)] { return TLMakeSkinSampleWindow(skinViews); },
      TLPopUpMenuGeometry,
  });
}

}  // namespace tolvane::frontend
