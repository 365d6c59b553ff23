#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "frontend/panel/candidate_panel.h"
#include "frontend/skin_view/panel_skin_view_host.h"
#include "frontend/skin_view/skin_view.h"
#include "platform/main_loop.h"
#include "skin_view_fixture.h"
#include "tests/frontend/notice/display_fixture.h"

// Last: Xlib's macros would clash with names in the headers above.
#include <gdk/gdkx.h>

namespace tolvane::frontend::testing {
namespace {

class SkinViewE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    display_ = new PrivateDisplay;
  }
  static void TearDownTestSuite() {
    platform::RunPendingEvents();
    delete display_;
  }
  static PrivateDisplay* display_;
};

PrivateDisplay* SkinViewE2E::display_ = nullptr;

const std::vector<std::u16string> kCandidates = {u"栖桐", u"输入法", u"皮肤预览", u"轻松"};

// The texts of the labels inside `widget`, its internal children included.
void CollectLabels(GtkWidget* widget, std::vector<std::string>& texts) {
  if (GTK_IS_LABEL(widget)) {
    texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          CollectLabels(child, *static_cast<std::vector<std::string>*>(data));
        },
        &texts);
  }
}

// The texts shown by visible windows other than `except`.
std::vector<std::string> ShownLabels(GtkWidget* except) {
  std::vector<std::string> texts;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr; it = it->next) {
    auto* window = static_cast<GtkWidget*>(it->data);
    if (window != except && gtk_widget_get_visible(window)) {
      CollectLabels(window, texts);
    }
  }
  g_list_free(windows);
  return texts;
}

// Takes the picture of `native`, kept in `shots` when set, and finds the felt between the code
// line and the first candidate, near the left edge.
void ExpectTheFelt(GdkWindow* native, double contentWidth, const char* shots, int scale) {
  const int width = gdk_window_get_width(native);
  const int height = gdk_window_get_height(native);
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(native, 0, 0, width, height);
  ASSERT_NE(picture, nullptr);
  if (shots != nullptr) {
    const std::string file =
        std::string(shots) + "/window-default@" + std::to_string(scale) + "x.png";
    gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr);
  }
  const int px = static_cast<int>(std::lround(12 * gdk_pixbuf_get_width(picture) / contentWidth));
  const int py = gdk_pixbuf_get_height(picture) / 2;
  const guchar* pixel = gdk_pixbuf_get_pixels(picture) + py * gdk_pixbuf_get_rowstride(picture) +
                        px * gdk_pixbuf_get_n_channels(picture);
  EXPECT_GT(pixel[0], 230);
  EXPECT_GT(pixel[1], 225);
  EXPECT_GT(pixel[2], 215);
  g_object_unref(picture);
}

// Moves the pointer to the device pixel (x, y) and clicks there.
void ClickAt(int x, int y) {
  const std::string click =
      "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1";
  ASSERT_EQ(std::system(click.c_str()), 0);
}

// The default skin in a real candidate window at scales 1 and 2: it is drawn, its shape cuts
// a click on a candidate selects it with the
// revision it was drawn for, and its ATK items sit where the candidates are on the screen.
// Set TOLVANE_SKIN_SHOTS to a folder to keep the pictures.
TEST_F(SkinViewE2E, TheDefaultSkinDrawsAndTakesClicksInARealWindow) {
  const char* shots = std::getenv("TOLVANE_SKIN_SHOTS");
  for (const int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    gdk_x11_display_set_window_scale(gdk_display_get_default(), scale);
    TolvaneCandidatePanel panel;
    TolvaneSkinView view;
    view.setHost(PanelSkinViewHost(panel));
    std::vector<std::pair<std::size_t, std::uint64_t>> selections;
    view.setSelectionHandler([&](std::size_t index, std::uint64_t revision) {
      selections.emplace_back(index, revision);
    });
    ASSERT_TRUE(view.installPreparedSkin(BuiltinSkin(kDefaultSkin)));
    view.setLayoutBackingScale(scale);
    view.setHighlightedCandidateIndex(1);
    const PointSize size = view.layoutRaw(u"qitong", kCandidates, 9, false, 17);
    panel.setContentView(&view);
    panel.setContentSize(size);
    panel.setFrameOrigin({200, 150});
    panel.orderFront();

    GtkWidget* window = static_cast<GtkWidget*>(panel.nativeWindow());
    ASSERT_TRUE(platform::RunMainLoopUntil(
        [&] {
          GdkWindow* native = gtk_widget_get_window(window);
          return native != nullptr && gdk_window_is_viewable(native) && panel.paints() > 0;
        },
        std::chrono::seconds(3)));
    gdk_display_sync(gdk_display_get_default());
    platform::RunPendingEvents();
    GdkWindow* native = gtk_widget_get_window(window);
    int x = 0, y = 0;
    gdk_window_get_origin(native, &x, &y);
    ASSERT_NO_FATAL_FAILURE(ExpectTheFelt(native, size.width, shots, scale));

    const PointRect cell = view.candidateRectAtIndex(2);
    // The pointer moves in device pixels.
    ASSERT_NO_FATAL_FAILURE(ClickAt(static_cast<int>((x + cell.x + cell.width / 2) * scale),
                                    static_cast<int>((y + cell.y + cell.height / 2) * scale)));
    ASSERT_TRUE(
        platform::RunMainLoopUntil([&] { return !selections.empty(); }, std::chrono::seconds(3)));
    EXPECT_EQ(selections.front(), (std::pair<std::size_t, std::uint64_t>{2, 9}));

    AtkObject* item = view.accessibleChild(3);  // after the code line
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(atk_object_get_parent(item), PanelDrawingAccessible(panel));
    gint ax, ay, aw, ah;
    atk_component_get_extents(ATK_COMPONENT(item), &ax, &ay, &aw, &ah, ATK_XY_SCREEN);
    EXPECT_NEAR(ax, x + cell.x, 1);
    EXPECT_NEAR(ay, y + cell.y, 1);
    panel.orderOut();
    atk_component_get_extents(ATK_COMPONENT(item), &ax, &ay, &aw, &ah, ATK_XY_SCREEN);
    EXPECT_EQ(aw, 0);
    panel.setContentView(nullptr);
  }
}

// The drawing area's children are the view's accessible items, the code line first.
void ExpectTheContentsItems(AtkObject* area, TolvaneSkinView& view) {
  const std::size_t count = view.accessibleChildCount();
  ASSERT_EQ(count, 1 + kCandidates.size());  // the code line, then the candidates
  ASSERT_EQ(atk_object_get_n_accessible_children(area), static_cast<gint>(count));
  for (std::size_t i = 0; i < count; ++i) {
    AtkObject* child = atk_object_ref_accessible_child(area, static_cast<gint>(i));
    EXPECT_EQ(child, view.accessibleChild(i)) << i;
    EXPECT_EQ(atk_object_get_parent(child), area) << i;
    if (child != nullptr) {
      g_object_unref(child);
    }
  }
  EXPECT_EQ(atk_object_ref_accessible_child(area, static_cast<gint>(count)), nullptr);
  EXPECT_EQ(atk_object_ref_accessible_child(area, -1), nullptr);
}

// With the pointer at the content point (cx, cy), GTK's tooltip query shows `expected`.
void ExpectGtkTooltip(TolvaneCandidatePanel& panel, double cx, double cy,
                      const std::string& expected) {
  GtkWidget* window = static_cast<GtkWidget*>(panel.nativeWindow());
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] {
        GdkWindow* native = gtk_widget_get_window(window);
        return native != nullptr && gdk_window_is_viewable(native);
      },
      std::chrono::seconds(3)));
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
  const std::string move = "xdotool mousemove --sync " + std::to_string(x + static_cast<int>(cx)) +
                           " " + std::to_string(y + static_cast<int>(cy));
  ASSERT_EQ(std::system(move.c_str()), 0);
  gtk_widget_trigger_tooltip_query(gtk_bin_get_child(GTK_BIN(window)));
  EXPECT_TRUE(platform::RunMainLoopUntil(
      [&] {
        const std::vector<std::string> shown = ShownLabels(window);
        return std::find(shown.begin(), shown.end(), expected) != shown.end();
      },
      std::chrono::seconds(3)));
}

// The window's drawing area answers its accessible children from the content it shows now, a
// press on one selects that candidate, and its tooltips fall back from the window's own buttons
// to the content's.
TEST_F(SkinViewE2E, TheWindowExposesTheContentsItemsAndTooltips) {
  gdk_x11_display_set_window_scale(gdk_display_get_default(), 1);
  TolvaneCandidatePanel panel;
  TolvaneSkinView view;
  view.setHost(PanelSkinViewHost(panel));
  std::vector<std::pair<std::size_t, std::uint64_t>> selections;
  view.setSelectionHandler(
      [&](std::size_t index, std::uint64_t revision) { selections.emplace_back(index, revision); });
  ASSERT_TRUE(view.installPreparedSkin(BuiltinSkin(kDefaultSkin)));
  view.setCandidateAnnotations({u"", u"注释"});
  const PointSize size = view.layoutRaw(u"qitong", kCandidates, 4, false, 17);
  AtkObject* area = PanelDrawingAccessible(panel);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(atk_object_get_n_accessible_children(area), 0);
  panel.setContentView(&view);
  panel.setContentSize(size);
  panel.setFrameOrigin({200, 150});
  panel.orderFront();

  ASSERT_NO_FATAL_FAILURE(ExpectTheContentsItems(area, view));

  AtkObject* second = atk_object_ref_accessible_child(area, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(second), 0), "press");
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(second), 0));
  g_object_unref(second);
  EXPECT_EQ(selections, (std::vector<std::pair<std::size_t, std::uint64_t>>{{1, 4}}));

  const PointRect cell = view.candidateRectAtIndex(1);
  const PointRect code = view.rawRect();
  const double cx = cell.x + cell.width / 2;
  const double cy = cell.y + cell.height / 2;
  struct Case {
    double x, y;
    std::u16string text;
  };
  const Case cases[] = {
      {cx, cy, u"输入法\n注释"},
      {code.x + code.width / 2, code.y + code.height / 2, u"qitong"},
      {-5, -5, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(panel.toolTipAt(c.x, c.y), c.text) << c.x << "," << c.y;
  }
  // The same text through GTK's own tooltip query with the pointer over the candidate.
  ASSERT_NO_FATAL_FAILURE(ExpectGtkTooltip(panel, cx, cy, "输入法\n注释"));

  panel.setCandidateButtons({{cell, 1, 4, u"按钮"}});
  EXPECT_EQ(panel.toolTipAt(cx, cy), u"按钮");

  panel.setContentView(nullptr);
  EXPECT_EQ(atk_object_get_n_accessible_children(area), 0);
  EXPECT_EQ(atk_object_ref_accessible_child(area, 0), nullptr);
  EXPECT_EQ(panel.toolTipAt(code.x + 1, code.y + 1), u"");
  panel.orderOut();
}

}  // namespace
}  // namespace tolvane::frontend::testing
