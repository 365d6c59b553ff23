/*
 * Drives TLSkinMenuPreview through opening, highlighting and closing a menu, with a recording
 * callback for the live preview and a recording sample window. A name is offered to the callback
 * first; if it declines, the sample is laid out and shown beside the menu. Highlighting takes
 * effect later, so those tests run the main loop until something happens, while displayName() acts
 * at once and its results are read directly. All recordings live in the fixture.
 */
#include "frontend/menus/skin_menu_preview.h"

#include <gmock/gmock.h>

#include "platform/main_loop.h"
#include "platform/notification_center.h"
#include "skins/library/skin_library_watch.h"

namespace tolvane::frontend {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

// An empty name is the request to end the live preview. Of the prepared skin just its presence is
// kept.
struct LiveCall {
  std::optional<std::string> name;
  bool builtin;
  bool prepared;
};

// Records what the sample window was asked to draw and where.
struct SampleLog {
  std::vector<SkinSample> layouts;
  std::vector<std::pair<SampleRect, double>> shown;
  int hides = 0;
  // Natural size for a given font size.
  std::function<std::pair<double, double>(const SkinSample&)> size = [](const SkinSample& s) {
    return std::pair<double, double>(s.fontSize * 20, s.fontSize * 3);
  };
};

// Writes into the fixture's log instead of its own members, so the records outlast the window. The
// log must outlive it.
class RecordingSampleWindow : public SkinSampleWindow {
 public:
  explicit RecordingSampleWindow(SampleLog& log) : log_(log) {}
  std::optional<std::pair<double, double>> layOut(const SkinSample& sample) override {
    log_.layouts.push_back(sample);
    return log_.size(sample);
  }
  void show(const SampleRect& frame, double scale) override {
    log_.shown.emplace_back(frame, scale);
  }
  void hide() override { ++log_.hides; }

 private:
  SampleLog& log_;
};

class SkinMenuPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TLConfigureSkinPreview({
        [this] { return std::make_unique<RecordingSampleWindow>(samples_); },
        [this](const Menu&) { return geometry_; },
    });
    menu_ = NewMenu("皮肤");
    // Items 0 to 2 are skins, 3 is a command and 4 a separator; the tests highlight them by these
    // indexes.
    for (const std::string name : {"通透", "星夜", "纸"})
      menu_->items.push_back(Named(name));
    menu_->items.push_back(ActionItem("打开皮肤目录", MenuAction::kOpenSkinDirectory, "cmd"));
    menu_->items.push_back(Separator());
  }
  // The installed functions capture this fixture, so they must be replaced before it is destroyed.
  void TearDown() override { TLConfigureSkinPreview({}); }

  static MenuItem Named(const std::string& name) {
    MenuItem item = ActionItem(name, MenuAction::kChooseSkin, "skin/" + name);
    item.represented = name;
    return item;
  }

  // A preview that has already been told that menu_ is open. Default options are null and are
  // turned into an empty object before they are passed on.
  std::shared_ptr<TLSkinMenuPreview> Make(bool builtin, catalog::InputOptions options = {},
                                          bool vertical = true) {
    auto preview = std::make_shared<TLSkinMenuPreview>(
        builtin, std::vector<std::string>{"LXGW WenKai"}, 20, vertical,
        options.is_null() ? catalog::InputOptions::object() : options,
        [](const std::string& name) { return std::filesystem::path("/nonexistent") / name; });
    preview->setLivePreview([this](const TLSkinMenuPreview*, const std::optional<std::string>& name,
                                   bool builtinName, skin::PreparedSkinPointer prepared) {
      live_.push_back({name, builtinName, prepared != nullptr});
      return acceptLive_;
    });
    preview->menuWillOpen(*menu_);
    return preview;
  }

  std::vector<std::optional<std::string>> LiveNames() const {
    std::vector<std::optional<std::string>> names;
    for (const LiveCall& call : live_)
      names.push_back(call.name);
    return names;
  }

  MenuPointer menu_;
  std::vector<LiveCall> live_;
  bool acceptLive_ = true;
  SampleLog samples_;
  MenuGeometry geometry_{{100, 200, 200, 300}, 0, 0, 200, {{{0, 0, 1000, 800}, 2}}};
};

// The three highlights follow each other without a turn of the main loop, so the first two are
// replaced before they take effect and just the last name arrives.
TEST_F(SkinMenuPreviewTest, OnlyTheItemThePointerRestsOnIsPreviewed) {
  auto preview = Make(true);
  for (int i = 0; i < 3; ++i)
    preview->willHighlightItem(*menu_, &menu_->items[i]);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !live_.empty(); }, 5s));
  EXPECT_THAT(LiveNames(), ElementsAre("纸"));
  EXPECT_TRUE(live_[0].builtin);
  EXPECT_TRUE(preview->presentingLive());
  EXPECT_TRUE(samples_.shown.empty());
}

TEST_F(SkinMenuPreviewTest, LeavingForAnotherKindOfItemEndsTheLivePreview) {
  for (const std::size_t other : {3u, 4u}) {  // a command, a separator
    // Each round makes a new preview; calls left from the previous one would spoil the exact list
    // compared below.
    live_.clear();
    auto preview = Make(true);
    preview->willHighlightItem(*menu_, &menu_->items[0]);
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !live_.empty(); }, 5s));
    preview->willHighlightItem(*menu_, &menu_->items[other]);
    EXPECT_THAT(LiveNames(), ElementsAre("通透", std::nullopt));
    EXPECT_FALSE(preview->presentingLive());
  }
  auto preview = Make(true);
  preview->displayName("星夜", nullptr);
  preview->menuDidClose(*menu_);
  EXPECT_EQ(live_.back().name, std::nullopt);
  EXPECT_FALSE(preview->tracking());
}

// The skin's path lies under /nonexistent, so there is nothing to load.
TEST_F(SkinMenuPreviewTest, ASkinThatDoesNotPrepareShowsNothing) {
  auto preview = Make(false);
  preview->willHighlightItem(*menu_, &menu_->items[1]);
  // Waiting and preparing are separate stages. Both must be over before the absence of calls
  // proves anything.
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return !preview->waiting() && !preview->preparing(); }, 5s));
  EXPECT_TRUE(live_.empty());
  EXPECT_TRUE(samples_.layouts.empty());
}

TEST_F(SkinMenuPreviewTest, DeclinedThemeIsDrawnScaledBesideTheMenu) {
  acceptLive_ = false;
  // The region right of the menu runs from 312 to 1000. Its 688 are half of 1376, so the theme is
  // drawn at scale 0.5 and its height of 700 becomes 350.
  samples_.size = [](const SkinSample&) { return std::pair<double, double>(1376, 700); };
  auto preview = Make(true, {{"showCode", true}});
  preview->displayName("星夜", nullptr);
  ASSERT_EQ(samples_.layouts.size(), 1u);
  const SkinSample& sample = samples_.layouts[0];
  EXPECT_TRUE(sample.builtin);
  EXPECT_EQ(sample.theme, "星夜");
  EXPECT_EQ(sample.code, u"abcd");
  EXPECT_EQ(sample.candidates, TLSampleCandidates());
  EXPECT_TRUE(sample.vertical);
  // The first layout may use the full width of the screen, not just the room beside the menu.
  EXPECT_DOUBLE_EQ(sample.maximumWidth, 1000);
  EXPECT_DOUBLE_EQ(sample.backingScale, 2);
  // Right of the menu there are 688 points, half the natural width; above and below give less.
  ASSERT_EQ(samples_.shown.size(), 1u);
  EXPECT_EQ(samples_.shown[0].first, (SampleRect{312, 200, 688, 350}));
  EXPECT_DOUBLE_EQ(samples_.shown[0].second, 0.5);
}

// A skin from a file is not scaled as a picture. At font size 20 it measures 1376 by 700 and needs
// scale 0.5, so it is laid out again at size 10 with a limit of 688. It then measures 688 by 350
// and is shown at scale 1.
TEST_F(SkinMenuPreviewTest, ShrinkingSkinIsLaidOutAgainAtASmallerFont) {
  acceptLive_ = false;
  auto preview = Make(false);
  samples_.size = [](const SkinSample& s) {
    return std::pair<double, double>(s.fontSize * 68.8, s.fontSize * 35);
  };
  // An empty prepared skin is enough, because the recording window never draws it.
  preview->displayName("a.ssf", std::make_shared<const skin::TLPreparedSkin>());
  ASSERT_EQ(samples_.layouts.size(), 2u);
  EXPECT_FALSE(samples_.layouts[0].builtin);
  EXPECT_DOUBLE_EQ(samples_.layouts[1].fontSize, 10);
  EXPECT_DOUBLE_EQ(samples_.layouts[1].maximumWidth, 688);
  ASSERT_EQ(samples_.shown.size(), 1u);
  EXPECT_EQ(samples_.shown[0].first, (SampleRect{312, 200, 688, 350}));
  EXPECT_DOUBLE_EQ(samples_.shown[0].second, 1);
}

// Make() asks for a vertical layout, but with the candidates hidden the sample turns horizontal.
// The code goes into the placeholder in both cases; a built-in theme gets it as the code as well,
// a file skin does not.
TEST_F(SkinMenuPreviewTest, HiddenCandidatesShowOnlyTheCodeLineHorizontally) {
  acceptLive_ = false;
  for (const bool builtin : {true, false}) {
    samples_.layouts.clear();
    auto preview = Make(builtin, {{"showCode", true}, {"hideCandidates", true}});
    preview->displayName("纸", builtin ? nullptr : std::make_shared<const skin::TLPreparedSkin>());
    ASSERT_FALSE(samples_.layouts.empty());
    const SkinSample& sample = samples_.layouts[0];
    EXPECT_EQ(sample.placeholder, u"abcd");
    EXPECT_TRUE(sample.candidates.empty());
    EXPECT_FALSE(sample.vertical);
    EXPECT_TRUE(sample.codeOnly);
    EXPECT_EQ(sample.code, builtin ? u"abcd" : u"");
  }
}

TEST_F(SkinMenuPreviewTest, ASkinLibraryChangePreviewsTheHighlightedSkinAgain) {
  for (const bool builtin : {false, true}) {
    auto preview = Make(builtin);
    preview->willHighlightItem(*menu_, &menu_->items[0]);
    // Read after the highlight, so a later rise can come only from the notification.
    const std::uint64_t generation = preview->generation();
    platform::NotificationCenter::Default().Post({skin::TLSkinLibraryDidChangeNotification});
    // Checked without running the main loop, so the change has to be handled during Post(). It
    // restarts the preview of a file skin and leaves that of a built-in theme as it was.
    EXPECT_EQ(preview->generation() > generation, !builtin);
    EXPECT_TRUE(preview->waiting());
  }
}

TEST_F(SkinMenuPreviewTest, NoScreenOrNoRoomCancels) {
  acceptLive_ = false;
  auto preview = Make(true);
  // The menu at x 100 to 300 meets no part of a screen that begins at x 2000.
  geometry_.screens = {{{2000, 0, 1000, 800}, 1}};
  preview->displayName("纸", nullptr);
  EXPECT_TRUE(samples_.shown.empty());
  // Here a screen is found, but the menu covers it completely, so no side has any room.
  geometry_ = {{0, 0, 1000, 800}, 0, 0, 0, {{{0, 0, 1000, 800}, 1}}};
  preview->displayName("纸", nullptr);
  EXPECT_TRUE(samples_.shown.empty());
  EXPECT_GE(samples_.hides, 1);
}

}  // namespace
}  // namespace tolvane::frontend
