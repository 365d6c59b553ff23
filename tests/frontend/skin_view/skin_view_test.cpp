#include "frontend/skin_view/skin_view.h"

#include <atk/atk.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>

#include "platform/main_loop.h"
#include "skin_view_fixture.h"
#include "skins/archive/ssf_archive.h"
#include "tools/skin_maker/skin_package.h"

namespace tolvane::frontend::testing {
namespace {

using std::chrono::milliseconds;

const std::vector<std::u16string> kCandidates = {u"栖桐", u"输入法", u"皮肤预览", u"轻松"};

struct Selection {
  std::size_t index;
  std::uint64_t revision;
  bool operator==(const Selection&) const = default;
};

class SkinViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.setHost(window.host());
    view.setSelectionHandler([this](std::size_t index, std::uint64_t revision) {
      selections.push_back({index, revision});
    });
  }
  void install(const char* name) {
    ASSERT_TRUE(view.installPreparedSkin(BuiltinSkin(name))) << name;
  }
  FakeSkinWindow window;
  TolvaneSkinView view;
  std::vector<Selection> selections;
};

bool Inside(const PointRect& inner, const PointRect& outer) {
  return inner.x >= outer.x - 1e-9 && inner.y >= outer.y - 1e-9 &&
         inner.x + inner.width <= outer.x + outer.width + 1e-9 &&
         inner.y + inner.height <= outer.y + outer.height + 1e-9;
}

TEST_F(SkinViewTest, LaysOutTheDefaultSkinInBothOrientations) {
  install(kDefaultSkin);
  for (bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    const PointSize size = view.layoutRaw(u"qitong", kCandidates, 7, vertical, 17);
    EXPECT_EQ(view.variant(), vertical ? 1u : 0u);
    // The skin is designed at 32 pixels: 17 points draw it at 0.425 points a pixel.
    EXPECT_DOUBLE_EQ(view.scale(), 17.0 / 32 * 0.8);
    const PointRect bounds{0, 0, size.width, size.height};
    EXPECT_GE(size.width, 184 * view.scale());
    EXPECT_GE(size.height, 136 * view.scale());
    std::vector<PointRect> cells;
    for (std::size_t i = 0; i < kCandidates.size(); ++i) {
      cells.push_back(view.candidateRectAtIndex(i));
      ASSERT_GT(cells[i].width, 0) << i;
      EXPECT_TRUE(Inside(cells[i], bounds)) << i;
      EXPECT_TRUE(Inside(view.bodyRects()[i], cells[i])) << i;
      // Text keeps the skin's left margin of 40 pixels clear of the edge.
      EXPECT_GE(cells[i].x, 40 * view.scale() - 1e-9);
    }
    EXPECT_EQ(view.candidateRectAtIndex(kCandidates.size()), PointRect{});
    for (std::size_t i = 1; i < cells.size(); ++i) {
      if (vertical) {
        EXPECT_EQ(cells[i].x, cells[0].x);
        EXPECT_GE(cells[i].y, cells[i - 1].y + cells[i - 1].height);
      } else {
        EXPECT_EQ(cells[i].y, cells[0].y);
        EXPECT_GE(cells[i].x, cells[i - 1].x + cells[i - 1].width);
      }
    }
    // Later candidates are set at 70 % of the size: the first row is the tallest.
    if (vertical) {
      EXPECT_GT(cells[0].height, cells[1].height);
      // The code line lies under the list, centred.
      const PointRect code = view.rawRect();
      EXPECT_GE(code.y, cells.back().y + cells.back().height);
      EXPECT_NEAR(code.x + code.width / 2, cells[0].x + cells[0].width / 2, 0.5);
    } else {
      EXPECT_LE(view.rawRect().y + view.rawRect().height, cells[0].y);
    }
  }
}

TEST_F(SkinViewTest, AnOpaqueWindowIsCutToTheSkinsShape) {
  install(kDefaultSkin);
  const PointSize size = view.layoutRaw(u"qitong", kCandidates, 1, false, 17);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  view.outline(cr, size.width, size.height);
  // The shadow's corner is left out; the panel and its edge are in.
  EXPECT_FALSE(cairo_in_fill(cr, 0.5, 0.5));
  EXPECT_FALSE(cairo_in_fill(cr, size.width - 0.5, size.height - 0.5));
  EXPECT_TRUE(cairo_in_fill(cr, size.width / 2, size.height / 2));
  EXPECT_TRUE(cairo_in_fill(cr, 6, size.height / 2));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(SkinViewTest, CaretPaddingSetsThePanelRatherThanItsShadowAtTheCaret) {
  install(kDefaultSkin);
  view.layoutRaw(u"qitong", kCandidates, 1, false, 17);
  const CandidateSkinView::CaretPadding one = view.caretPaddingAtScale(1);
  const CandidateSkinView::CaretPadding two = view.caretPaddingAtScale(2);
  // The visible panel starts inside the picture, behind the shadow's room on the left: the
  // window moves left by that much so that the panel's edge, not the picture's, meets the caret.
  EXPECT_LT(one.below.x, 0);
  EXPECT_LT(one.above.x, 0);
  EXPECT_GT(one.below.x, -10 * view.scale() - 1);
  // The same distance in points on a screen of twice the pixels, and twice as far for a font
  // twice as large.
  EXPECT_NEAR(two.below.x, one.below.x, 1);
  view.layoutRaw(u"qitong", kCandidates, 2, false, 34);
  EXPECT_NEAR(view.caretPaddingAtScale(1).below.x, 2 * one.below.x, 1);

  TolvaneSkinView bare;
  EXPECT_EQ(bare.layoutRaw(u"a", kCandidates, 1, false, 17), (PointSize{1, 1}));
  EXPECT_EQ(bare.caretPaddingAtScale(1).below, PointLocation{});
}

TEST_F(SkinViewTest, AClickOnACandidatePassesItsIndexAndTheLayoutsRevision) {
  install(kDefaultSkin);
  view.layoutRaw(u"qitong", kCandidates, 41, false, 17);
  view.layoutRaw(u"qitong", kCandidates, 42, false, 17);
  const PointRect cell = view.candidateRectAtIndex(2);
  EXPECT_TRUE(view.pressed(cell.x + cell.width / 2, cell.y + cell.height / 2));
  EXPECT_FALSE(view.pressed(1, 1));  // the shadow corner
  EXPECT_EQ(selections, (std::vector<Selection>{{2, 42}}));

  // A narrow window cuts the row: the candidates beyond its edge get no cell.
  view.setMaximumWidth(120);
  view.layoutRaw(u"qitong", kCandidates, 43, false, 17);
  EXPECT_TRUE(view.constrainedArtwork() || view.contentSize().width <= 120);
  EXPECT_LE(view.contentSize().width, 120);
  EXPECT_EQ(view.candidateRectAtIndex(3), PointRect{});

  view.setBackgroundOnly(true);
  const PointRect first = view.candidateRectAtIndex(0);
  EXPECT_FALSE(view.pressed(first.x + 1, first.y + 1));
  EXPECT_EQ(selections.size(), 1u);
}

TEST_F(SkinViewTest, PageControlsActOnlyWhenThereIsAPageToGoTo) {
  install(kDefaultSkin);
  std::vector<std::pair<bool, std::uint64_t>> pages;
  view.setPageHandler(
      [&](bool backward, std::uint64_t revision) { pages.emplace_back(backward, revision); });
  struct Case {
    std::size_t page;
    bool hasNext;
    std::vector<std::pair<bool, std::uint64_t>> expected;  // after a click on each control
  } cases[] = {
      {0, true, {{false, 3}}},
      {2, false, {{true, 3}}},
      {1, true, {{true, 3}, {false, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    pages.clear();
    view.setPageIndex(c.page);
    view.setHasNextPage(c.hasNext);
    const PointSize size = view.layoutRaw(u"qitong", kCandidates, 3, false, 17);
    for (const PointRect& control : {view.previousRect(), view.nextRect()}) {
      ASSERT_GT(control.width, 0);
      EXPECT_LE(control.y + control.height, size.height);
      view.pressed(control.x + control.width / 2, control.y + control.height / 2);
    }
    EXPECT_EQ(pages, c.expected);
    // The two controls are the last accessible items, enabled as they act.
    const std::size_t n = view.accessibleChildCount();
    AtkObject* previous = view.accessibleChild(n - 2);
    EXPECT_STREQ(atk_object_get_name(previous), "上一页");
    AtkStateSet* states = atk_object_ref_state_set(previous);
    EXPECT_EQ(atk_state_set_contains_state(states, ATK_STATE_ENABLED), c.page > 0);
    g_object_unref(states);
    EXPECT_STREQ(atk_object_get_name(view.accessibleChild(n - 1)), "下一页");
  }
  EXPECT_TRUE(selections.empty());
}

std::string NameOf(AtkObject* object) {
  const char* name = atk_object_get_name(object);
  return name == nullptr ? "" : name;
}

// An accessible parent that counts in `added` the children added to it.
AtkObject* CountingParent(int* added) {
  AtkObject* parent = ATK_OBJECT(g_object_new(ATK_TYPE_OBJECT, nullptr));
  g_signal_connect(parent, "children-changed::add",
                   G_CALLBACK(+[](AtkObject*, guint, gpointer, gpointer counter) {
                     ++*static_cast<int*>(counter);
                   }),
                   added);
  return parent;
}

// The same content laid out again in the same place keeps old items pressable; new content
// makes them refuse.
void ExpectOldItemsPressableUntilTheContentChanges(TolvaneSkinView& view, AtkObject* item) {
  g_object_ref(item);
  view.layoutRaw(u"qitong", kCandidates, 5, true, 17);
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(item), 0));
  gint x, y, w, h;
  atk_component_get_extents(ATK_COMPONENT(item), &x, &y, &w, &h, ATK_XY_SCREEN);
  EXPECT_EQ(w, 0);  // an item of an older layout reports no frame
  view.layoutRaw(u"qitong", {u"别的", u"候选"}, 6, true, 17);
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(item), 0));
  g_object_unref(item);
}

TEST_F(SkinViewTest, CandidatesAreAtkButtonsThatPressLikeAClick) {
  install(kDefaultSkin);
  int added = 0;
  AtkObject* parent = CountingParent(&added);
  view.setAccessibleParent(parent);
  view.setHighlightedCandidateIndex(1);
  view.setCandidateAnnotations({u"", u"shu"});
  view.layoutRaw(u"qitong", kCandidates, 5, true, 17);

  ASSERT_EQ(view.accessibleChildCount(), 1 + kCandidates.size());
  EXPECT_EQ(added, static_cast<int>(1 + kCandidates.size()));
  AtkObject* code = view.accessibleChild(0);
  EXPECT_EQ(atk_object_get_role(code), ATK_ROLE_STATIC);
  EXPECT_EQ(NameOf(code), "qitong");
  EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(code)), 0);
  AtkObject* second = view.accessibleChild(2);
  EXPECT_EQ(atk_object_get_role(second), ATK_ROLE_PUSH_BUTTON);
  EXPECT_EQ(NameOf(second), "当前候选，输入法²，shu");
  EXPECT_EQ(NameOf(view.accessibleChild(1)), "栖桐");
  EXPECT_EQ(atk_object_get_parent(second), parent);
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(second)), 1);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(second), 0), "press");

  // Screen extents: the cell moved by the window's place on the screen.
  gint x, y, w, h;
  atk_component_get_extents(ATK_COMPONENT(second), &x, &y, &w, &h, ATK_XY_SCREEN);
  const PointRect cell = view.candidateRectAtIndex(1);
  EXPECT_EQ(x, std::lround(300 + cell.x));
  EXPECT_EQ(y, std::lround(200 + cell.y));
  EXPECT_GT(w, 0);

  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(second), 0));
  EXPECT_EQ(selections, (std::vector<Selection>{{1, 5}}));
  EXPECT_EQ(window.scrolled, std::vector<PointRect>{cell});

  ExpectOldItemsPressableUntilTheContentChanges(view, second);
  EXPECT_EQ(selections.size(), 2u);

  // A hidden window exposes no frames and takes no presses.
  window.visible = false;
  AtkObject* fresh = view.accessibleChild(1);
  atk_component_get_extents(ATK_COMPONENT(fresh), &x, &y, &w, &h, ATK_XY_SCREEN);
  EXPECT_EQ(w, 0);
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(fresh), 0));
  EXPECT_TRUE(view.accessibleVisibleChildren().empty());

  view.setBackgroundOnly(true);
  view.layoutRaw(u"qitong", kCandidates, 7, true, 17);
  EXPECT_EQ(view.accessibleChildCount(), 0u);
  EXPECT_EQ(selections.size(), 2u);
  view.setAccessibleParent(nullptr);
  g_object_unref(parent);
}

std::size_t FrameIndex(const TolvaneSkinView& view, const skin::PreparedSkinPointer& skin) {
  const auto& frames = skin->images.begin()->second;
  return static_cast<std::size_t>(view.currentImage(skin->images.begin()->first) - frames.data());
}

TEST_F(SkinViewTest, AnimationAdvancesWhileShownAndStopsWhenHidden) {
  const skin::PreparedSkinPointer dawn = BuiltinSkin(kAnimatedSkin);
  ASSERT_TRUE(dawn);
  ASSERT_GT(dawn->images.begin()->second.size(), 1u);
  ASSERT_TRUE(view.installPreparedSkin(dawn));
  view.layoutRaw(u"qitong", kCandidates, 1, false, 17);
  EXPECT_TRUE(view.animating());
  std::set<std::size_t> seen{FrameIndex(view, dawn)};
  const int displays = window.displays;
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] {
        seen.insert(FrameIndex(view, dawn));
        return view.frameWakeups() >= 3 && seen.size() >= 3;
      },
      milliseconds(5000)));
  EXPECT_GT(window.displays, displays);  // every frame asks for a redraw
  EXPECT_TRUE(view.animating());

  window.visible = false;
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !view.animating(); }, milliseconds(2000)));
  const std::uint64_t wakeups = view.frameWakeups();
  // Nothing is pending any more, so a hidden window is never woken again.
  platform::RunPendingEvents();
  EXPECT_EQ(view.frameWakeups(), wakeups);
  EXPECT_FALSE(view.animating());

  view.stopAnimation();
  install(kDefaultSkin);
  view.layoutRaw(u"qitong", kCandidates, 2, false, 17);
  EXPECT_FALSE(view.animating());  // a still skin needs no timer
}

skin_maker::SkinFiles FilesOf(const skin::FileMap& map) {
  skin_maker::SkinFiles files;
  for (const auto& [name, bytes] : map) {
    files[std::string(name.begin(), name.end())] = bytes;
  }
  return files;
}

TEST_F(SkinViewTest, ZipAndEncryptedFormsOfTheAnimatedSkinRenderAlike) {
  const skin::Bytes zip = BuiltinSkinBytes(kAnimatedSkin);
  const skin::Bytes encrypted = skin_maker::EncryptedSkin(FilesOf(skin::decodeArchive(zip)));
  ASSERT_EQ(std::string(encrypted.begin(), encrypted.begin() + 4), "Skin");
  const skin::PreparedSkinPointer zipSkin = skin::PrepareSkinData(&zip);
  const skin::PreparedSkinPointer containerSkin = skin::PrepareSkinData(&encrypted);
  TolvaneSkinView fromZip;
  TolvaneSkinView fromContainer;
  // Installed together, so both animation clocks start at the same moment.
  ASSERT_TRUE(fromZip.installPreparedSkin(zipSkin));
  ASSERT_TRUE(fromContainer.installPreparedSkin(containerSkin));
  for (TolvaneSkinView* v : {&fromZip, &fromContainer}) {
    v->setHighlightedCandidateIndex(1);
    v->layoutRaw(u"qitong", kCandidates, 1, false, 17);
  }
  for (double scale : {1.0, 2.0}) {
    // Both clocks started together; a frame may turn between two pictures, so a pair counts
    // only when the first view drew the same frame before and after the second.
    bool compared = false;
    for (int attempt = 0; attempt < 10 && !compared; ++attempt) {
      const Picture before = Render(fromZip, scale);
      const Picture other = Render(fromContainer, scale);
      if (Render(fromZip, scale) == before) {
        EXPECT_EQ(other, before) << "scale " << scale;
        EXPECT_NE(std::count(before.pixels.begin(), before.pixels.end(), 0u),
                  static_cast<std::ptrdiff_t>(before.pixels.size()));
        compared = true;
      }
    }
    EXPECT_TRUE(compared);
  }
}

// The default skin with "character_spacing" set in its [Display] section.
skin::PreparedSkinPointer SpacedDefaultSkin(int spacing) {
  skin_maker::SkinFiles files = FilesOf(skin::decodeArchive(BuiltinSkinBytes(kDefaultSkin)));
  for (auto& [name, bytes] : files) {
    if (!name.ends_with(".ini"))
      continue;
    std::string text(bytes.begin(), bytes.end());
    const std::string section = "[Display]\n";
    text.insert(text.find(section) + section.size(),
                "character_spacing=" + std::to_string(spacing) + "\n");
    bytes.assign(text.begin(), text.end());
  }
  const skin::Bytes zip = skin_maker::ZipSkin(files);
  return skin::PrepareSkinData(&zip);
}

TEST_F(SkinViewTest, CharacterSpacingWidensEveryCandidateByItsCharacters) {
  TolvaneSkinView plain;
  TolvaneSkinView spaced;
  ASSERT_TRUE(plain.installPreparedSkin(SpacedDefaultSkin(0)));
  ASSERT_TRUE(spaced.installPreparedSkin(SpacedDefaultSkin(10)));
  const std::vector<std::u16string> candidates = {u"输入法", u"栖桐输入法"};
  plain.layoutRaw(u"qt", candidates, 1, false, 17);
  spaced.layoutRaw(u"qt", candidates, 1, false, 17);
  // Ten skin pixels between characters: three characters of the first candidate, five and the
  // index label of the second, within the rounding to whole skin pixels.
  const double kern = 10 * spaced.scale();
  auto grown = [&](std::size_t i) {
    return spaced.bodyRects()[i].width - plain.bodyRects()[i].width;
  };
  EXPECT_NEAR(grown(0), 2 * kern, spaced.scale() + 1e-9);
  EXPECT_NEAR(grown(1), 5 * kern, spaced.scale() + 1e-9);
}

}  // namespace
}  // namespace tolvane::frontend::testing
