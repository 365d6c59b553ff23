/*
 * Shows a preview of the highlighted menu item after a short delay. highlight starts a timer,
 * showName prepares a skin file in the background or skips that for built-in themes, and
 * displayName offers the result to the live callback before falling back to a sample window. A
 * change of highlight, a closed menu or a failed step withdraws pending work. Late callbacks are
 * recognised by a generation counter, the tracking flag and a weak handle on the object's life.
 */
#include "frontend/menus/skin_menu_preview.h"

#include <algorithm>

#include "catalog/schema_catalog/option_values.h"
#include "skins/library/skin_library_watch.h"

namespace tolvane::frontend {
namespace {

// One environment serves every preview. showSample reads it on each display, so a new
// configuration applies from then on, though a sample window already made is kept.
SkinPreviewEnvironment& environment() {
  static SkinPreviewEnvironment shared;
  return shared;
}

// Requires a string as represented value, which highlight later dereferences without another
// check.
bool previewable(const MenuItem* item) {
  return item && item->enabled && !item->submenu && !item->separator &&
         std::holds_alternative<std::string>(item->represented);
}

// The open menus' frame, or a thin strip around the pointer when it is unknown.
SampleRect menuFrame(const MenuGeometry& geometry) {
  if (!geometry.menuFrame.empty())
    return geometry.menuFrame;
  // Reaches one menu width to each side of the pointer, as the menu may lie on either. A pointer
  // at (500, 300) and a width of 200 give x 300 to 700 and y 299 to 301.
  const double w = std::max(geometry.menuWidth, 1.0);
  return {geometry.mouseX - w, geometry.mouseY - 1, 2 * w, 2};
}

}  // namespace

std::vector<std::u16string> TLSampleCandidates() {
  return {u"栖桐", u"输入法", u"皮肤预览", u"轻松打字", u"好心情"};
}

void TLConfigureSkinPreview(SkinPreviewEnvironment configured) {
  environment() = std::move(configured);
}

TLSkinMenuPreview::TLSkinMenuPreview(bool builtin, std::vector<std::string> fonts, double size,
                                     bool vertical, catalog::InputOptions options,
                                     SkinResolver resolver)
    : builtin_(builtin),
      vertical_(vertical),
      fonts_(std::move(fonts)),
      size_(size),
      options_(std::move(options)),
      resolver_(std::move(resolver)) {
  observer_ = platform::NotificationCenter::Default().AddObserver(
      skin::TLSkinLibraryDidChangeNotification, nullptr,
      [this](const platform::Notification&) { skinLibraryChanged(); });
}

TLSkinMenuPreview::~TLSkinMenuPreview() {
  // The observer's callback uses this object, so it is removed before the rest is torn down.
  observer_.Reset();
  cancel();
}

void TLSkinMenuPreview::menuWillOpen(Menu& menu) {
  tracking_ = true;
  menu_ = menu.weak_from_this();
}

void TLSkinMenuPreview::willHighlightItem(Menu& menu, const MenuItem* item) {
  highlight(menu, item);
}

void TLSkinMenuPreview::menuDidClose(Menu&) {
  tracking_ = false;
  cancel();
}

// Moving between two previewable items leaves the current preview visible until the next one is
// ready. An item without a preview hides it at once through cancel.
void TLSkinMenuPreview::highlight(Menu& menu, const MenuItem* item) {
  timer_.Cancel();
  menu_ = menu.weak_from_this();
  if (!previewable(item)) {
    cancel();
    return;
  }
  tracking_ = true;
  // Invalidates a preparation still under way: if its result arrives despite the cancel call, the
  // generation no longer matches.
  ++generation_;
  if (preparation_)
    preparation_->cancel();
  preparation_.reset();
  highlightedKey_ = item->key;
  std::weak_ptr<bool> alive = alive_;
  // The name is copied into the callback because the item may be gone when the delay ends. The
  // alive handle is tested first, before any member is touched.
  timer_ = platform::Timer::OneShot(kPreviewDelay, [alive, this, name = *RepresentedText(*item)] {
    if (alive.lock() && tracking_)
      showName(name);
  });
}

void TLSkinMenuPreview::skinLibraryChanged() {
  const std::shared_ptr<Menu> menu = menu_.lock();
  if (builtin_ || !tracking_ || !menu || !highlightedKey_)
    return;
  // Looks the item up by key instead of keeping a pointer, which could dangle once the menu's
  // items change. A match goes through the full highlight again, delay included, so the skin is
  // prepared anew.
  if (const MenuItem* item = FindItemByKey(*menu, *highlightedKey_))
    highlight(*menu, item);
}

void TLSkinMenuPreview::showName(const std::string& name) {
  // Built-in themes and the empty name have no file to prepare.
  if (builtin_ || name.empty()) {
    displayName(name, nullptr);
    return;
  }
  const std::optional<std::filesystem::path> file = resolver_ ? resolver_(name) : std::nullopt;
  std::weak_ptr<bool> alive = alive_;
  // If item A is highlighted at generation 5 and item B at 6, A's late result finds 6 instead of 5
  // and is dropped.
  const std::uint64_t generation = generation_;
  preparation_ =
      skin::TLPrepareSkinAsync(file.value_or(std::filesystem::path()),
                               [alive, this, generation, name](skin::PreparedSkinPointer prepared) {
                                 if (!alive.lock() || !tracking_ || generation_ != generation)
                                   return;
                                 preparation_.reset();
                                 if (prepared)
                                   displayName(name, std::move(prepared));
                                 else
                                   cancel();
                               });
}

void TLSkinMenuPreview::displayName(const std::string& name, skin::PreparedSkinPointer prepared) {
  // The prepared skin is passed as a copy because the sample below still needs it if the live
  // callback declines.
  if (livePreview_ && livePreview_(this, name, builtin_, prepared)) {
    presentingLive_ = true;
    if (panel_)
      panel_->hide();
    return;
  }
  // An earlier item was shown live but this one was declined; the call without a name ends the
  // live preview before the sample appears.
  if (presentingLive_) {
    presentingLive_ = false;
    livePreview_(this, std::nullopt, builtin_, nullptr);
  }
  showSample(name, std::move(prepared));
}

SkinSample TLSkinMenuPreview::sampleFor(const std::string& name, skin::PreparedSkinPointer prepared,
                                        double maximumWidth, double backingScale) const {
  const bool showCode = catalog::OptionTruth(options_, "showCode", false);
  const bool hide = catalog::OptionTruth(options_, "hideCandidates", false);
  SkinSample sample;
  // An empty name counts as built-in even in a skin menu and uses the default theme.
  sample.builtin = builtin_ || name.empty();
  sample.theme = builtin_ ? name : "默认";
  sample.prepared = sample.builtin ? nullptr : std::move(prepared);
  // With showCode and hideCandidates both on, a built-in theme gets the code as well as the
  // placeholder, while a skin gets the placeholder alone.
  const bool code = sample.builtin ? showCode : showCode && !hide;
  sample.code = code ? u"abcd" : u"";
  if (hide)
    sample.placeholder = u"abcd";
  else
    sample.candidates = TLSampleCandidates();
  // Hidden candidates force the horizontal form, whatever the layout setting.
  sample.vertical = vertical_ && !hide;
  sample.codeOnly = hide;
  sample.showIndex = catalog::OptionTruth(options_, "showCandidateIndex", true);
  sample.fonts = fonts_;
  sample.fontSize = size_;
  sample.maximumWidth = maximumWidth;
  sample.backingScale = backingScale;
  return sample;
}

// Measures the sample at its natural size first, as the choice of region depends on it. Each step
// that yields nothing ends in cancel, so an outdated sample doesn't stay on screen.
void TLSkinMenuPreview::showSample(const std::string& name, skin::PreparedSkinPointer prepared) {
  const SkinPreviewEnvironment& env = environment();
  const std::shared_ptr<Menu> menu = menu_.lock();
  if (!menu || !env.menuGeometry || !env.makeSampleWindow)
    return cancel();
  const MenuGeometry geometry = env.menuGeometry(*menu);
  const SampleRect frame = menuFrame(geometry);
  const std::optional<SampleScreen> screen = TLSampleScreen(geometry.screens, frame);
  if (!screen)
    return cancel();
  const SampleRect& visible = screen->visibleFrame;
  SkinSample sample = sampleFor(name, std::move(prepared), visible.width, screen->backingScale);
  // Created on first use and reused for later items; the factory may return none, which the next
  // line treats as a failed layout.
  if (!panel_)
    panel_ = env.makeSampleWindow();
  std::optional<std::pair<double, double>> size = panel_ ? panel_->layOut(sample) : std::nullopt;
  if (!size)
    return cancel();
  std::optional<SampleRegion> region =
      TLChooseSampleRegion(frame, visible, size->first, size->second);
  if (!region)
    return cancel();
  // A skin is laid out again at the smaller font size; a built-in theme is drawn scaled.
  if (!sample.builtin && region->scale < 1) {
    // With a natural width of 400 and a region 200 wide, the scale is 0.5 and a font size of 20
    // becomes 10. The new layout is already small, so the scale is then reset to 1 to keep it from
    // being reduced twice.
    sample.maximumWidth = region->rect.width;
    sample.fontSize = region->scale * size_;
    size = panel_->layOut(sample);
    if (!size)
      return cancel();
    region->scale = 1;
  }
  const std::optional<SampleRect> placed =
      TLSampleFrame(*region, frame, size->first, size->second, screen->backingScale);
  if (!placed)
    return cancel();
  panel_->show(*placed, sample.builtin ? region->scale : 1);
}

// Withdraws the timer, the preparation and whatever is shown, but leaves tracking_ alone, so the
// next highlight in an open menu works as usual.
void TLSkinMenuPreview::cancel() {
  ++generation_;
  if (preparation_)
    preparation_->cancel();
  preparation_.reset();
  highlightedKey_.reset();
  timer_.Cancel();
  if (panel_)
    panel_->hide();
  if (presentingLive_) {
    // Cleared before the callback runs, so a nested cancel would not end the live preview a second
    // time.
    presentingLive_ = false;
    if (livePreview_)
      livePreview_(this, std::nullopt, builtin_, nullptr);
  }
}

namespace {

void attach(Menu& menu, bool builtin, const std::vector<std::string>& fonts, double size,
            bool vertical, const catalog::InputOptions& options, const SkinResolver& resolver,
            const LivePreview& livePreview) {
  // Each menu level gets its own preview object with its own timer and sample window. The menu
  // owns it through the delegate, and it refers back only weakly, which avoids an ownership cycle.
  auto preview =
      std::make_shared<TLSkinMenuPreview>(builtin, fonts, size, vertical, options, resolver);
  preview->setLivePreview(livePreview);
  menu.delegate = std::move(preview);
  for (MenuItem& item : menu.items) {
    if (item.submenu)
      attach(*item.submenu, builtin, fonts, size, vertical, options, resolver, livePreview);
  }
}

}  // namespace

void TLAttachSkinMenuPreview(Menu& menu, bool builtin, const std::vector<std::string>& fonts,
                             double size, bool vertical, const catalog::InputOptions& options,
                             const SkinResolver& resolver, const LivePreview& livePreview) {
  attach(menu, builtin, fonts, size, vertical, options, resolver, livePreview);
}

}  // namespace tolvane::frontend
