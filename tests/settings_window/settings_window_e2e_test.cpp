/*
 * Runs the real GTK settings window and its sheets on a private display, acting as a user would:
 * searching, choosing, typing, clicking and pressing keys. Widgets are looked up by their visible
 * text or name, so a test first searches for a setting and lets the main loop settle before it
 * touches the row. After a save the tests run the main loop until the model is idle, then read the
 * settings through a fresh catalog. The last test opens several windows in turn to check which
 * page is remembered.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "catalog/settings/shortcut_rules.h"
#include "display_fixture.h"
#include "platform/main_loop.h"
#include "settings_window/model/settings_page_memory.h"
#include "settings_window/settings_window.h"
#include "settings_window/view/font_editor.h"
#include "settings_window/view/preferences_window.h"
#include "settings_window/view/shortcut_editor.h"
#include "settings_window_fixture.h"
#include "settings_window_view.h"

namespace tolvane::settings_window::testing {
namespace {

class SettingsWindowE2E : public ::testing::Test {
 protected:
  // One display serves the whole suite. It is created before the gtkmm internals are set up and
  // before a test makes its first widget.
  static void SetUpTestSuite() {
    display_ = new frontend::testing::PrivateDisplay();
    Gtk::Main::init_gtkmm_internals();
  }
  static void TearDownTestSuite() { delete display_; }
  // Every test starts without a page remembered by an earlier one.
  SettingsWindowE2E() { std::filesystem::remove(TLUserDefaultsFile()); }

  static frontend::testing::PrivateDisplay* display_;
  // The data root is declared before the catalog that reads from it, so it is also destroyed after
  // it.
  DataRoot root_;
  std::unique_ptr<catalog::TolvaneSchemaCatalog> catalog_ = root_.makeCatalog();
};
frontend::testing::PrivateDisplay* SettingsWindowE2E::display_ = nullptr;

TEST_F(SettingsWindowE2E, SearchChangePageSizeAndSave) {
  EXPECT_TRUE(TLCheckpointSettings()) << "no window yet: nothing to keep";
  PreferencesWindow window(catalog_.get(), root_.path());
  window.show();
  Settle();
  EXPECT_EQ(window.statusText(), "已读取配置");
  EXPECT_EQ(window.sidebarTitles().front(), "系统");

  window.setSearch("每页候选");
  Settle();
  EXPECT_EQ(window.section(), 3u) << "the only match is on the candidate-window page";
  EXPECT_EQ(window.sidebarTitles()[3], "候选窗 (1)");
  auto* pageSize = FindWidget<Gtk::ComboBoxText>(window, "每页候选个数");
  ASSERT_NE(pageSize, nullptr);
  // The row is on the same page but does not match the search, so its widget must not be found.
  EXPECT_EQ(FindWidget<Gtk::Switch>(window, "显示候选序号"), nullptr) << "filtered out";

  // Setting the active id emits the same change signal as a choice by hand, which is how the draft
  // learns of it.
  pageSize->set_active_id("8");
  Settle();
  auto* save = FindWidget<Gtk::Button>(window, "保存");
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(save->get_sensitive());
  EXPECT_EQ(window.get_title(), "• 栖桐输入法设置");
  save->clicked();
  // The save ends through the main loop, so the loop has to run while the test waits. The limit of
  // ten seconds turns a save that never ends into a failure.
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return !window.model().busy(); }, std::chrono::seconds(10)));
  Settle();
  EXPECT_EQ(root_.makeCatalog()->settingsSnapshot()["pageSize"], 8);
  EXPECT_EQ(window.get_title(), "栖桐输入法设置");
  EXPECT_FALSE(save->get_sensitive());
}

// A key press as the X server reports it: evdev code + 8, the state before the key.
GdkEventKey KeyPress(Gtk::Widget& target, guint keyval, guint16 evdev, guint state) {
  GdkEventKey event{};
  event.type = GDK_KEY_PRESS;
  // The widget must be realized, as it has no GDK window before that. The pointer is borrowed
  // without a reference, so the event must not be released with gdk_event_free().
  event.window = target.get_window()->gobj();
  event.keyval = keyval;
  event.hardware_keycode = static_cast<guint16>(evdev + 8);
  event.state = state;
  return event;
}

TEST_F(SettingsWindowE2E, ThemeAndARecordedShortcutAreSaved) {
  PreferencesWindow window(catalog_.get(), root_.path());
  window.show();
  window.setSearch("皮肤");
  Settle();
  auto* skin = FindWidget<Gtk::ComboBoxText>(window, "皮肤");
  ASSERT_NE(skin, nullptr);
  // The id joins the kind of skin and its name with a line break, because the name alone would not
  // tell which kind is meant.
  skin->set_active_id("builtin\n星夜");

  window.setSearch("切换最近码表");
  Settle();
  auto* enable = FindWidget<Gtk::CheckButton>(window, "启用");
  ASSERT_NE(enable, nullptr);
  // The recorder button can be used only while its shortcut is enabled, so this has to come before
  // the click on it.
  enable->set_active(true);
  Settle();
  auto* recorder = FindWidget<Gtk::Button>(window, "Ctrl+M");
  ASSERT_NE(recorder, nullptr);
  ASSERT_TRUE(recorder->get_sensitive()) << "enabled with its check box";
  recorder->clicked();
  EXPECT_EQ(recorder->get_label(), "请按组合键；Esc 取消");
  constexpr guint16 kEvdevOne = 2, kEvdevK = 37, kEvdevControl = 29;
  // Control alone does not finish the recording. Its state is 0 because X reports the modifiers
  // held before the key; the next event then carries the Control mask.
  GdkEventKey control = KeyPress(*recorder, GDK_KEY_Control_L, kEvdevControl, 0);
  recorder->event(reinterpret_cast<GdkEvent*>(&control));
  // A refused combination also ends the recording and leaves its message on the button, so a
  // further click is needed before Ctrl+K can be taken.
  GdkEventKey reserved = KeyPress(*recorder, GDK_KEY_1, kEvdevOne, GDK_CONTROL_MASK);
  recorder->event(reinterpret_cast<GdkEvent*>(&reserved));
  EXPECT_EQ(recorder->get_label(), "需搭配 Ctrl、Alt 或 Super") << "Control+1 adjusts candidates";
  recorder->clicked();
  EXPECT_EQ(recorder->get_label(), "请按组合键；Esc 取消") << "a second click records afresh";
  GdkEventKey k = KeyPress(*recorder, GDK_KEY_k, kEvdevK, GDK_CONTROL_MASK);
  recorder->event(reinterpret_cast<GdkEvent*>(&k));
  EXPECT_EQ(recorder->get_label(), "Ctrl+K");

  FindWidget<Gtk::Button>(window, "保存")->clicked();
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return !window.model().busy(); }, std::chrono::seconds(10)));
  const auto saved = root_.makeCatalog()->settingsSnapshot();
  EXPECT_EQ(saved["builtinTheme"], "星夜");
  EXPECT_EQ(saved["shortcuts"]["recent"]["enabled"], true);
  // The saved code is neither the evdev number 37 nor the hardware code 37 + 8 = 45: recording
  // translates the key before storing it, and likewise the modifier mask.
  EXPECT_EQ(saved["shortcuts"]["recent"]["code"], 40);
  EXPECT_EQ(saved["shortcuts"]["recent"]["flags"], 0x40000);
}

TEST_F(SettingsWindowE2E, TheShortcutSheetHandsBackOnlyAValidSet) {
  Gtk::Window parent;
  ShortcutEditor sheet(parent, catalog::TLDefaultShortcuts());
  std::optional<int> answer;
  // The answer stays empty until the sheet responds, which lets the test tell a sheet that refused
  // to close from one that was accepted.
  sheet.signal_response().connect([&](int response) { answer = response; });
  sheet.show();
  Settle();
  auto* recentOn = FindWidget<Gtk::CheckButton>(sheet, "返回最近方案");
  auto* recent = FindWidget<Gtk::Button>(sheet, "Ctrl+M");
  ASSERT_NE(recentOn, nullptr);
  ASSERT_NE(recent, nullptr);
  // The conflict arises only between enabled shortcuts, so this one must be switched on before it
  // takes over Ctrl+J.
  recentOn->set_active(true);
  recent->clicked();
  constexpr guint16 kEvdevJ = 36;
  GdkEventKey j = KeyPress(*recent, GDK_KEY_j, kEvdevJ, GDK_CONTROL_MASK);
  // The event goes to the sheet and not to the button, so the sheet itself has to pass key presses
  // to the recorder that is active.
  sheet.event(reinterpret_cast<GdkEvent*>(&j));
  EXPECT_EQ(recent->get_label(), "Ctrl+J");

  FindWidget<Gtk::Button>(sheet, "加入草稿")->clicked();
  Settle();
  EXPECT_FALSE(answer) << "Control+J is the character-set shortcut already";
  EXPECT_EQ(sheet.messageText(), kShortcutSheetInvalid);

  // Restoring the defaults undoes both edits, the check box and the combination, and that removes
  // the conflict. The same button then closes the sheet with OK.
  FindWidget<Gtk::Button>(sheet, "恢复默认")->clicked();
  EXPECT_FALSE(recentOn->get_active());
  EXPECT_EQ(recent->get_label(), "Ctrl+M");
  FindWidget<Gtk::Button>(sheet, "加入草稿")->clicked();
  Settle();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, Gtk::RESPONSE_OK);
  EXPECT_EQ(sheet.shortcuts(), catalog::TLDefaultShortcuts());
}

TEST_F(SettingsWindowE2E, AnInvalidNumberIsRefusedWithItsReason) {
  PreferencesWindow window(catalog_.get(), root_.path());
  window.show();
  window.setSearch("最大码长");
  Settle();
  auto* field = FindWidget<Gtk::Entry>(window, "最大码长");
  ASSERT_NE(field, nullptr);
  // The field takes any text and the draft keeps it; the value is judged when the save button is
  // clicked. That refusal starts no commit, so settling is enough and there is no wait for an idle
  // model.
  field->set_text("四");
  Settle();
  const std::string before = root_.configBytes();
  FindWidget<Gtk::Button>(window, "保存")->clicked();
  Settle();
  EXPECT_EQ(window.statusText(), "请检查“最大码长”的取值。");
  EXPECT_EQ(root_.configBytes(), before);
}

TEST_F(SettingsWindowE2E, OpeningTheSchemaListLooksForNewTables) {
  PreferencesWindow window(catalog_.get(), root_.path());
  window.show();
  window.setSearch("当前码表");
  Settle();
  auto* row = FindWidget<Gtk::Box>(window, "当前码表");
  ASSERT_NE(row, nullptr);
  // The name belongs to the box around the row, and the list is its first child. The cast gives
  // null, and the check below fails, if the row is ever built in another order.
  auto* schemas = dynamic_cast<Gtk::ComboBoxText*>(row->get_children().front());
  ASSERT_NE(schemas, nullptr);
  namespace fs = std::filesystem;
  fs::create_directories(root_.path() / "码表" / "桐码新表");
  std::ofstream(root_.path() / "码表" / "桐码新表" / "桐码新表.txt") << "a 工 9\n";
  // Asks the catalog that the window uses, not a fresh one, since a fresh one could find the new
  // folder without the list ever being opened.
  const auto known = [&] {
    const auto names = catalog_->names();
    return std::find(names.begin(), names.end(), "桐码新表") != names.end();
  };
  // The new table must still be unknown at this point; otherwise the test would not show that
  // opening the list triggers the search.
  ASSERT_FALSE(known());

  schemas->popup();
  // The search for tables finishes some time after popup() returns, so the main loop runs until
  // the name appears.
  ASSERT_TRUE(platform::RunMainLoopUntil(known, std::chrono::seconds(10)));
  schemas->popdown();
  Settle();
  schemas->popup();  // the list now holds what the first opening found
  Settle();
  // set_active_id() returns false when no entry has that id, so this also checks that the reopened
  // list offers the new table.
  EXPECT_TRUE(schemas->set_active_id("桐码新表"));
  schemas->popdown();
  Settle();
  EXPECT_EQ(window.model().draft().value("schema"), "桐码新表");
}

TEST_F(SettingsWindowE2E, NoMatchClearsTheSidebarAndSaysSo) {
  PreferencesWindow window(catalog_.get(), root_.path());
  window.show();
  window.setSearch("没有这样的设置");
  Settle();
  EXPECT_NE(FindWidget<Gtk::Label>(window, "没有匹配的设置项，请修改搜索关键词。"), nullptr);
  window.setSearch("");
  // The search is emptied first, so the support page, number 6, is opened with no search text left
  // to filter the sidebar.
  window.openSupport();
  Settle();
  EXPECT_EQ(window.section(), 6u);
}

TEST_F(SettingsWindowE2E, TheFontSheetChangesTheDraftOnlyWhenAdded) {
  PreferencesWindow window(catalog_.get(), root_.path());
  window.show();
  window.setSearch("回退字体");
  Settle();
  window.model().draft().set("fontSize", "abc");  // typed into the size field, not saved
  const Settings before = window.model().draft().value("fontSequence");
  auto* open = FindWidget<Gtk::Button>(window, "字体回退…");
  ASSERT_NE(open, nullptr);
  // Cancel comes first and must leave the draft as it was, so the comparison for OK can still
  // start from the same list.
  for (const int answer : {Gtk::RESPONSE_CANCEL, Gtk::RESPONSE_OK}) {
    double previewSize = 0;
    // The handler is queued before the click, so it runs as soon as the main loop turns with the
    // sheet open. This works even if the click does not return until the sheet has been answered.
    Glib::signal_idle().connect_once([&, answer] {
      for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
        // The list contains the other open windows too. The cast finds the font sheet, and the
        // visibility test passes over one that is no longer shown.
        auto* editor = dynamic_cast<FontEditor*>(top);
        if (!editor || !editor->get_visible())
          continue;
        previewSize = editor->model().size();
        FindWidget<Gtk::SearchEntry>(*editor, "搜索字体")->set_text("Some Missing Font");
        FindWidget<Gtk::Button>(*editor, "添加 →")->clicked();
        editor->response(answer);
      }
    });
    open->clicked();
    Settle();
    // "abc" is no number, so the preview must use the same size as for a null setting instead of
    // failing or drawing at size 0.
    EXPECT_EQ(previewSize, FontEditorPreviewSize(Settings())) << "text as a size draws the default";
    if (answer == Gtk::RESPONSE_CANCEL) {
      EXPECT_EQ(window.model().draft().value("fontSequence"), before);
    } else {
      // The new font goes to the end of the list, so the fallbacks chosen earlier keep their
      // precedence.
      Settings expected = before;
      expected.push_back("Some Missing Font");
      EXPECT_EQ(window.model().draft().value("fontSequence"), expected);
      EXPECT_NE(FindWidget<Gtk::Label>(window, "Some Missing Font"), nullptr)
          << "the fallback line";
    }
    open = FindWidget<Gtk::Button>(window, "字体回退…");  // the page was drawn again
    ASSERT_NE(open, nullptr);
  }
}

TEST_F(SettingsWindowE2E, ReopensOnThePageLastShownInAnEarlierRun) {
  {
    PreferencesWindow window(catalog_.get(), root_.path());
    window.show();
    window.model().setSection(2);
    // setSection() changes only the model; displayPage() brings the window into line with it
    // before hiding stores the page.
    window.displayPage();
    Settle();
    window.hide();
  }
  {
    ::setenv("TOLVANE_TEST_CONFIG", root_.config().c_str(), 1);
    // The variable is set before the window is built and stays set until after it is hidden, so
    // both reading and the skipped write happen under the test configuration.
    PreferencesWindow window(catalog_.get(), root_.path());
    window.show();
    Settle();
    EXPECT_EQ(window.section(), 2u) << "the remembered page is read with the test configuration";
    window.model().setSection(3);
    window.displayPage();
    window.hide();  // and not written
    ::unsetenv("TOLVANE_TEST_CONFIG");
  }
  PreferencesWindow window(catalog_.get(), root_.path());
  window.show();
  Settle();
  // Page 2 and not 3 shows that the window before this one left the stored page alone.
  EXPECT_EQ(window.section(), 2u);
  EXPECT_EQ(window.sidebarTitles()[2], "按键");
}

}  // namespace
}  // namespace tolvane::settings_window::testing
