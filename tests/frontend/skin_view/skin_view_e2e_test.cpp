#include <atk/atk.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "frontend/panel/candidate_panel.h"
#include "frontend/skin_view/panel_skin_view_host.h"
#include "frontend/skin_view/skin_view.h"
#include "platform/main_loop.h"
#include "skin_view_fixture.h"

// Last: Xlib's macros would clash with names in the headers above.
#include <gdk/gdkx.h>

namespace tolvane::frontend::testing {
namespace {

// A private X server, started once for the program; it reports its display number when ready.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) {
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::close(fds[0]);
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, STDOUT_FILENO);
      ::dup2(quiet, STDERR_FILENO);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    char c = 0;
    ssize_t got;
    while ((got = ::read(fds[0], &c, 1)) != 0) {
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0 || c == '\n') {
        break;
      }
      name_.push_back(c);
    }
    ::close(fds[0]);
    if (!name_.empty()) {
      name_.insert(0, ":");
    }
  }
  ~PrivateDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

class SkinViewE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new PrivateDisplay;
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display_->name().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  static void TearDownTestSuite() {
    platform::RunPendingEvents();
    delete display_;
  }
  static PrivateDisplay* display_;
};

PrivateDisplay* SkinViewE2E::display_ = nullptr;

const std::vector<std::u16string> kCandidates = {u"栖桐", u"输入法", u"皮肤预览", u"轻松"};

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
    panel.setFrameOrigin({200, -(150 + size.height)});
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
    const int width = gdk_window_get_width(native);
    const int height = gdk_window_get_height(native);
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(native, 0, 0, width, height);
    ASSERT_NE(picture, nullptr);
    if (shots != nullptr) {
      const std::string file =
          std::string(shots) + "/window-default@" + std::to_string(scale) + "x.png";
      gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr);
    }
    // The felt shows between the code line and the first candidate, near the left edge.
    const int px = static_cast<int>(std::lround(12 * gdk_pixbuf_get_width(picture) / size.width));
    const int py = gdk_pixbuf_get_height(picture) / 2;
    const guchar* pixel = gdk_pixbuf_get_pixels(picture) + py * gdk_pixbuf_get_rowstride(picture) +
                          px * gdk_pixbuf_get_n_channels(picture);
    EXPECT_GT(pixel[0], 230);
    EXPECT_GT(pixel[1], 225);
    EXPECT_GT(pixel[2], 215);
    g_object_unref(picture);

    const PointRect cell = view.candidateRectAtIndex(2);
    // The pointer moves in device pixels.
    const int cx = static_cast<int>((x + cell.x + cell.width / 2) * scale);
    const int cy = static_cast<int>((y + cell.y + cell.height / 2) * scale);
    const std::string click =
        "xdotool mousemove --sync " + std::to_string(cx) + " " + std::to_string(cy) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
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

}  // namespace
}  // namespace tolvane::frontend::testing
