// Nothing above the platform layer speaks to the desktop itself: IBus, GLib and GIO (D-Bus and
// the desktop's settings and applications among them) and the XDG folders are reached only
// through the small interfaces of platform/. The windows draw with GTK; that is their toolkit,
// not the desktop's services.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tolvane::house {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 14> kDesktopWords = {
    "#include <ibus",  "#include <glib.h>",    "#include <glib/", "#include <gio/",
    "#include <dbus/", "g_get_user_",          "getenv(\"XDG",    "linux/glib_ptr.h",
    "Gio::AppInfo",    "g_app_info_",          "GSettings",       "Glib::spawn",
    "g_spawn_",        "get_user_special_dir",
};

// The first desktop word of the line, or an empty view.
std::string_view DesktopWord(std::string_view line) {
  for (const std::string_view word : kDesktopWords) {
    if (line.find(word) != std::string_view::npos)
      return word;
  }
  return {};
}

TEST(DesktopBoundaryTest, TheDesktopWordsAreFoundInALine) {
  struct Case {
    std::string_view line, word;
  };
  const Case cases[] = {
      {"#include <ibus.h>", "#include <ibus"},
      {"#include <gio/gdesktopappinfo.h>", "#include <gio/"},
      {"  const char* data = getenv(\"XDG_DATA_HOME\");", "getenv(\"XDG"},
      {"  Glib::spawn_async(\"\", {\"ibus-setup\"}, Glib::SPAWN_SEARCH_PATH);", "Glib::spawn"},
      {"#include <gtkmm.h>", ""},
      {"#include \"platform/user_folders.h\"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DesktopWord(c.line), c.word) << c.line;
}

TEST(DesktopBoundaryTest, OnlyThePlatformSpeaksToTheDesktop) {
  const fs::path root = TOLVANE_SOURCE_DIR;
  // Build folders and hidden ones ("build", "build-asan", ".deps") hold no sources of ours.
  const std::array<std::string_view, 4> beside = {"platform", "tests", "bench", "fuzz"};
  std::string found;
  for (const auto& top : fs::directory_iterator(root)) {
    const std::string name = top.path().filename().string();
    if (!top.is_directory() || name.starts_with(".") || name.starts_with("build") ||
        std::find(beside.begin(), beside.end(), name) != beside.end()) {
      continue;
    }
    for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".h" && extension != ".cpp")
        continue;
      std::ifstream in(entry.path());
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        if (const std::string_view word = DesktopWord(line); !word.empty()) {
          found += "\n  " + fs::relative(entry.path(), root).generic_string() + ":" +
                   std::to_string(number) + " " + std::string(word);
        }
      }
    }
  }
  EXPECT_TRUE(found.empty()) << "the desktop reached past the platform:" << found;
}

}  // namespace
}  // namespace tolvane::house
