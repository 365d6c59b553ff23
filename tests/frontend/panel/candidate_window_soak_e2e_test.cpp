// The candidate window worked as a user works it, round after round on a private X display:
// the wheel over it changes the font size notch by notch, a click picks a candidate, and the
// built-in theme changes between rounds. Meant above all for the sanitizer build, where a stale
// reference into the window's caches is reported at once.
// TOLVANE_PANEL_ROUNDS sets the rounds (5).

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "catalog/settings/builtin_theme_names.h"
#include "frontend/panel/candidate_panel.h"
#include "frontend/panel/candidate_panel_presenter.h"
#include "panel_fixture.h"
#include "platform/main_loop.h"
#include "private_display_suite.h"

namespace tolvane::frontend {
namespace {

using testing::FakeClient;
using testing::FakeSession;

constexpr char kScheme[] = "桐码单字";

int Rounds() {
  const char* text = std::getenv("TOLVANE_PANEL_ROUNDS");
  const int rounds = text != nullptr ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 5;
}

bool Xdotool(const std::string& words) {
  return std::system(("xdotool " + words).c_str()) == 0;
}

// The middle of `button` of the window at `where`, in xdotool's words.
std::string Centre(const GdkRectangle& where, const TolvaneCandidateButton& button) {
  const PointRect& frame = button.frame;
  return std::to_string(where.x + static_cast<int>(std::lround(frame.x + frame.width / 2))) + " " +
         std::to_string(where.y + static_cast<int>(std::lround(frame.y + frame.height / 2)));
}

class CandidateWindowSoak : public testing::PrivateDisplaySuite {
 protected:
  void SetUp() override {
    panel = std::make_shared<TolvaneCandidatePanel>();
    CandidatePanelServices services;
    services.settings = [this](std::string_view) { return settings; };
    services.selectCandidate = [this](std::size_t index, std::uint64_t) {
      picked.push_back(index);
    };
    services.commitFontSize = [this](double size) {
      settings.fontSize = size;
      return true;
    };
    services.refreshPanel = [this] { refresh(); };
    presenter = std::make_unique<CandidatePanelPresenter>(panel, std::move(services));
    panel->candidateHandler = [this](const TolvaneCandidateButton& button) {
      presenter->candidateButtonPressed(button);
    };
    panel->wheelHandler = [this](const CandidateScrollEvent& event) {
      return presenter->candidateWheel(event, *session, client, kScheme);
    };
  }

  void refresh() {
    presenter->refreshPanelUsingPresentedCaret(*session, client, kScheme, true, false);
  }

  // The window's place on the screen once it shows where the panel put it, painted since
  // `paints`.
  ::testing::AssertionResult shown(std::uint64_t paints, GdkRectangle& where) {
    auto* window = static_cast<GtkWidget*>(panel->nativeWindow());
    const bool placed = platform::RunMainLoopUntil(
        [&] {
          GdkWindow* native = gtk_widget_get_window(window);
          if (native == nullptr || !gdk_window_is_viewable(native) || panel->paints() <= paints)
            return false;
          const PointRect frame = panel->frame();
          gdk_window_get_origin(native, &where.x, &where.y);
          where.width = gdk_window_get_width(native);
          where.height = gdk_window_get_height(native);
          return where.x == std::lround(frame.x) && where.y == std::lround(frame.y) &&
                 where.height == std::lround(frame.height);
        },
        std::chrono::seconds(3));
    gdk_display_sync(gdk_display_get_default());
    if (!placed)
      return ::testing::AssertionFailure() << "the window never showed in place";
    return ::testing::AssertionSuccess();
  }

  CandidateDisplaySettings settings;
  std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
  FakeClient client;
  std::vector<std::size_t> picked;
  std::shared_ptr<TolvaneCandidatePanel> panel;
  std::unique_ptr<CandidatePanelPresenter> presenter;
};

TEST_F(CandidateWindowSoak, WheelClicksAndThemeChangesRoundAfterRound) {
  session->strings = {u"栖桐", u"输入法", u"候选", u"窗口"};
  session->notes = {u"xt", u"", u"hx", u""};
  settings.showCode = true;
  client.caret = platform::ScreenRect{200, 200, 2, 22};
  const std::vector<std::string> themes = catalog::TLBuiltinCandidateThemeNames();
  ASSERT_FALSE(themes.empty());
  for (int round = 0, rounds = Rounds(); round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    settings.builtinTheme = themes[static_cast<std::size_t>(round) % themes.size()];
    std::uint64_t paints = panel->paints();
    refresh();
    GdkRectangle where{};
    ASSERT_TRUE(shown(paints, where));

    // Down and back up over the first candidate (near the corner the window keeps), each notch a
    // new size drawn before the next: from 5 to 17 notches, so that sizes whose smaller faces
    // coincide (13 and 14) are met.
    std::vector<TolvaneCandidateButton> buttons = panel->candidateButtons();
    ASSERT_GE(buttons.size(), 2u);
    ASSERT_TRUE(Xdotool("mousemove --sync " + Centre(where, buttons.front())));
    const int notches = 5 + 4 * (round % 4);
    for (int notch = 0; notch < 2 * notches; ++notch) {
      const int button = notch < notches ? 5 : 4;
      const double size = settings.fontSize;
      paints = panel->paints();
      ASSERT_TRUE(Xdotool("click " + std::to_string(button)));
      ASSERT_TRUE(platform::RunMainLoopUntil(
          [&] { return settings.fontSize != size && panel->paints() > paints; },
          std::chrono::seconds(3)))
          << "button " << button << " at " << size;
    }
    EXPECT_DOUBLE_EQ(settings.fontSize, CandidateDisplaySettings{}.fontSize);

    // A click on one of the others reaches the session.
    ASSERT_TRUE(shown(0, where));
    buttons = panel->candidateButtons();
    ASSERT_GE(buttons.size(), 2u);
    const std::size_t target = 1 + static_cast<std::size_t>(round) % (buttons.size() - 1);
    picked.clear();
    ASSERT_TRUE(Xdotool("mousemove --sync " + Centre(where, buttons[target]) + " click 1"));
    ASSERT_TRUE(
        platform::RunMainLoopUntil([&] { return !picked.empty(); }, std::chrono::seconds(3)));
    EXPECT_EQ(picked.front(), buttons[target].tag);
  }
}

}  // namespace
}  // namespace tolvane::frontend
