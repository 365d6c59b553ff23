// The house's folders form layers, and an include may only point to the file's own layer or a
// lower one: a feature never includes a window, the catalog never includes a feature. The check
// reads the sources as text, so an upward include fails here even where the build would let it
// pass.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::house {
namespace {

namespace fs = std::filesystem;

// Lowest first; a folder's layer is that of its longest listed prefix.
constexpr std::array<std::pair<std::string_view, int>, 17> kLayers = {{
    {"platform", 0},
    {"core", 1},
    {"sentence_host", 2},
    {"catalog", 3},
    {"skins", 4},
    {"fonts", 4},
    {"rime", 4},
    {"user_words", 4},
    {"maintenance/tool", 4},
    {"frontend", 5},
    {"settings_window", 6},
    {"maintenance/wizard", 6},
    {"maintenance", 6},
    {"apps", 7},
    {"resources", -1},
    {"tools", -1},
    {"tests", -1},
}};

// The layer of a path relative to the source folder; nothing for a path outside the layers.
std::optional<int> Layer(std::string_view path) {
  std::optional<int> layer;
  std::size_t matched = 0;
  for (const auto& [prefix, rank] : kLayers) {
    const bool under =
        path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
    if (under && prefix.size() > matched) {
      matched = prefix.size();
      layer = rank;
    }
  }
  if (layer && *layer < 0)
    return std::nullopt;
  return layer;
}

bool PointsUp(std::string_view file, std::string_view included) {
  const auto from = Layer(file);
  const auto to = Layer(included);
  return from && to && *to > *from;
}

TEST(IncludeDirectionTest, OnlyAnIncludeOfAHigherLayerPointsUp) {
  struct Case {
    std::string_view file, included;
    bool up;
  };
  const Case cases[] = {
      {"catalog/profile/a.cpp", "fonts/library/b.h", true},
      {"rime/a.cpp", "frontend/session/b.h", true},
      {"maintenance/tool/a.cpp", "maintenance/wizard/b.h", true},
      {"platform/a.h", "core/table/b.h", true},
      {"frontend/a.cpp", "catalog/profile/b.h", false},
      {"maintenance/wizard/a.cpp", "maintenance/tool/b.h", false},
      {"fonts/a.cpp", "skins/b.h", false},
      {"apps/tolvane/main.cpp", "settings_window/b.h", false},
      {"core/table/a.cpp", "resources/b.h", false},
      {"tests/rime/a.cpp", "apps/b.h", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointsUp(c.file, c.included), c.up) << c.file << " -> " << c.included;
}

std::vector<std::string> UpwardIncludes(const fs::path& root) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> found;
  for (const auto& [top, rank] : kLayers) {
    if (rank < 0 || !fs::is_directory(root / top))
      continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".h" && extension != ".cpp")
        continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      if (Layer(file) != rank)
        continue;  // read once, under its own layer
      std::ifstream in(entry.path());
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        std::smatch match;
        if (std::regex_search(line, match, include) && PointsUp(file, match[1].str()))
          found.push_back(file + ":" + std::to_string(number) + " includes " + match[1].str());
      }
    }
  }
  return found;
}

TEST(IncludeDirectionTest, NoSourceIncludesAHigherLayer) {
  const fs::path root = TOLVANE_SOURCE_DIR;
  ASSERT_TRUE(fs::is_directory(root / "platform")) << root;
  const std::vector<std::string> upward = UpwardIncludes(root);
  std::string listed;
  for (const std::string& line : upward)
    listed += "\n  " + line;
  EXPECT_TRUE(upward.empty()) << "includes pointing up:" << listed;
}

}  // namespace
}  // namespace tolvane::house
