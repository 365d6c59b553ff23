// The house's folders form layers, held by the build: every folder with its own CMakeLists.txt
// is a target whose include path holds only its own headers and those of the targets it links,
// so an include that points up or sideways fails to compile. The build writes its target graph;
// this reads it and checks what the include path alone does not: that every link points down
// the layers (core/table below core/learning below core/sentence, the catalog below the
// features), that the targets form no loop, that no header, compiled or not, includes a target
// its own does not see, that the folders of one target include one another in no loop, and that
// the architecture's picture of the layers is the build's.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::house {
namespace {

namespace fs = std::filesystem;

// Lowest first; a folder's layer is that of its longest listed prefix, -1 for the folders
// beside the layers.
constexpr std::array<std::pair<std::string_view, int>, 21> kLayers = {{
    {"platform", 0},
    {"platform/text", 0},
    {"core/table", 1},
    {"core/learning", 2},
    {"core/sentence", 3},
    {"sentence_host", 4},
    {"catalog", 5},
    {"skins", 6},
    {"fonts", 6},
    {"rime", 6},
    {"user_words", 6},
    {"maintenance/tool", 6},
    {"frontend", 7},
    {"settings_window", 8},
    {"maintenance/wizard", 8},
    {"maintenance", 8},
    {"apps", 9},
    {"resources", -1},
    {"tools", -1},
    {"packaging", -1},
    {"tests", -1},
}};

bool Under(std::string_view path, std::string_view folder) {
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// The listed layer of a path relative to the source folder (-1 beside the layers); nothing for
// a path no entry lists.
std::optional<int> Listed(std::string_view path) {
  std::optional<int> layer;
  std::size_t matched = 0;
  for (const auto& [prefix, rank] : kLayers) {
    if (Under(path, prefix) && prefix.size() > matched) {
      matched = prefix.size();
      layer = rank;
    }
  }
  return layer;
}

bool PointsUp(std::string_view file, std::string_view included) {
  const auto from = Listed(file);
  const auto to = Listed(included);
  return from && to && *from >= 0 && *to >= 0 && *to > *from;
}

TEST(LayerTest, OnlyAnIncludeOfAHigherLayerPointsUp) {
  struct Case {
    std::string_view file, included;
    bool up;
  };
  const Case cases[] = {
      {"catalog/profile/a.cpp", "fonts/library/b.h", true},
      {"rime/a.cpp", "frontend/session/b.h", true},
      {"maintenance/tool/a.cpp", "maintenance/wizard/b.h", true},
      {"platform/a.h", "core/table/b.h", true},
      {"core/learning/a.h", "core/sentence/b.h", true},
      {"core/table/a.h", "core/learning/b.h", true},
      {"core/sentence/input/a.h", "core/learning/b.h", false},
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

using Edges = std::map<std::string, std::set<std::string>>;

// The members of one loop of `edges`, in order; empty when there is none.
std::vector<std::string> Loop(const Edges& edges) {
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::vector<std::string> loop;
  auto visit = [&](auto& self, const std::string& node) -> bool {
    state[node] = 1;
    path.push_back(node);
    if (const auto found = edges.find(node); found != edges.end()) {
      for (const std::string& next : found->second) {
        if (state[next] == 1) {
          loop.assign(std::find(path.begin(), path.end(), next), path.end());
          return true;
        }
        if (state[next] == 0 && self(self, next))
          return true;
      }
    }
    state[node] = 2;
    path.pop_back();
    return false;
  };
  for (const auto& [node, targets] : edges) {
    if (state[node] == 0 && visit(visit, node))
      break;
  }
  return loop;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words)
    text += " " + word;
  return text;
}

TEST(LayerTest, ALoopIsFoundWithItsMembers) {
  struct Case {
    Edges edges;
    std::vector<std::string> loop;
  };
  const Case cases[] = {
      {{{"a", {"b"}}, {"b", {"c"}}}, {}},
      {{{"a", {"b", "c"}}, {"b", {"c"}}}, {}},
      {{{"a", {"b"}}, {"b", {"a"}}}, {"a", "b"}},
      {{{"a", {"b"}}, {"b", {"c"}}, {"c", {"b"}}}, {"b", "c"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Loop(c.edges), c.loop) << c.edges.size();
}

struct Target {
  std::string folder;
  std::set<std::string> direct;    // links of every kind: the roots it sees itself
  std::set<std::string> exported;  // public links: the roots it passes on
};
using Graph = std::map<std::string, Target>;

std::set<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> words;
  for (std::string word; in >> word;)
    words.insert(word);
  return words;
}

// Lines of "name TAB folder TAB direct links TAB public links", links separated by spaces.
Graph ReadGraph(std::istream& in) {
  Graph graph;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');)
      fields.push_back(field);
    fields.resize(4);
    graph[fields[0]] = {fields[1], Words(fields[2]), Words(fields[3])};
  }
  return graph;
}

// The targets whose headers `name` sees: itself, what it links and what those pass on.
std::set<std::string> Seen(const Graph& graph, const std::string& name) {
  std::set<std::string> seen{name};
  std::vector<std::string> open(graph.at(name).direct.begin(), graph.at(name).direct.end());
  while (!open.empty()) {
    const std::string next = open.back();
    open.pop_back();
    if (!seen.insert(next).second || !graph.contains(next))
      continue;
    const auto& exported = graph.at(next).exported;
    open.insert(open.end(), exported.begin(), exported.end());
  }
  return seen;
}

TEST(LayerTest, ATargetSeesWhatItLinksAndWhatThoseLinkPublicly) {
  std::istringstream text(
      "app\tapps/app\tmiddle\t\n"
      "middle\tfeature\tlow hidden\tlow\n"
      "low\tcore/low\t\t\n"
      "hidden\tcore/hidden\t\t\n");
  const Graph graph = ReadGraph(text);
  EXPECT_EQ(Seen(graph, "app"), (std::set<std::string>{"app", "middle", "low"}));
  EXPECT_EQ(Seen(graph, "middle"), (std::set<std::string>{"middle", "low", "hidden"}));
  EXPECT_EQ(graph.at("middle").folder, "feature");
}

// The target whose folder holds `path`: the longest folder prefix.
std::optional<std::string> Owner(const Graph& graph, std::string_view path) {
  std::optional<std::string> owner;
  std::size_t matched = 0;
  for (const auto& [name, target] : graph) {
    if (Under(path, target.folder) && target.folder.size() > matched) {
      matched = target.folder.size();
      owner = name;
    }
  }
  return owner;
}

class BuiltLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(TOLVANE_TARGET_GRAPH);
    ASSERT_TRUE(in) << TOLVANE_TARGET_GRAPH;
    graph = ReadGraph(in);
    ASSERT_TRUE(graph.contains("tolvane_core_table")) << TOLVANE_TARGET_GRAPH;
  }

  struct Include {
    std::string file;  // relative to the source folder
    int line = 0;
    std::string included;
  };

  // The quoted includes of the target's own sources that name a file of the source folder.
  std::vector<Include> IncludesOf(const std::string& name) const {
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    const fs::path folder = root / graph.at(name).folder;
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const std::string extension = entry.path().extension().string();
      const std::string file = fs::relative(entry.path(), root).generic_string();
      if ((extension != ".h" && extension != ".cpp") || Owner(graph, file) != name)
        continue;
      std::ifstream in(entry.path());
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        std::smatch match;
        if (std::regex_search(line, match, include) && fs::is_regular_file(root / match[1].str()))
          found.push_back({file, number, match[1].str()});
      }
    }
    return found;
  }

  const fs::path root = TOLVANE_SOURCE_DIR;
  Graph graph;
};

TEST_F(BuiltLayerTest, EveryLinkPointsDownTheLayers) {
  Edges links;
  std::string wrong;
  for (const auto& [name, target] : graph) {
    const auto from = Listed(target.folder);
    if (!from) {
      wrong += "\n  " + name + " (" + target.folder + ") has no layer";
      continue;
    }
    for (const std::string& link : target.direct) {
      links[name].insert(link);
      if (PointsUp(target.folder, graph.at(link).folder))
        wrong += "\n  " + name + " links " + link + ", a higher layer";
    }
  }
  EXPECT_TRUE(wrong.empty()) << wrong;
  EXPECT_EQ(Joined(Loop(links)), "") << "targets linking in a loop";
}

TEST_F(BuiltLayerTest, EveryIncludeNamesAFileOfATargetItsOwnSees) {
  std::string wrong;
  for (const auto& [name, target] : graph) {
    const std::set<std::string> seen = Seen(graph, name);
    for (const Include& i : IncludesOf(name)) {
      const auto owner = Owner(graph, i.included);
      if (!owner || !seen.contains(*owner)) {
        wrong += "\n  " + i.file + ":" + std::to_string(i.line) + " includes " + i.included + " (" +
                 owner.value_or("no target") + ")";
      }
    }
  }
  EXPECT_TRUE(wrong.empty()) << "includes of targets not linked:" << wrong;
}

TEST_F(BuiltLayerTest, TheFoldersOfATargetIncludeOneAnotherInNoLoop) {
  std::string wrong;
  for (const auto& [name, target] : graph) {
    Edges folders;
    for (const Include& i : IncludesOf(name)) {
      const std::string from = fs::path(i.file).parent_path().generic_string();
      const std::string to = fs::path(i.included).parent_path().generic_string();
      if (from != to && Owner(graph, i.included) == name)
        folders[from].insert(to);
    }
    const std::string members = Joined(Loop(folders));
    if (!members.empty())
      wrong += "\n  " + name + ":" + members;
  }
  EXPECT_TRUE(wrong.empty()) << "folders including one another in a loop:" << wrong;
}

TEST_F(BuiltLayerTest, TheArchitectureShowsTheLayersOfTheBuild) {
  std::ifstream picture(TOLVANE_LAYER_PICTURE);
  ASSERT_TRUE(picture) << TOLVANE_LAYER_PICTURE;
  std::string block;
  for (std::string line; std::getline(picture, line);)
    block += "    " + line + "\n";
  std::ifstream document(root / "docs/architecture.md");
  const std::string text((std::istreambuf_iterator<char>(document)), {});
  EXPECT_NE(text.find(block), std::string::npos)
      << "docs/architecture.md shows other layers than the build's:\n"
      << block;
}

}  // namespace
}  // namespace tolvane::house
