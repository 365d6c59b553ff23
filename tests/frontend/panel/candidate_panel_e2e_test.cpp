#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "catalog/settings/builtin_theme_names.h"
#include "frontend/panel/candidate_panel.h"
#include "frontend/panel/candidate_panel_presenter.h"
#include "frontend/panel/candidate_snapshot.h"
#include "frontend/panel/candidate_theme.h"
#include "panel_fixture.h"
#include "platform/dispatch.h"
#include "platform/main_loop.h"
#include "private_display_suite.h"

// Last: Xlib defines macros (None, Bool) that the test framework's headers use as names.
#include <gdk/gdkx.h>

namespace tolvane::frontend {
namespace {

using testing::FakeClient;
using testing::FakeSession;

constexpr char kScheme[] = "桐码单字";

class CandidatePanelE2E : public testing::PrivateDisplaySuite {
 protected:
  // With `asController`, the services' refreshPanel refreshes as the controller does.
  void build(int scale, bool asController = false) {
    presenter.reset();
    panel.reset();
    gdk_x11_display_set_window_scale(gdk_display_get_default(), scale);
    panel = std::make_shared<TolvaneCandidatePanel>();
    CandidatePanelServices services;
    services.settings = [this](std::string_view) { return settings; };
    if (asController)
      services.refreshPanel = [this] { presenter->refreshPanel(*session, client, kScheme, true); };
    services.selectCandidate = [this](std::size_t index, std::uint64_t revision) {
      selections.emplace_back(index, revision);
    };
    presenter = std::make_unique<CandidatePanelPresenter>(panel, std::move(services));
    panel->candidateHandler = [this](const TolvaneCandidateButton& button) {
      presenter->candidateButtonPressed(button);
    };
  }

  void refresh() {
    paintsBefore = panel->paints();
    presenter->refreshPanelUsingPresentedCaret(*session, client, kScheme, true, false);
  }

  // The window's real position and size on the X screen, in desktop points, once it is there.
  GdkRectangle placed() {
    GdkRectangle where{};
    auto* window = static_cast<GtkWidget*>(panel->nativeWindow());
    const PointRect frame = panel->frame();
    const int top = static_cast<int>(std::lround(frame.y));
    const int left = static_cast<int>(std::lround(frame.x));
    platform::RunMainLoopUntil(
        [&] {
          GdkWindow* native = gtk_widget_get_window(window);
          if (native == nullptr || !gdk_window_is_viewable(native))
            return false;
          gdk_window_get_origin(native, &where.x, &where.y);
          where.width = gdk_window_get_width(native);
          where.height = gdk_window_get_height(native);
          return panel->paints() > paintsBefore && where.x == left && where.y == top &&
                 where.height == static_cast<int>(std::lround(frame.height));
        },
        std::chrono::seconds(3));
    gdk_display_sync(gdk_display_get_default());
    return where;
  }

  // A frame as the server places the window: whole points.
  static GdkRectangle desktopRect(const PointRect& frame) {
    return {static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)),
            static_cast<int>(std::lround(frame.width)),
            static_cast<int>(std::lround(frame.height))};
  }

  // Handles the events waiting once the server has answered a round trip, as the main loop
  // would before the window's next frame; returns the geometries the server's notices of the
  // window report.
  std::vector<GdkRectangle> readNotices() {
    GdkWindow* native = gtk_widget_get_window(static_cast<GtkWidget*>(panel->nativeWindow()));
    GdkDisplay* display = gdk_display_get_default();
    gdk_display_sync(display);
    std::vector<GdkRectangle> reported;
    while (GdkEvent* event = gdk_display_get_event(display)) {
      if (event->type == GDK_CONFIGURE && event->configure.window == native) {
        const GdkEventConfigure& notice = event->configure;
        reported.push_back({notice.x, notice.y, notice.width, notice.height});
      }
      gtk_main_do_event(event);
      gdk_event_free(event);
    }
    return reported;
  }

  std::uint64_t paintsBefore = 0;
  CandidateDisplaySettings settings;
  std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
  FakeClient client;
  std::vector<std::pair<std::size_t, std::uint64_t>> selections;
  std::shared_ptr<TolvaneCandidatePanel> panel;
  std::unique_ptr<CandidatePanelPresenter> presenter;
};

TEST_F(CandidatePanelE2E, SitsBelowTheCaretFlipsAtTheBottomAndStaysOnScreen) {
  settings.vertical = true;
  struct Case {
    const char* name;
    platform::ScreenRect caret;
    bool above;
  } cases[] = {
      {"below", {300, 200, 2, 22}, false},
      {"flipped", {300, 770, 2, 22}, true},
      {"clamped", {1275, 200, 2, 22}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(1);
    client.caret = c.caret;
    refresh();
    ASSERT_TRUE(panel->isVisible());
    const GdkRectangle where = placed();
    ASSERT_GT(where.width, 10);
    if (c.above) {
      EXPECT_LE(where.y + where.height, c.caret.y);
      EXPECT_GE(where.y + where.height, c.caret.y - 12);
    } else {
      EXPECT_GE(where.y, c.caret.y + c.caret.height);
      EXPECT_LE(where.y, c.caret.y + c.caret.height + 12);
    }
    EXPECT_GE(where.x, 0);
    EXPECT_LE(where.x + where.width, 1280);
    EXPECT_LE(where.y + where.height, 800);
  }
}

TEST_F(CandidatePanelE2E, AListTallerThanTheScreenScrollsToTheHighlight) {
  build(1);
  settings.vertical = true;
  settings.fontSize = 80;
  session->strings.clear();
  for (int i = 0; i < 20; ++i) {
    session->strings.push_back(u"候选" + std::u16string(1, static_cast<char16_t>(u'甲' + i)));
  }
  session->highlighted = 16;
  client.caret = platform::ScreenRect{300, 100, 2, 22};
  refresh();
  const GdkRectangle where = placed();
  EXPECT_TRUE(panel->scrolled());
  EXPECT_LE(where.height, 800 - 8);
  EXPECT_GE(where.y, 0);
  EXPECT_LE(where.y + where.height, 800);
  // The highlighted candidate lies inside the visible part.
  const PointRect target = panel->candidateButtons().at(16).frame;
  EXPECT_GE(target.y, panel->scrollOffset());
  EXPECT_LE(target.y + target.height, panel->scrollOffset() + where.height + 0.5);
}

TEST_F(CandidatePanelE2E, AClickReportsTheRevisionItWasDrawnFor) {
  build(1);
  settings.vertical = true;
  client.caret = platform::ScreenRect{300, 200, 2, 22};
  refresh();
  const GdkRectangle where = placed();
  ASSERT_EQ(panel->candidateButtons().size(), 3u);
  const TolvaneCandidateButton target = panel->candidateButtons()[1];
  const std::uint64_t shown = session->candidateContentRevisionForScheme("桐码单字");
  // The session moves on before the click arrives: the click still names the drawn content.
  session->strings = {u"丁", u"戊", u"己"};
  const int x = where.x + static_cast<int>(target.frame.x + target.frame.width / 2);
  const int y = where.y + static_cast<int>(target.frame.y + target.frame.height / 2);
  const std::string command =
      "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return !selections.empty(); }, std::chrono::seconds(3)));
  EXPECT_EQ(selections[0].first, 1u);
  EXPECT_EQ(selections[0].second, shown);
  EXPECT_NE(session->candidateContentRevisionForScheme("桐码单字"), shown);
}

TEST_F(CandidatePanelE2E, MouseGesturesReachTheirHandlersWithoutFocus) {
  build(1);
  client.caret = platform::ScreenRect{300, 200, 2, 22};
  refresh();
  const GdkRectangle where = placed();
  GdkWindow* native = gtk_widget_get_window(static_cast<GtkWidget*>(panel->nativeWindow()));
  EXPECT_EQ(gdk_window_get_window_type(native), GDK_WINDOW_TEMP);  // never managed or focused
  EXPECT_FALSE(gtk_window_get_accept_focus(static_cast<GtkWindow*>(panel->nativeWindow())));

  std::vector<std::string> seen;
  CandidateScrollEvent wheel;
  panel->contextHandler = [&](const CandidatePointerEvent&) {
    seen.push_back("context");
    return true;
  };
  panel->cycleHandler = [&](const CandidatePointerEvent&) {
    seen.push_back("cycle");
    return true;
  };
  panel->wheelHandler = [&](const CandidateScrollEvent& event) {
    seen.push_back("wheel");
    wheel = event;
    return true;
  };
  struct Case {
    const char* gesture;  // xdotool words
    const char* handler;
  } cases[] = {
      {"click 3", "context"},
      {"keydown ctrl click 1 keyup ctrl", "context"},
      {"click 2", "cycle"},
      {"click 4", "wheel"},
  };
  // The free margin of the window, away from every candidate. (A second --sync move to where
  // the pointer already is would wait for a motion that never comes.)
  const std::string move = "xdotool mousemove --sync " + std::to_string(where.x + 7) + " " +
                           std::to_string(where.y + where.height / 2);
  ASSERT_EQ(std::system(move.c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gesture);
    seen.clear();
    ASSERT_EQ(std::system((std::string("xdotool ") + c.gesture).c_str()), 0);
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !seen.empty(); }, std::chrono::seconds(3)));
    EXPECT_EQ(seen.front(), c.handler);
  }
  EXPECT_GT(wheel.deltaY, 0);  // button 4 scrolls up
  EXPECT_FALSE(wheel.precise);
  EXPECT_TRUE(selections.empty());
}

// A key's change reaches the screen as soon as the waiting events are handled, without waiting
// for the window's next frame (the steps follow each other within one frame), already at the
// window's new size; nothing is ever painted at a stale size.
TEST_F(CandidatePanelE2E, ARefreshPaintsAtOnceAtTheNewSize) {
  build(1);
  struct Step {
    const char* name;
    std::vector<std::u16string> strings;
    platform::ScreenRect caret;
  } steps[] = {
      {"shown", {u"甲", u"乙"}, {300, 200, 2, 22}},
      {"grown", {u"甲乙丙丁戊", u"己庚辛", u"壬癸"}, {300, 200, 2, 22}},
      {"shrunk", {u"甲"}, {300, 200, 2, 22}},
      {"moved", {u"甲"}, {420, 260, 2, 22}},
  };
  auto* window = static_cast<GtkWidget*>(panel->nativeWindow());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    session->strings = step.strings;
    client.caret = step.caret;
    refresh();
    ASSERT_TRUE(panel->isVisible());
    platform::RunPendingEvents();
    EXPECT_GT(panel->paints(), paintsBefore);
    GdkWindow* native = gtk_widget_get_window(window);
    ASSERT_NE(native, nullptr);
    const PointRect frame = panel->frame();
    EXPECT_EQ(gdk_window_get_width(native), std::lround(frame.width));
    EXPECT_EQ(gdk_window_get_height(native), std::lround(frame.height));
    EXPECT_EQ(panel->mismatchedPaints(), 0u);
    // The paint is on the screen already: a point inside the outline shows the theme's fill.
    int x = 0;
    int y = 0;
    gdk_window_get_origin(native, &x, &y);
    GdkPixbuf* picture =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x + 8, y + 10, 1, 1);
    ASSERT_NE(picture, nullptr);
    const guchar* pixel = gdk_pixbuf_get_pixels(picture);
    const RgbaColour fill = TLThemeColour(candidateTheme("默认").background);
    EXPECT_NEAR(pixel[0], 255 * fill.red, 3);
    EXPECT_NEAR(pixel[1], 255 * fill.green, 3);
    EXPECT_NEAR(pixel[2], 255 * fill.blue, 3);
    g_object_unref(picture);
  }
  // Let the slide of the last step run out.
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !presenter->motion().isRunning(); },
                                         std::chrono::seconds(3)));
  platform::RunPendingEvents();
  EXPECT_EQ(panel->mismatchedPaints(), 0u);

  // A window on screen paints a new size at once when asked, not at its next frame.
  const PointRect frame = panel->frame();
  panel->setContentSize({frame.width + 40, frame.height + 10});
  const std::uint64_t before = panel->paints();
  panel->displayIfNeeded();
  EXPECT_GT(panel->paints(), before);
  GdkWindow* native = gtk_widget_get_window(window);
  EXPECT_EQ(gdk_window_get_width(native), std::lround(frame.width + 40));
  EXPECT_EQ(gdk_window_get_height(native), std::lround(frame.height + 10));
  EXPECT_EQ(panel->mismatchedPaints(), 0u);
}

// Keys handled back to back, as a burst arrives, are laid out and painted once for the state the
// last one left, not once per key: the first is shown at once, the rest at the next frame.
TEST_F(CandidatePanelE2E, QueuedKeysArePaintedOnceForTheLatestState) {
  build(1, true);
  session->strings = {u"子"};  // every state below is as large: none slides
  refresh();
  ASSERT_GT(placed().width, 0);
  std::size_t handled = 0;
  // Queues the keys on the main loop as the bus does, and waits until their paints are done;
  // the refreshes and paints they took.
  auto type = [&](std::u16string_view keys) {
    const std::uint64_t layouts = presenter->placementFrame();
    const std::uint64_t paints = panel->paints();
    handled = 0;
    for (char16_t key : keys) {
      platform::AsyncMain([this, key, &handled] {
        session->strings = {std::u16string(1, key)};
        ++session->rev;
        presenter->refreshPanel(*session, client, kScheme, true);
        ++handled;
      });
    }
    EXPECT_TRUE(platform::RunMainLoopUntil(
        [&] {
          return handled == keys.size() && !presenter->refreshQueued() &&
                 !panel->displayPending() && !presenter->motion().isRunning();
        },
        std::chrono::seconds(3)));
    platform::RunPendingEvents();
    return std::pair{presenter->placementFrame() - layouts, panel->paints() - paints};
  };
  // One key: one layout.
  const auto [oneLayout, onePaint] = type(u"丑");
  EXPECT_EQ(oneLayout, 1u);
  EXPECT_GE(onePaint, 1u);

  // Each of the two layouts is painted once; the window's own frame clock may paint one again.
  const std::u16string burst = u"甲乙丙丁戊己庚辛壬癸";
  const auto [layouts, paints] = type(burst);
  EXPECT_EQ(layouts, 2u);
  EXPECT_GE(paints, 1u);
  EXPECT_LE(paints, layouts + 1);
  ASSERT_EQ(panel->candidateButtons().size(), 1u);
  EXPECT_NE(panel->candidateButtons()[0].toolTip.find(burst.back()), std::u16string::npos);
}

// On a busy machine the window's requests overtake the server's notices of them: the notices of
// earlier geometries arrive after the window was given a newer one, on screen or hidden. The
// server only ever has the window at one of its frames (never the new position at the old
// size), the next change still paints at once at its size, and the window is where its frame
// is, shown again included.
TEST_F(CandidatePanelE2E, LateNoticesOfEarlierGeometriesHoldNothingBack) {
  struct Case {
    const char* name;
    bool hiddenMeanwhile;
  } cases[] = {{"on screen", false}, {"shown again", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(1);
    session->strings = {u"甲"};
    refresh();
    placed();
    const PointRect start = panel->frame();
    std::vector<GdkRectangle> frames{desktopRect(start)};
    for (const double step : {40.0, 0.0, 20.0}) {
      panel->setContentSize({start.width + step, start.height + step / 4});
      panel->setFrameOrigin({start.x + step, start.y - step / 4});
      panel->displayIfNeeded();
      frames.push_back(desktopRect(panel->frame()));
    }
    if (c.hiddenMeanwhile) {
      panel->orderOut();
    }
    for (const GdkRectangle& reported : readNotices()) {
      EXPECT_TRUE(std::any_of(
          frames.begin(), frames.end(),
          [&](const GdkRectangle& frame) { return gdk_rectangle_equal(&frame, &reported); }))
          << reported.x << "," << reported.y << " " << reported.width << "×" << reported.height;
    }

    panel->setContentSize({start.width + 60, start.height + 10});
    panel->setFrameOrigin({start.x + 30, start.y + 5});
    panel->orderFront();
    const std::uint64_t before = panel->paints();
    panel->displayIfNeeded();
    EXPECT_GT(panel->paints(), before);
    EXPECT_EQ(panel->mismatchedPaints(), 0u);
    GdkRectangle server{};
    GdkWindow* native = gtk_widget_get_window(static_cast<GtkWidget*>(panel->nativeWindow()));
    gdk_window_get_geometry(native, &server.x, &server.y, &server.width, &server.height);
    const GdkRectangle wanted = desktopRect(panel->frame());
    EXPECT_TRUE(gdk_rectangle_equal(&server, &wanted))
        << server.x << "," << server.y << " " << server.width << "×" << server.height;
  }
}

// Every theme in both orientations at scales 1 and 2, as the screen shows it. Without a
// compositor the panel is solid: its fill is the theme's background made opaque. Set
// TOLVANE_PANEL_SHOTS to a folder to keep the pictures.
TEST_F(CandidatePanelE2E, EveryThemeDrawsSolidAtBothScales) {
  const char* shots = std::getenv("TOLVANE_PANEL_SHOTS");
  session->strings = {u"栖桐", u"输入法", u"候选", u"窗口", u"主题"};
  session->notes = {u"xt", u"", u"hx", u"", u""};
  session->highlighted = 1;
  settings.showCode = true;
  settings.fontSize = 20;
  for (const int scale : {1, 2}) {
    build(scale);
    for (const bool vertical : {false, true}) {
      for (const std::string& theme : catalog::TLBuiltinCandidateThemeNames()) {
        SCOPED_TRACE(theme + (vertical ? " vertical" : " horizontal") + " ×" +
                     std::to_string(scale));
        settings.builtinTheme = theme;
        settings.vertical = vertical;
        client.caret = platform::ScreenRect{100 * scale, 100 * scale, 2 * scale, 22 * scale};
        refresh();
        const GdkRectangle where = placed();
        ASSERT_GT(where.width, 20);
        GdkWindow* root = gdk_get_default_root_window();
        GdkPixbuf* picture =
            gdk_pixbuf_get_from_window(root, where.x, where.y, where.width, where.height);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_width(picture), where.width * scale);
        // A point inside the outline, left of every text.
        const int px = 8 * scale;
        const int py = where.height * scale / 2;
        const guchar* pixel = gdk_pixbuf_get_pixels(picture) +
                              py * gdk_pixbuf_get_rowstride(picture) +
                              px * gdk_pixbuf_get_n_channels(picture);
        const RgbaColour background = TLThemeColour(candidateTheme(theme).background);
        const double a = background.alpha >= 0.5 ? 1 : background.alpha;
        const double base = background.alpha >= 0.5 ? 0 : 1 - a;
        EXPECT_NEAR(pixel[0], 255 * (background.red * a + base), 3);
        EXPECT_NEAR(pixel[1], 255 * (background.green * a + base), 3);
        EXPECT_NEAR(pixel[2], 255 * (background.blue * a + base), 3);
        if (shots != nullptr) {
          const std::string file = std::string(shots) + "/" + theme +
                                   (vertical ? "-vertical" : "-horizontal") + "@" +
                                   std::to_string(scale) + "x.png";
          gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr);
          // The same window as a compositing desktop shows it, shadow and alpha included.
          const std::vector<std::uint8_t> png = TLCandidateSnapshot(*panel);
          std::ofstream(file.substr(0, file.size() - 4) + "-translucent.png", std::ios::binary)
              .write(reinterpret_cast<const char*>(png.data()),
                     static_cast<std::streamsize>(png.size()));
        }
        g_object_unref(picture);
      }
    }
  }
}

}  // namespace
}  // namespace tolvane::frontend
