// The URL handler's command line, read back the way GIO reads a desktop entry: the string value
// unescaped by the key-file rules, the field codes expanded, then split like a shell word list.

#include "maintenance/tool/url_scheme_handler.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/home_folders.h"

namespace tolvane::maintenance {
namespace {

// Yields an empty list when the key file cannot be loaded or the expanded text cannot be split,
// which matches no expected command.
std::vector<std::string> launchedWith(const std::string& exec, const std::string& url) {
  GKeyFile* file = g_key_file_new();
  const std::string text = "[Desktop Entry]\nExec=" + exec + "\n";
  std::vector<std::string> words;
  if (g_key_file_load_from_data(file, text.c_str(), text.size(), G_KEY_FILE_NONE, nullptr)) {
    gchar* value = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    std::string expanded;
    for (const char* c = value; c != nullptr && *c != '\0'; ++c) {
      if (c[0] == '%' && c[1] == 'u') {
        // The URL is quoted before it is inserted, so the later split keeps it as one word. The
        // extra step after it passes over the second character of the code.
        gchar* quoted = g_shell_quote(url.c_str());
        expanded += quoted;
        g_free(quoted);
        ++c;
      } else if (c[0] == '%' && c[1] == '%') {
        // A literal percent sign has to be written twice in the command. For the folder 100%u the
        // value must hold 100%%u, which becomes 100%u here; with a single sign the URL would land
        // in the middle of the path.
        expanded += '%';
        ++c;
      } else {
        expanded += *c;
      }
    }
    g_free(value);
    gchar** argv = nullptr;
    if (g_shell_parse_argv(expanded.c_str(), nullptr, &argv, nullptr)) {
      for (gchar** word = argv; *word != nullptr; ++word)
        words.emplace_back(*word);
      g_strfreev(argv);
    }
  }
  g_key_file_free(file);
  return words;
}

TEST(UrlSchemeHandlerTest, TheCommandStartsTheProgramWithTheURLWhateverItsPathHolds) {
  const std::string url = "tolvane://settings/";
  // Each path holds characters that one of the readings treats specially: blanks, quotes, $ and
  // backquotes for the split, the backslash for both the key file and the split, and % for the
  // field codes.
  for (const std::string program : {
           "/home/ada lovelace/.local/lib/tolvane/Tolvane.app",
           "/home/o'neil/.local/lib/tolvane/Tolvane.app",
           "/home/\"q\"/.local/lib/tolvane/Tolvane.app",
           "/home/a$HOME`b`/.local/lib/tolvane/Tolvane.app",
           "/home/back\\slash/100%u/.local/lib/tolvane/Tolvane.app",
       }) {
    const std::vector<std::string> expected = {program + "/Contents/MacOS/Tolvane", "--uri", url};
    EXPECT_EQ(launchedWith(UrlHandlerCommand(program), url), expected) << program;
  }
}

}  // namespace
}  // namespace tolvane::maintenance
