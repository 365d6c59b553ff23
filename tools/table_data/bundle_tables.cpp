#include "tools/table_data/bundle_tables.h"

#include <string>
#include <vector>

#include "tools/table_data/character_data.h"
#include "tools/table_data/pinyin_dictionary.h"
#include "tools/table_data/schema_tables.h"
#include "tools/table_data/table_text_writer.h"

namespace tolvane::tools {

namespace {

using core::LexiconRow;

enum class Content { AllRows, SingleCharacters, TraditionalFirst };

struct BuiltinSchema {
  std::u16string_view name;
  Content content;
  bool ownCode;  // false: the schema's own code table is not available; Wubi 86 stands in
};

constexpr std::array<BuiltinSchema, 6> kSchemas{{
    {u"桐码单字", Content::SingleCharacters, false},
    {u"桐码字词", Content::AllRows, false},
    {u"五笔86", Content::AllRows, true},
    {u"桐字-繁体优先", Content::TraditionalFirst, false},
    {u"桐整句", Content::AllRows, false},
    {u"五笔86整句", Content::AllRows, true},
}};

constexpr bool NamedAsTheBuiltinList() {
  for (std::size_t i = 0; i < kSchemas.size(); ++i) {
    if (kSchemas[i].name != kBuiltinSchemas[i]) {
      return false;
    }
  }
  return true;
}
static_assert(NamedAsTheBuiltinList());

std::u16string TableHeader(const BuiltinSchema& schema) {
  std::u16string header = u"# " + std::u16string(schema.name) +
                          u" 码表：每行“编码 词条”，同一编码下先写的先出。\n"
                          u"# 编码来自开放的五笔86码表（rime-data-wubi，许可见 Licenses）。\n";
  if (!schema.ownCode) {
    header +=
        u"# 本方案自己的码表未随附，此处暂用五笔86编码。换用自己的码表：用它替换数据目录中“码表/" +
        std::u16string(schema.name) + u"/" + std::u16string(schema.name) +
        u".txt”，改过的文件升级时不会被覆盖。\n";
  }
  return header;
}

std::vector<LexiconRow> SchemaRows(Content content, const std::vector<LexiconRow>& grouped,
                                   const std::vector<LexiconRow>& singles,
                                   const CharacterData& characters) {
  switch (content) {
    case Content::SingleCharacters:
      return singles;
    case Content::TraditionalFirst:
      return TraditionalFirstRows(singles, characters.traditional);
    case Content::AllRows:
      break;
  }
  return grouped;
}

// Rows in their final order need no weights: equal weights keep the file order.
std::vector<LexiconRow> WithoutWeights(std::vector<LexiconRow> rows) {
  for (LexiconRow& row : rows) {
    row.weight = 0;
  }
  return rows;
}

std::vector<LexiconRow> ReadShapeTable(const std::filesystem::path& path) {
  std::vector<LexiconRow> rows;
  core::ReadLexiconFile(
      path, [&](LexiconRow row) { rows.push_back(std::move(row)); }, u"+", u"-");
  return rows;
}

}  // namespace

BundleReport WriteBundleTables(const BundleSources& sources,
                               const std::filesystem::path& resources) {
  BundleReport report;
  std::vector<LexiconRow> source = ReadShapeTable(sources.shapeTable);
  report.sourceRows = source.size();
  std::vector<LexiconRow> grouped = GroupByCode(source);
  std::vector<LexiconRow> singles = SingleCharacterRows(grouped);
  CharacterData characters = ReadCharacterData(sources.unihanReadings, sources.unihanVariants);

  std::size_t skipped = 0;
  std::u16string construction = FormatTable(
      u"# 构词：每个字的全码，用来给没有编码的词组成编码（前两字各取两码，三字取一一二码，"
      u"四字以上取前三字和末字的首码）。\n",
      ConstructionRows(grouped), skipped, false);
  for (const BuiltinSchema& schema : kSchemas) {
    std::vector<LexiconRow> rows =
        WithoutWeights(SchemaRows(schema.content, grouped, singles, characters));
    std::filesystem::path folder = resources / "Tables" / std::filesystem::path(schema.name);
    std::filesystem::path table =
        folder / std::filesystem::path(std::u16string(schema.name) + u".txt");
    std::filesystem::path notes =
        folder / std::filesystem::path(std::u16string(schema.name) + u".注释");
    WriteTableFile(table, FormatTable(TableHeader(schema), rows, skipped, false));
    WriteTableFile(folder / std::filesystem::path(u"构词.txt"), construction);
    WriteTableFile(notes, FormatAnnotations(u"# 读音（Unihan）\n", rows, characters.readings));
  }

  std::vector<LexiconRow> pinyin =
      WithoutWeights(GroupByCode(ReadPinyinDictionary(sources.pinyinTable)));
  report.pinyinRows = pinyin.size();
  WriteTableFile(resources / std::filesystem::path(u"拼音反查码表/拼音.txt"),
                 FormatTable(u"# 拼音反查码表：每行“拼音 词条”，同一拼音下先写的先出"
                             u"（rime-data-pinyin-simp）。\n",
                             pinyin, skipped, false));
  report.skippedRows = skipped;
  return report;
}

}  // namespace tolvane::tools
