#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "live_catalog_fixture.h"
#include "platform/main_loop.h"
#include "tests/frontend/notice/display_fixture.h"
#include "user_words/window/add_word_window.h"

namespace tolvane::user_words::testing {
namespace {

using namespace std::chrono_literals;

class AddWordWindowTest : public LiveCatalogTest {
 protected:
  frontend::testing::PrivateDisplay display_;
};

// Keys through the X server, as the user types them.
void Keys(const std::string& arguments) {
  ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0);
}

std::string WordText(TLAddWordController& controller) {
  return controller.wordEditor().get_buffer()->get_text().raw();
}

// The recent commits propose a word, its code is suggested in the window, the range buttons
// take more or fewer characters, and Control+Return saves and closes; the word is then typeable.
TEST_F(AddWordWindowTest, SuggestsAndSavesFromTheKeyboard) {
  Load("五笔86");
  TLAddWordController controller(CatalogAddWordServices(Catalog(), Words()));
  controller.prepareForSchema("五笔86", std::nullopt, u"以子工式");
  controller.present();
  Gtk::Window& window = controller.window();
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] { return window.get_mapped() && controller.codeField().get_text() == "aaaa"; }, 20s));
  EXPECT_EQ(window.get_title(), "栖桐 · 手动加词");
  // No window manager runs on the private server: give the window the keyboard by hand.
  window.get_window()->focus(GDK_CURRENT_TIME);
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return window.has_toplevel_focus(); }, 20s));
  EXPECT_EQ(WordText(controller), "工式");
  EXPECT_TRUE(controller.button("多取一字").get_sensitive());
  EXPECT_TRUE(controller.button("少取一字").get_sensitive());
  platform::RunMainLoopUntil([] { return false; }, 100ms);  // let the first frame draw
  frontend::testing::SaveShot(GTK_WIDGET(window.gobj()), "add-word-suggested");

  controller.button("多取一字").clicked();
  EXPECT_EQ(WordText(controller), "子工式");
  controller.button("少取一字").clicked();
  controller.button("少取一字").clicked();
  EXPECT_EQ(WordText(controller), "式");
  EXPECT_FALSE(controller.button("少取一字").get_sensitive());
  controller.button("多取一字").clicked();
  // Control+Z in the word field takes the range changes back one at a time; Control+Shift+Z
  // and Control+Y redo them.
  controller.wordEditor().grab_focus();
  const struct {
    const char* keys;
    const char* word;
  } steps[] = {{"ctrl+z", "式"},         {"ctrl+z", "工式"}, {"ctrl+z", "子工式"},
               {"ctrl+shift+z", "工式"}, {"ctrl+y", "式"},   {"ctrl+y", "工式"}};
  for (const auto& step : steps) {
    Keys(std::string("key ") + step.keys);
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return WordText(controller) == step.word; }, 20s))
        << step.keys << " " << step.word;
  }
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return controller.codeField().get_text() == "aaaa"; }, 20s));

  // A code typed by hand is kept; Control+Return in the word field saves and closes.
  controller.codeField().set_text("");
  controller.codeField().grab_focus();
  Keys("type --delay 20 aabb");
  ASSERT_TRUE(
      platform::RunMainLoopUntil([&] { return controller.codeField().get_text() == "aabb"; }, 20s));
  EXPECT_TRUE(controller.draft().manualCode());
  platform::RunMainLoopUntil([] { return false; }, 100ms);  // let the frame draw
  frontend::testing::SaveShot(GTK_WIDGET(window.gobj()), "add-word-manual-code");
  controller.wordEditor().grab_focus();
  Keys("key ctrl+Return");
  ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !window.get_visible(); }, 20s))
      << controller.draft().message();
  EXPECT_EQ(WordText(controller), "");
  EXPECT_EQ(ReadAll(AdjustmentFile("五笔86")), "{添加}aabb\t工式\r\n");
  ASSERT_TRUE(platform::RunMainLoopUntil(
      [&] { return Row("五笔86", u"aabb") == std::vector<std::u16string>{u"工式"}; }, 20s));
}

}  // namespace
}  // namespace tolvane::user_words::testing
