/*
 * Checks the two ways text becomes adjustment records: validation of text already in record form,
 * and conversion of native code tables or Rime dictionaries, chosen by a flag. A text is taken or
 * refused as a whole, and a bad row is named by its line number. The later tests use
 * ConversionOptions to receive weighted rows, supply preset weights and stop the work through a
 * callback.
 */
#include "user_words/word_import.h"

#include <gtest/gtest.h>

#include "platform/text/utf8.h"
#include "user_word_fixture.h"

namespace tolvane::user_words::testing {
namespace {

struct Case {
  std::u16string text;
  std::u16string records;  // empty: refused with `message`
  std::string message;
};

TEST(WordImportTest, ValidationNormalisesOrRefusesTheWholeText) {
  const std::string format = " 行格式无效，需要编码、Tab、词条；整批未导入。";
  const std::string invalid = " 行编码或词条无效；整批未导入。";
  const Case cases[] = {
      {u"\uFEFF  AB\t你\\s好  \r\n# note\n\n{置顶}c\t丙", u"{添加}ab\t你\\s好\r\n{置顶}c\t丙\r\n",
       ""},
      {u"a\t词\u2028语\r\n{删除}b\t乙", u"{添加}a\t词\u2028语\r\n{删除}b\t乙\r\n", ""},
      {u"# a\r\n\r\nab 词", u"", "第 3" + format},
      {u"# a\n\nab 词", u"", "第 3" + format},
      {u"a\tb\tc", u"", "第 1" + format},
      {u"{加}a\tb", u"", "第 1" + format},
      {u"{添加}{a\tb", u"", "第 1" + format},
      {u"\v{\t\uFFFD", u"", "第 1" + format},
      {std::u16string(100, u'a') + u"\t词", u"", "第 1" + invalid},
      {u"a\t" + std::u16string(4097, u'x'), u"", "第 1" + invalid},
      {u"a b\t词", u"", "第 1" + invalid},
      {u"# only\r\n\r\n", u"", "文件没有可导入的词条调整记录。"},
      {std::u16string(kImportTextLimit + 1, u'#'), u"",
       "请选择不超过 8 Mi 字符的 UTF-8 词库文件。"},
  };
  for (const Case& c : cases) {
    platform::Error error;
    std::optional<std::u16string> records = TLValidateUserWordImport(c.text, &error);
    if (c.records.empty()) {
      // The text is cut to 40 units because one case is longer than kImportTextLimit.
      EXPECT_FALSE(records) << platform::Utf8String(c.text.substr(0, 40));
      EXPECT_EQ(error.message, c.message) << platform::Utf8String(c.text.substr(0, 40));
    } else {
      ASSERT_TRUE(records) << error.message;
      EXPECT_EQ(platform::Utf8String(*records), platform::Utf8String(c.records));
    }
  }
}

TEST(WordImportTest, ConversionOfTablesAndRimeDictionaries) {
  const std::string notRecord = " 行不是包含有效编码和词条的码表记录；整批未导入。请检查所选格式。";
  const std::u16string rimeHead = u"---\nname: t\nsort: by_weight\n...\n";
  // Heavier rows come first and equal weights keep file order: 九 with 9, then 五 and 伍 with 5. CR
  // LF, LF and a lone CR each end a line. The alias mark => is stored as U+001E, and a repeated
  // native row is kept.
  const Case nativeCases[] = {
      {u"a 五 5\r\nb 九 9\n# c\nc 伍 5\r", u"{添加}b\t九\r\n{添加}a\t五\r\n{添加}c\t伍\r\n", ""},
      {u"a 甲=>乙 丙\\s丁\na 甲=>乙",
       u"{添加}a\t甲\x1E乙\r\n{添加}a\t丙\\s丁\r\n{添加}a\t甲\x1E乙\r\n", ""},
      {u"a 甲\n只有词", u"", "第 2" + notRecord},
      {u"# nothing\n", u"", "文件没有可导入的词条调整记录。"},
  };
  for (const Case& c : nativeCases) {
    platform::Error error;
    std::optional<std::u16string> records = TLConvertLexiconImport(c.text, false, &error);
    EXPECT_EQ(records.value_or(u""), c.records) << platform::Utf8String(c.text);
    EXPECT_EQ(error.message, c.message) << platform::Utf8String(c.text);
  }
  const Case rimeCases[] = {
      {rimeHead + u"甲\ta\t1\n乙\tb\t3\n# c\n丙\tc",
       u"{添加}b\t乙\r\n{添加}a\t甲\r\n{添加}c\t丙\r\n", ""},
      {u"---\nsort: original\n...\n甲\ta\t1\n乙\tb\t3\n", u"{添加}a\t甲\r\n{添加}b\t乙\r\n", ""},
      {u"---\nuse_preset_vocabulary: true\n...\n甲\ta\t1\n乙\tb\t3\n",
       u"{添加}a\t甲\r\n{添加}b\t乙\r\n", ""},
      {u"---\ncolumns: [code, text]\n...\na\t甲 乙\n# no comment\n#\t井\n",
       u"{添加}a\t甲\\s乙\r\n{添加}#\t井\r\n", ""},
      {rimeHead + u"甲\n", u"", "第 5" + notRecord},
      {rimeHead + u"甲=>乙\ta\n", u"",
       "第 5 行词条无法由原生码表无损表示（可能含别名标记或保留文本）；整批未导入。"},
      {rimeHead + u"甲\ta\tabc\n", u"", "第 5 行Rime权重不是有限数值或有效百分比，整批未导入。"},
      {rimeHead + u"甲\ta\t%\n", u"", "第 5 行Rime权重不是有限数值或有效百分比，整批未导入。"},
      {u"甲\ta\n", u"", "Rime 字典缺少正文分隔行（...），未导入。"},
      {u"- a\n...\n甲\ta\n", u"", "Rime 字典文件头必须是 YAML 映射。"},
      {u"columns: [text]\n...\n甲\ta\n", u"",
       "columns 必须是包含 text 和 code 的列名列表（最多 64 列）。"},
      {u"columns: [text, text]\n...\n甲\ta\n", u"",
       "columns 含空白、非文本或重复列名，整批未导入。"},
      {u"columns: [text, weight]\n...\n甲\ta\n", u"",
       "columns 缺少 text 或 code，无法迁移到原生码表。"},
  };
  for (const Case& c : rimeCases) {
    platform::Error error;
    std::optional<std::u16string> records = TLConvertLexiconImport(c.text, true, &error);
    EXPECT_EQ(platform::Utf8String(records.value_or(u"")), platform::Utf8String(c.records))
        << platform::Utf8String(c.text);
    EXPECT_EQ(error.message, c.message) << platform::Utf8String(c.text);
  }
}

TEST(WordImportTest, PercentWeightsScaleThePresetWeight) {
  PresetWeights presets{{u"甲", 200}, {u"乙", 120}};
  std::vector<ConversionRow> rows;
  ConversionOptions options;
  // The options hold pointers, so rows and presets must outlive the call.
  options.rows = &rows;
  options.presetWeights = &presets;
  platform::Error error;
  ASSERT_TRUE(ConvertLexiconImport(u"---\nname: t\n...\n甲\ta\t50%\n乙\tb\n丙\tc\t7\n", true,
                                   &error, options))
      << error.message;
  ASSERT_EQ(rows.size(), 3u);
  // 甲 takes 50% of its preset 200, 乙 has no weight and takes its preset 120, and 丙 keeps its own
  // 7. The rows stay in file order, not by weight.
  EXPECT_DOUBLE_EQ(rows[0].weight, 100);
  EXPECT_DOUBLE_EQ(rows[1].weight, 120);
  EXPECT_DOUBLE_EQ(rows[2].weight, 7);
}

TEST(WordImportTest, RimeRowsDropRepeatsAndSortNonPositiveWeightsAsTies) {
  // The second a is dropped although it weighs 5, and the first keeps its 0. c leads with 2; 0, -3
  // and 0 count as equal, so a, b and d keep their order.
  std::vector<ConversionRow> rows{{0, u"a"}, {-3, u"b"}, {2, u"c"}, {5, u"a"}, {0, u"d"}};
  PrepareRimeImportRows(rows, true);
  std::vector<std::u16string> order;
  for (const ConversionRow& row : rows) {
    order.push_back(row.record);
  }
  EXPECT_EQ(order, (std::vector<std::u16string>{u"c", u"a", u"b", u"d"}));
}

TEST(WordImportTest, HeaderLimitAndCancellation) {
  // Builds a header of exactly `units` code units: 9 at the start, units - 10 of padding and the
  // line break. The padding sits in a YAML comment and adds no key.
  auto header = [](std::size_t units) {
    std::u16string text = u"name: t\n#";
    text.append(units - text.size() - 1, u'x');
    return text + u"\n";
  };
  platform::Error error;
  EXPECT_TRUE(TLConvertLexiconImport(header(kRimeHeaderLimit) + u"...\n甲\ta\n", true, &error))
      << error.message;
  EXPECT_FALSE(
      TLConvertLexiconImport(header(kRimeHeaderLimit + 1) + u"...\n甲\ta\n", true, &error));
  EXPECT_EQ(error.message, "Rime 字典文件头超过 64 Ki 字符，未导入。");

  std::u16string table;
  for (int i = 0; i < 600; ++i) {
    table += u"a 词\n";
  }
  std::vector<std::size_t> asked;
  ConversionOptions options;
  // True lets the conversion go on and false stops it: the calls return true, true, false, so the
  // third ends it.
  options.cancel = [&] {
    asked.push_back(asked.size());
    return asked.size() < 3;
  };
  EXPECT_FALSE(ConvertLexiconImport(table, false, &error, options));
  EXPECT_EQ(error.message, "已取消词库转换，未导入任何词条。");
  EXPECT_EQ(asked.size(), 3u);  // lines 1, 256 and 512
}

}  // namespace
}  // namespace tolvane::user_words::testing
