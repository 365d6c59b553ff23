/*
 * Opens real GTK menus on the suite's display and drives them through GTK's own menu shell calls.
 * A test hands a menu to TLPopUpMenu, then runs the main loop until the menu is mapped or its
 * close callback has run. The helpers find menus and sample windows by walking GTK's list of
 * toplevel windows. That list is shared by the whole process, so a test that opens a menu also
 * waits for it to close before it ends.
 */
#include <gmock/gmock.h>
#include <gtk/gtk.h>
#include <gtkmm.h>

#include "display_fixture.h"
#include "frontend/menus/gtk_menu_view.h"
#include "frontend/menus/skin_sample_window.h"
#include "menu_fixture.h"
#include "other_client_grab.h"
#include "platform/main_loop.h"

namespace tolvane::frontend::testing {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

// Records what the menu view tells a menu's delegate.
class RecordingDelegate : public MenuDelegate {
 public:
  // Calls in the order they came, each with the menu's or item's title; "highlight none" stands
  // for a null item.
  std::vector<std::string> events;
  void menuWillOpen(Menu& menu) override { events.push_back("open " + menu.title); }
  void willHighlightItem(Menu&, const MenuItem* item) override {
    events.push_back(item ? "highlight " + item->title : "highlight none");
  }
  void menuDidClose(Menu& menu) override { events.push_back("close " + menu.title); }
};

// The pop-up menus on screen, topmost last.
std::vector<GtkMenuShell*> OpenMenuShells() {
  std::vector<GtkMenuShell*> shells;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it; it = it->next) {
    // GTK shows a menu inside a toplevel window of its own, so the menu is that window's child.
    // The mapped check leaves out menus that exist but are not on screen.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(it->data));
    if (child && GTK_IS_MENU(child) && gtk_widget_get_mapped(child))
      shells.push_back(GTK_MENU_SHELL(child));
  }
  // Frees only the list. The widgets stay GTK's and the returned pointers hold no reference, so
  // callers fetch them again after a menu has closed.
  g_list_free(windows);
  return shells;
}

// The index counts from zero in the shell's child order; the tests pass an item's position in the
// menu's items. An index past the end gives null.
GtkWidget* ChildAt(GtkMenuShell* shell, std::size_t index) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  GtkWidget* child = GTK_WIDGET(g_list_nth_data(children, static_cast<guint>(index)));
  g_list_free(children);
  return child;
}

// Visible windows that are neither menus nor the menu's one-pixel anchor.
std::vector<GtkWindow*> OtherVisibleWindows() {
  std::vector<GtkWindow*> found;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it; it = it->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(it->data));
    // A window without a child still counts if it is mapped and wider than one pixel.
    if (gtk_widget_get_mapped(GTK_WIDGET(it->data)) && !(child && GTK_IS_MENU(child)) &&
        gtk_widget_get_allocated_width(GTK_WIDGET(it->data)) > 1)
      found.push_back(GTK_WINDOW(it->data));
  }
  g_list_free(windows);
  return found;
}

// A menu with a single item that does nothing when chosen.
MenuPointer OneItemMenu() {
  MenuPointer menu = NewMenu("栖桐输入法");
  menu->items.push_back(ActionItem("说明书", MenuAction::kShowManual, "manual"));
  return menu;
}

class GtkMenuViewTest : public MenuTest {
 protected:
  static void SetUpTestSuite() {
    display_ = new PrivateDisplay();
    // Fills gtkmm's type and wrapper tables without a Gtk::Main object; the C++ wrappers used
    // below, such as Gtk::Clipboard, rely on them.
    Gtk::Main::init_gtkmm_internals();
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }

  // One display serves the whole suite; it is static because the suite's set-up and tear-down
  // hooks are.
  static PrivateDisplay* display_;
};
PrivateDisplay* GtkMenuViewTest::display_ = nullptr;

TEST_F(GtkMenuViewTest, HighlightsReachTheDelegateAndAChosenItemIsPerformed) {
  auto delegate = std::make_shared<RecordingDelegate>();
  MenuPointer menu = NewMenu("栖桐输入法");
  menu->delegate = delegate;
  MenuItem manual = ActionItem("说明书", MenuAction::kShowManual, "manual");
  MenuItem settings = ActionItem("设置", MenuAction::kShowSettings, "settings");
  MenuItem disabled = ActionItem("导出码表", MenuAction::kShowSettings, "export");
  disabled.enabled = false;
  // The target is set before the push because the menu stores a copy: a later change to these
  // locals would not reach it.
  for (MenuItem* item : {&manual, &settings, &disabled}) {
    item->target = controller_.menuTargetHandle();
    menu->items.push_back(*item);
  }
  bool closed = false;
  TLPopUpMenu(menu, [&] { closed = true; });
  ASSERT_TRUE(platform::RunMainLoopUntil([] { return !OpenMenuShells().empty(); }, 10s));

  const MenuGeometry geometry = TLPopUpMenuGeometry(*menu);
  EXPECT_FALSE(geometry.menuFrame.empty());
  ASSERT_EQ(geometry.screens.size(), 1u);
  EXPECT_EQ(geometry.screens[0].visibleFrame, (SampleRect{0, 0, 1280, 800}));
  EXPECT_FALSE(gtk_widget_get_sensitive(ChildAt(OpenMenuShells().back(), 2)));

  GtkMenuShell* shell = OpenMenuShells().back();
  // Selecting comes first so that the delegate hears of the highlight. Activating then performs
  // the item, and TRUE makes GTK close the menu afterwards.
  gtk_menu_shell_select_item(shell, ChildAt(shell, 1));
  gtk_menu_shell_activate_item(shell, ChildAt(shell, 1), TRUE);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return closed; }, 10s));
  EXPECT_THAT(log_.windows, ElementsAre("settings"));
  // The window log must match exactly, so the action ran once and no other did. The delegate's
  // events may hold further highlights and are not checked for order.
  EXPECT_THAT(delegate->events,
              ::testing::IsSupersetOf({"open 栖桐输入法", "highlight 设置", "close 栖桐输入法"}));
  EXPECT_TRUE(OpenMenuShells().empty());
}

// The other client's grab keeps the menu from opening at first, but the request stays pending:
// after the release the menu appears without a second TLPopUpMenu call, and the close callback has
// not run in between.
TEST_F(GtkMenuViewTest, AMenuRefusedTheKeyboardOpensOnceTheOtherClientLetsGo) {
  OtherClientGrab grab;
  ASSERT_TRUE(grab.held());
  bool closed = false;
  TLPopUpMenu(OneItemMenu(), [&] { closed = true; });
  EXPECT_TRUE(OpenMenuShells().empty());
  grab.release();
  ASSERT_TRUE(platform::RunMainLoopUntil([] { return !OpenMenuShells().empty(); }, 10s));
  EXPECT_FALSE(closed);
  gtk_menu_shell_deactivate(OpenMenuShells().back());
  EXPECT_TRUE(platform::RunMainLoopUntil([&] { return closed; }, 10s));
}

// With the grab never released, the view gives up and still runs the close callback, so a caller
// waiting for it is not left hanging. The second menu shows that the failed attempt leaves nothing
// behind that blocks the next.
TEST_F(GtkMenuViewTest, AMenuNeverGivenTheKeyboardEndsClosedAndTheNextOneOpens) {
  OtherClientGrab grab;
  ASSERT_TRUE(grab.held());
  bool closed = false;
  TLPopUpMenu(OneItemMenu(), [&] { closed = true; });
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return closed; }, 10s));
  EXPECT_TRUE(OpenMenuShells().empty());
  grab.release();
  // Still true from the first menu; without this the last wait would end at once.
  closed = false;
  TLPopUpMenu(OneItemMenu(), [&] { closed = true; });
  ASSERT_TRUE(platform::RunMainLoopUntil([] { return !OpenMenuShells().empty(); }, 10s));
  gtk_menu_shell_deactivate(OpenMenuShells().back());
  EXPECT_TRUE(platform::RunMainLoopUntil([&] { return closed; }, 10s));
}

TEST_F(GtkMenuViewTest, CopiesAPictureToTheClipboard) {
  // Width and height differ, so swapped dimensions would show in the pasted picture.
  Glib::RefPtr<Gdk::Pixbuf> picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, 6, 4);
  picture->fill(0x336699ff);
  gchar* buffer = nullptr;
  gsize size = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(picture->gobj(), &buffer, &size, "png", nullptr, nullptr));
  // Copies the bytes into the vector, so GLib's buffer can be freed before the clipboard is used.
  const PngData png = std::make_shared<const std::vector<std::uint8_t>>(buffer, buffer + size);
  g_free(buffer);

  ASSERT_TRUE(TLCopyPngToClipboard(png));
  // Runs the main loop until the clipboard answers, then decodes the picture; a null result means
  // no image was there.
  Glib::RefPtr<Gdk::Pixbuf> pasted = Gtk::Clipboard::get()->wait_for_image();
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->get_width(), 6);
  EXPECT_EQ(pasted->get_height(), 4);
  // Three bytes that are no PNG must be refused.
  EXPECT_FALSE(TLCopyPngToClipboard(
      std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3})));
}

TEST_F(GtkMenuViewTest, HighlightedThemeShowsASampleBesideTheMenu) {
  TLConfigureDesktopSkinPreview(nullptr);
  MenuPointer menu = NewMenu("内置主题");
  for (const std::string name : {"默认", "星夜"}) {
    MenuItem item = ActionItem(name, MenuAction::kChooseBuiltinTheme, "theme/" + name);
    // The represented value is the theme name that the preview callback is offered.
    item.represented = name;
    menu->items.push_back(item);
  }
  std::vector<std::optional<std::string>> offered;
  TLAttachSkinMenuPreview(*menu, true, {}, 20, false, {{"showCode", true}}, nullptr,
                          [&](const TLSkinMenuPreview*, const std::optional<std::string>& name,
                              bool, const skin::PreparedSkinPointer&) {
                            offered.push_back(name);
                            // False means that no live preview took the theme, so the view falls
                            // back to a sample window, which OtherVisibleWindows then finds.
                            return false;  // no candidate window to show it in
                          });
  bool closed = false;
  TLPopUpMenu(menu, [&] { closed = true; });
  ASSERT_TRUE(platform::RunMainLoopUntil([] { return !OpenMenuShells().empty(); }, 10s));
  GtkMenuShell* shell = OpenMenuShells().back();
  gtk_menu_shell_select_item(shell, ChildAt(shell, 1));
  ASSERT_TRUE(platform::RunMainLoopUntil([] { return !OtherVisibleWindows().empty(); }, 10s));
  EXPECT_EQ(offered, (std::vector<std::optional<std::string>>{"星夜"}));

  const MenuGeometry geometry = TLPopUpMenuGeometry(*menu);
  int x = 0;
  int y = 0;
  gtk_window_get_position(OtherVisibleWindows()[0], &x, &y);
  // The sample's left edge must lie at least kSampleGap beyond the menu's right edge, with one
  // pixel of tolerance.
  EXPECT_GE(x, geometry.menuFrame.maxX() + kSampleGap - 1);

  gtk_menu_shell_deactivate(shell);
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return closed && OtherVisibleWindows().empty(); }, 10s));
  TLConfigureSkinPreview({});
}

TEST_F(GtkMenuViewTest, LivePreviewStaysUpWhileThePointerMovesToTheNextItem) {
  MenuPointer menu = NewMenu("内置主题");
  for (const std::string name : {"默认", "星夜"}) {
    MenuItem item = ActionItem(name, MenuAction::kChooseBuiltinTheme, "theme/" + name);
    item.represented = name;
    menu->items.push_back(item);
  }
  std::vector<std::optional<std::string>> offered;
  TLAttachSkinMenuPreview(*menu, true, {}, 20, false, {}, nullptr,
                          [&](const TLSkinMenuPreview*, const std::optional<std::string>& name,
                              bool, const skin::PreparedSkinPointer&) {
                            offered.push_back(name);
                            // True means that the live preview took the theme.
                            return true;
                          });
  bool closed = false;
  TLPopUpMenu(menu, [&] { closed = true; });
  ASSERT_TRUE(platform::RunMainLoopUntil([] { return !OpenMenuShells().empty(); }, 10s));
  GtkMenuShell* shell = OpenMenuShells().back();
  gtk_menu_shell_select_item(shell, ChildAt(shell, 0));
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return offered.size() == 1; }, 10s));
  gtk_menu_shell_select_item(shell, ChildAt(shell, 1));
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return offered.size() == 2; }, 10s));
  gtk_menu_shell_deactivate(shell);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return closed; }, 10s));
  // The empty name comes once, at the end, when the menu closes. Had moving from the first item to
  // the second ended the preview, an empty name would stand between the two themes; the wait for
  // two entries alone would not notice that.
  EXPECT_EQ(offered, (std::vector<std::optional<std::string>>{"默认", "星夜", std::nullopt}));
}

TEST_F(GtkMenuViewTest, SkinsNeedASkinViewForASample) {
  // Made without a skin view: a sample that is not built in gets no size even though it carries a
  // prepared skin, while a built-in theme is laid out by the same window.
  const std::unique_ptr<SkinSampleWindow> window = TLMakeSkinSampleWindow(nullptr);
  SkinSample sample;
  sample.builtin = false;
  sample.prepared = std::make_shared<const skin::TLPreparedSkin>();
  EXPECT_FALSE(window->layOut(sample));
  sample.builtin = true;
  sample.theme = "纸";
  sample.candidates = TLSampleCandidates();
  sample.fontSize = 20;
  sample.maximumWidth = 1280;
  const auto size = window->layOut(sample);
  ASSERT_TRUE(size);
  EXPECT_GT(size->first, size->second);
}

}  // namespace
}  // namespace tolvane::frontend::testing
