#pragma once

// Shows what a skin or built-in theme looks like while its item is highlighted in the "皮肤"
// menu or its "内置主题" submenu. After the pointer rests 0.15 s on an item the name is offered
// to the live-preview callback (the real candidate window); when that declines, a sample
// candidate window of our own appears beside the menu, scaled down to fit the screen. A skin is
// prepared in the background first; a later highlight makes an earlier preparation stale.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/settings/settings_document.h"
#include "frontend/menus/menu_model.h"
#include "frontend/menus/sample_placement.h"
#include "platform/notification_center.h"
#include "platform/timer.h"
#include "skins/prepare/prepared_skin.h"
#include "skins/prepare/skin_preparation.h"

namespace tolvane::frontend {

inline constexpr std::chrono::milliseconds kPreviewDelay{150};
inline constexpr char kSampleCode[] = "abcd";
// "栖桐", "输入法", "皮肤预览", "轻松打字", "好心情".
std::vector<std::u16string> TLSampleCandidates();

class TLSkinMenuPreview;

// Called with a name to show it in the candidate window (true when shown), or with no name to
// end a live preview.
using LivePreview =
    std::function<bool(const TLSkinMenuPreview* preview, const std::optional<std::string>& name,
                       bool builtin, skin::PreparedSkinPointer prepared)>;
// Maps a stored skin name to its file.
using SkinResolver = std::function<std::optional<std::filesystem::path>(const std::string& name)>;

// What the sample window draws.
struct SkinSample {
  bool builtin = true;  // a built-in theme (theme) or a skin (prepared)
  std::string theme;    // the built-in theme's name
  skin::PreparedSkinPointer prepared;
  std::u16string code;                        // "abcd" when the code shows, else ""
  std::optional<std::u16string> placeholder;  // "abcd" with hidden candidates
  std::vector<std::u16string> candidates;
  bool vertical = false;
  bool codeOnly = false;
  bool showIndex = true;
  std::vector<std::string> fonts;
  double fontSize = 0;
  double maximumWidth = 0;
  double backingScale = 1;
};

// The candidate views that draw the sample, and the window that shows it (skin_sample_window.h
// makes the one over the candidate window's views).
class SkinSampleWindow {
 public:
  virtual ~SkinSampleWindow() = default;
  // The natural size of the sample in points; nothing when the view cannot draw it (a skin
  // that does not install).
  virtual std::optional<std::pair<double, double>> layOut(const SkinSample& sample) = 0;
  // Shows the last laid-out sample at `frame`, its content drawn scaled by `scale`.
  virtual void show(const SampleRect& frame, double scale) = 0;
  virtual void hide() = 0;
};

// Where the open menu tree is and which screens there are.
struct MenuGeometry {
  SampleRect menuFrame;  // union of the open menus' frames; empty when unknown
  double mouseX = 0;
  double mouseY = 0;
  double menuWidth = 0;
  std::vector<SampleScreen> screens;
};

// The desktop half of the preview, connected by the program (TLConfigureDesktopSkinPreview).
// Unset: no sample window, only the live preview.
struct SkinPreviewEnvironment {
  std::function<std::unique_ptr<SkinSampleWindow>()> makeSampleWindow;
  std::function<MenuGeometry(const Menu& menu)> menuGeometry;
};
void TLConfigureSkinPreview(SkinPreviewEnvironment environment);

class TLSkinMenuPreview : public MenuDelegate {
 public:
  TLSkinMenuPreview(bool builtin, std::vector<std::string> fonts, double size, bool vertical,
                    catalog::InputOptions options, SkinResolver resolver);
  ~TLSkinMenuPreview() override;
  TLSkinMenuPreview(const TLSkinMenuPreview&) = delete;
  TLSkinMenuPreview& operator=(const TLSkinMenuPreview&) = delete;

  void setLivePreview(LivePreview livePreview) { livePreview_ = std::move(livePreview); }

  void menuWillOpen(Menu& menu) override;
  void willHighlightItem(Menu& menu, const MenuItem* item) override;
  void menuDidClose(Menu& menu) override;

  // Shows `name` at once (the highlight delay has passed).
  void showName(const std::string& name);
  void displayName(const std::string& name, skin::PreparedSkinPointer prepared);
  void cancel();
  // The skin library changed: a skin menu previews its highlighted item again.
  void skinLibraryChanged();

  bool builtin() const { return builtin_; }
  bool tracking() const { return tracking_; }
  bool presentingLive() const { return presentingLive_; }
  bool waiting() const { return timer_.IsActive(); }
  bool preparing() const { return preparation_ != nullptr; }
  std::uint64_t generation() const { return generation_; }

 private:
  void highlight(Menu& menu, const MenuItem* item);
  SkinSample sampleFor(const std::string& name, skin::PreparedSkinPointer prepared,
                       double maximumWidth, double backingScale) const;
  void showSample(const std::string& name, skin::PreparedSkinPointer prepared);

  bool builtin_;
  bool vertical_;
  bool tracking_ = false;
  bool presentingLive_ = false;
  std::vector<std::string> fonts_;
  double size_;
  catalog::InputOptions options_;
  SkinResolver resolver_;
  platform::Timer timer_;
  std::weak_ptr<Menu> menu_;
  std::optional<std::string> highlightedKey_;
  std::unique_ptr<SkinSampleWindow> panel_;
  skin::SkinPreparationHandle preparation_;
  std::uint64_t generation_ = 0;
  LivePreview livePreview_;
  platform::ObserverToken observer_;
  // Held weakly by the highlight timer and the skin preparation; destroyed first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Makes `menu` and each of its current submenus hold a new preview with these values (a later
// attachment replaces an earlier one).
void TLAttachSkinMenuPreview(Menu& menu, bool builtin, const std::vector<std::string>& fonts,
                             double size, bool vertical, const catalog::InputOptions& options,
                             const SkinResolver& resolver, const LivePreview& livePreview);

}  // namespace tolvane::frontend
