/*
 * Checks what the settings window remembers between runs in a property list file: the page last
 * shown, its scroll offset and the window frame. The tests write such a file by hand or through
 * the remembering functions, then read it back, sometimes with the flag for the test
 * configuration, under which nothing is written. Page and frame share the file, so writing one has
 * to keep the other. A table at the end covers fitting a remembered frame into a screen.
 */
#include "settings_window/model/settings_page_memory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "catalog/settings/property_list_file.h"
#include "platform/property_list.h"
#include "settings_window/model/window_frame_memory.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::settings_window {
namespace {

namespace fs = std::filesystem;

class SettingsPageMemoryTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next read. The parent folder must already exist: an ofstream creates no folders and reports no
  // error here.
  void write(const std::string& text) { std::ofstream(defaults()) << text; }
  fs::path defaults() const {
    return folder_.path() / "config" / "org.tolvane.inputmethod.Tolvane.plist";
  }

  test_support::TemporaryFolder folder_;
};

std::string Plist(const std::string& members) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + members +
         "</dict></plist>";
}

TEST_F(SettingsPageMemoryTest, ReadsTheTitleAndTheOffsetOfAKnownPage) {
  fs::create_directories(defaults().parent_path());
  struct Case {
    std::string members;
    bool test;
    std::size_t section;
    std::optional<double> offset;
  };
  // The offset counts only beside a known title, so an unknown, absent or non-string title gives
  // page 0 without an offset, even where 9 is stored. An integer offset is read as a number too.
  // With the test flag the page is still found, but its offset is dropped.
  const std::vector<Case> cases = {
      {"<key>SettingsPage</key><string>按键</string><key>SettingsPageOffset</key><real>120.5</"
       "real>",
       false, 2, 120.5},
      {"<key>SettingsPage</key><string>按键</string><key>SettingsPageOffset</key><integer>7</"
       "integer>",
       false, 2, 7},
      {"<key>SettingsPage</key><string>按键</string><key>SettingsPageOffset</key><real>120.5</"
       "real>",
       true, 2, std::nullopt},
      {"<key>SettingsPage</key><string>没有这页</string><key>SettingsPageOffset</key><real>9</"
       "real>",
       false, 0, std::nullopt},
      {"<key>SettingsPageOffset</key><real>9</real>", false, 0, std::nullopt},
      {"<key>SettingsPage</key><integer>3</integer>", false, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    write(Plist(c.members));
    const RememberedPage page = ReadRememberedPage(defaults(), c.test);
    EXPECT_EQ(page.section, c.section) << c.members;
    EXPECT_EQ(page.offset, c.offset) << c.members;
  }
  // Neither unreadable content nor a missing file is an error to the caller; both give page 0.
  write("not a property list");
  EXPECT_EQ(ReadRememberedPage(defaults(), false).section, 0u);
  EXPECT_EQ(ReadRememberedPage(folder_.path() / "absent.plist", false).section, 0u);
}

TEST_F(SettingsPageMemoryTest, RememberingKeepsTheOtherDefaultsAndReadsBack) {
  EXPECT_TRUE(RememberPage(defaults(), 3, 42, true));
  EXPECT_FALSE(fs::exists(defaults())) << "the test configuration writes nothing";

  fs::create_directories(defaults().parent_path());
  // This entry stands for a value stored by other code. Finding it after the call shows that the
  // file is updated, not replaced.
  write(Plist("<key>TolvanePreferences</key><string>frame</string>"));
  ASSERT_TRUE(RememberPage(defaults(), 3, 42, false));
  const RememberedPage page = ReadRememberedPage(defaults(), false);
  EXPECT_EQ(page.section, 3u);
  EXPECT_EQ(page.offset, 42);
  const auto values = catalog::ReadPropertyListFile(defaults());
  ASSERT_NE(values.Find("TolvanePreferences"), nullptr);
  // The page is stored by title, not by number: 3 becomes "候选窗". A renamed page would thus no
  // longer be found from an older file, and reading would fall back to page 0.
  EXPECT_EQ(*values.Find("SettingsPage")->Get<std::string>(), "候选窗");
}

TEST_F(SettingsPageMemoryTest, TheDefaultsLiveInTheConfigurationFolder) {
  ::setenv("XDG_CONFIG_HOME", (folder_.path() / "xdg").c_str(), 1);
  EXPECT_EQ(TLUserDefaultsFile(), folder_.path() / "xdg" / "org.tolvane.inputmethod.Tolvane.plist");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", folder_.path().c_str(), 1);
  // A relative XDG_CONFIG_HOME does not count, so the path is built from HOME and ".config".
  EXPECT_EQ(TLUserDefaultsFile(),
            folder_.path() / ".config" / "org.tolvane.inputmethod.Tolvane.plist");
}

TEST_F(SettingsPageMemoryTest, TheWindowFrameComesBackBesideThePageAndFitsTheScreen) {
  // Nothing has created the config folder in this test, so remembering has to create it.
  ASSERT_TRUE(RememberPage(defaults(), 2, 40, false));
  const WindowFrame frame{120, 80, 900, 640};
  ASSERT_TRUE(RememberWindowFrame(defaults(), "TolvanePreferences", frame, false));
  EXPECT_EQ(ReadWindowFrame(defaults(), "TolvanePreferences", false), frame);
  // The test flag hides the frame completely, whereas a remembered page is still read under it.
  EXPECT_EQ(ReadWindowFrame(defaults(), "TolvanePreferences", true), std::nullopt);
  EXPECT_EQ(ReadWindowFrame(defaults(), "Other", false), std::nullopt);
  EXPECT_EQ(ReadRememberedPage(defaults(), false).section, 2u) << "the page is kept beside it";
  // The call reports success yet writes nothing, so the next read still gives the earlier frame
  // and not {1, 1, 1, 1}.
  ASSERT_TRUE(RememberWindowFrame(defaults(), "TolvanePreferences", {1, 1, 1, 1}, true));
  EXPECT_EQ(ReadWindowFrame(defaults(), "TolvanePreferences", false), frame);

  struct Case {
    WindowFrame remembered;
    WindowFrame fitted;
  };
  const WindowFrame screen{0, 0, 1280, 800};
  // The size is brought between the minimum 696 x 492 and the screen, and the position must then
  // keep the whole frame visible. In the second case 1000 + 900 passes 1280, so x becomes 1280 -
  // 900 = 380, and y becomes 800 - 640 = 160.
  const std::vector<Case> cases = {
      {{120, 80, 900, 640}, {120, 80, 900, 640}},
      {{1000, 700, 900, 640}, {380, 160, 900, 640}},  // moved back onto the screen
      {{-500, -90, 800, 572}, {0, 0, 800, 572}},
      {{10, 10, 100, 100}, {10, 10, 696, 492}},  // never below the minimum
      {{0, 0, 3000, 2000}, {0, 0, 1280, 800}},   // never above the work area
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitWindowFrame(c.remembered, screen, 696, 492), c.fitted) << c.remembered.x;
}

}  // namespace
}  // namespace tolvane::settings_window
