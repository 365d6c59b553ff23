/*
 * Writes small dictionary trees into a temporary folder and converts them from a root file into
 * one text of add records. The tests pin the order of the records, the refusal of unsuitable trees
 * with the message for each, the limits on files and depth, and the ordering by preset vocabulary.
 * Convert leaves its file count and error in the fixture, where the tests read them after each
 * call. The last test runs the same conversion over installed dictionaries.
 */
#include "user_words/rime_dictionary_tree.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/text/utf8.h"
#include "user_word_fixture.h"

namespace tolvane::user_words::testing {
namespace {

class RimeTreeTest : public ::testing::Test {
 protected:
  // Writes name + ".dict.yaml" with the header lines, "..." and the body.
  void Dictionary(const std::string& name, const std::string& header, const std::string& body) {
    std::filesystem::path path = folder_.path() / (name + ".dict.yaml");
    std::filesystem::create_directories(path.parent_path());
    // Taking the stem twice strips .yaml and then .dict, so sub/leaf.dict.yaml gets the name leaf.
    WriteAll(path, "---\nname: " + path.stem().stem().string() + "\n" + header + "...\n" + body);
  }
  std::optional<std::u16string> Convert(const std::string& root, bool follow = true) {
    // Reset so that a count left by an earlier conversion cannot pass for this one's.
    count_ = 0;
    return TLConvertRimeDictionaryTree(folder_.path() / (root + ".dict.yaml"), &count_, &error_,
                                       nullptr, follow);
  }
  static std::string Imports(std::initializer_list<std::string> names) {
    std::string text = "import_tables:\n";
    for (const std::string& name : names) {
      // The names stand in YAML double quotes, where a backslash is an escape. The C++ literal
      // "a\\\\b" is written as a\\b and parsed as a\b.
      text += "  - \"" + name + "\"\n";
    }
    return text;
  }

  TempFolder folder_;
  std::size_t count_ = 0;
  platform::Error error_;
};

TEST_F(RimeTreeTest, ImportsAreConvertedOnceDepthFirstInListOrder) {
  // Both b and c import d, and both hold the same record for x. Each file's own rows come before
  // those of its imports, giving a, b, d, c. The second visit to d and the repeated x record add
  // nothing, so four files yield five records.
  Dictionary("a", "sort: original\n" + Imports({"b", "c"}), "甲\ta\n");
  Dictionary("b", Imports({"d"}), "乙\tb\n共\tx\n");
  Dictionary("c", Imports({"d"}), "丙\tc\n共\tx\n");
  Dictionary("d", "", "丁\td\n");
  std::optional<std::u16string> records = Convert("a");
  ASSERT_TRUE(records) << error_.message;
  EXPECT_EQ(count_, 4u);
  EXPECT_EQ(platform::Utf8String(*records),
            "{添加}a\t甲\r\n{添加}b\t乙\r\n{添加}x\t共\r\n{添加}d\t丁\r\n{添加}c\t丙\r\n");
  // Without following imports only the root file is read.
  ASSERT_TRUE(Convert("a", false));
  EXPECT_EQ(count_, 1u);
}

TEST_F(RimeTreeTest, RefusedTrees) {
  struct Case {
    std::string rootHeader;
    std::string message;
  };
  // Closes a circle once root imports it: root, loop, root.
  Dictionary("loop", Imports({"root"}), "环\th\n");
  Dictionary("open", "", "开\tk\n");
  WriteAll(folder_.path() / "open-ended.dict.yaml", "---\nname: x\n");
  // The link lies inside the folder under a valid dictionary name, but its target is elsewhere, so
  // it tests where the file really is and not how the import is spelled.
  std::filesystem::create_symlink("/usr/share/rime-data/wubi86.dict.yaml",
                                  folder_.path() / "outside.dict.yaml");
  // open.dict.yaml exists, so "./open" is refused for its form and not as a missing file.
  const Case cases[] = {
      {Imports({"loop"}), "字典存在循环引用：root.dict.yaml"},
      {Imports({"../open"}), "引用路径不允许 . 或 ..。"},
      {Imports({"./open"}), "引用路径不允许 . 或 ..。"},
      {Imports({"/tmp/open"}), "引用字典路径无效。"},
      {Imports({"a\\\\b"}), "引用字典路径无效。"},
      {Imports({"outside"}), "引用字典超出所选字典目录，整批未导入。"},
      {Imports({"missing"}), "引用文件缺失、非普通文件或合计超过 32 MiB：missing.dict.yaml"},
      {Imports({"open-ended"}), "字典缺少 ... 正文分隔行：open-ended.dict.yaml"},
      {"use_preset_vocabulary: true\n", "请在字典目录提供预设词库：essay.txt"},
      {"vocabulary: ../essay\n", "预设词库路径不允许.或..。"},
  };
  for (const Case& c : cases) {
    // Only root is rewritten for each case; the helper dictionaries above stay in place.
    Dictionary("root", c.rootHeader, "根\tg\n");
    EXPECT_FALSE(Convert("root")) << c.rootHeader;
    EXPECT_EQ(error_.message, c.message) << c.rootHeader;
  }
  // There is still no essay.txt, which made the preset case above fail. With the original sort
  // order the same setting is accepted. The import also shows that a subfolder may be named.
  Dictionary("root", "sort: original\nuse_preset_vocabulary: true\n" + Imports({"sub/leaf"}),
             "根\tg\n");
  Dictionary("sub/leaf", "", "叶\ty\n");
  std::optional<std::u16string> records = Convert("root");
  ASSERT_TRUE(records) << error_.message;
  EXPECT_EQ(platform::Utf8String(*records), "{添加}g\t根\r\n{添加}y\t叶\r\n");
}

TEST_F(RimeTreeTest, FileAndDepthLimits) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kTreeFileLimit; ++i) {
    names.push_back("f" + std::to_string(i));
    Dictionary(names.back(), "", "字\tz" + std::to_string(i) + "\n");
  }
  std::string imports = "import_tables:\n";
  // Leaves out the last name, because the root counts as a file too: with a limit of 128, the root
  // and 127 imports just fit.
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    imports += "  - " + names[i] + "\n";
  }
  Dictionary("wide", imports, "根\tg\n");
  ASSERT_TRUE(Convert("wide")) << error_.message;
  EXPECT_EQ(count_, kTreeFileLimit);
  // The one name left out brings the tree to one file over the limit.
  Dictionary("wide", imports + "  - " + names.back() + "\n", "根\tg\n");
  EXPECT_FALSE(Convert("wide"));
  EXPECT_EQ(error_.message, "引用深度超过 32 层或文件超过 128 份。");

  // Builds a chain in which each file imports the next. With a limit of 32 it runs from d0 to d33,
  // far below the file limit, so depth alone decides.
  for (std::size_t depth = 0; depth <= kTreeDepthLimit + 1; ++depth) {
    std::string next = depth <= kTreeDepthLimit ? Imports({"d" + std::to_string(depth + 1)}) : "";
    Dictionary("d" + std::to_string(depth), next, "字\tz\n");
  }
  EXPECT_FALSE(Convert("d0"));
  EXPECT_EQ(error_.message, "引用深度超过 32 层或文件超过 128 份。");
  // From d1 the last file is exactly 32 imports away, which is allowed, and the count is 33 with
  // the root. Starting at d0 adds the one import too many.
  ASSERT_TRUE(Convert("d1")) << error_.message;
  EXPECT_EQ(count_, kTreeDepthLimit + 1);
}

TEST_F(RimeTreeTest, PresetVocabularyOrdersWordsWithoutWeights) {
  // 乙 is listed at 50 and again at 9, and either weight puts it before 甲 at 1. 丙 has no weight and
  // comes last.
  WriteAll(folder_.path() / "essay.txt", "# list\n甲\t1\n乙\t50\n丙\n乙\t9\n");
  Dictionary("root", "use_preset_vocabulary: true\n", "甲\ta\n乙\tb\n丙\tc\n");
  std::optional<std::u16string> records = Convert("root");
  ASSERT_TRUE(records) << error_.message;
  EXPECT_EQ(platform::Utf8String(*records), "{添加}b\t乙\r\n{添加}a\t甲\r\n{添加}c\t丙\r\n");

  // A weight that is not a number fails the whole conversion, and the message counts lines from 1.
  WriteAll(folder_.path() / "essay.txt", "甲\t1\n乙\tmany\n");
  EXPECT_FALSE(Convert("root"));
  EXPECT_EQ(error_.message, "预设词库第2行权重无效。");
}

// Debian's dictionaries, imported by one root that weighs them with Debian's preset vocabulary.
// Those holding what a native table cannot express are refused whole, naming the line.
TEST_F(RimeTreeTest, DebianDictionariesConvert) {
  struct Case {
    const char* name;
    std::string message;
  };
  // These tails follow the line number in the table below; an empty message there means that the
  // dictionary must convert.
  const std::string lossy =
      " 行词条无法由原生码表无损表示（可能含别名标记或保留文本）；整批未导入。";
  const std::string spaced = " 行不是包含有效编码和词条的码表记录；整批未导入。请检查所选格式。";
  const Case cases[] = {
      {"wubi86", ""},
      {"stroke", ""},
      {"cangjie5", "第 23837" + lossy},      // an ideographic space as the word
      {"luna_pinyin", "第 17155" + spaced},  // syllables parted by spaces in the code
  };
  const std::filesystem::path shared = "/usr/share/rime-data";
  std::filesystem::copy_file(shared / "essay.txt", folder_.path() / "essay.txt");
  for (const Case& c : cases) {
    std::string file = std::string(c.name) + ".dict.yaml";
    std::filesystem::copy_file(shared / file, folder_.path() / file);
    // Cleared so that a success is compared with an empty message and not with one from an earlier
    // case.
    error_ = {};
    std::optional<std::u16string> records = Convert(c.name);
    EXPECT_EQ(records.has_value(), c.message.empty()) << c.name;
    EXPECT_EQ(error_.message, c.message) << c.name;
  }
  // The root has no rows of its own, so every record comes from the two imports.
  Dictionary("root", "use_preset_vocabulary: true\n" + Imports({"wubi86", "stroke"}), "");
  std::vector<std::string> progress;
  std::optional<std::u16string> records = TLConvertRimeDictionaryTree(
      folder_.path() / "root.dict.yaml", &count_, &error_,
      [&](std::size_t, const std::string& name) {
        progress.push_back(name);
        return true;
      },
      true);
  ASSERT_TRUE(records) << error_.message;
  // The root is counted along with wubi86 and stroke, though it adds no records.
  EXPECT_EQ(count_, 3u);
  // The last progress call carries an empty name instead of a dictionary's.
  EXPECT_EQ(progress.back(), "");
  EXPECT_NE(records->find(u"{添加}wqiy\t你\r\n"), std::u16string::npos);             // wubi86
  EXPECT_NE(records->find(u"{添加}szhshnhsszhpznn\t蝴\r\n"), std::u16string::npos);  // stroke
}

}  // namespace
}  // namespace tolvane::user_words::testing
