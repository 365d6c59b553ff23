// The generated resources of the bundle: every built-in schema loads and types useful text, words
// get the table's own codes, and the data-directory manifest covers every table file.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "core/table/composition/pinyin_reverse_lookup.h"
#include "core/table/lexicon/character_set.h"
#include "core/table/lexicon/common_characters.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "core/table/text/text_primitives.h"
#include "tools/table_data/bundle_tables.h"

namespace tolvane::tools {
namespace {

namespace fs = std::filesystem;

const fs::path kResources = TOLVANE_BUNDLE_RESOURCES;

fs::path SchemaFolder(std::u16string_view schema) {
  return kResources / "Tables" / fs::path(schema);
}

// The schemas load once for the whole program.
const core::SchemaLexicon& Schema(std::u16string_view name) {
  // The keys are views and do not own their text, so callers have to pass names that live as long
  // as the program, such as literals. Adding to a std::map leaves its elements in place, so
  // references handed out earlier stay valid.
  static std::map<std::u16string_view, core::SchemaLexicon> loaded;
  auto found = loaded.find(name);
  if (found == loaded.end()) {
    found = loaded.emplace(name, core::LoadSchemaLexicon(SchemaFolder(name))).first;
  }
  return found->second;
}

// Gives the candidates in rank order, the first choice at index 0, and an empty list for a code
// the lexicon does not have.
std::vector<std::u16string> Candidates(const core::CompactLexicon& lexicon,
                                       std::u16string_view code) {
  std::vector<std::u16string> candidates;
  if (std::optional<std::uint32_t> found = lexicon.Find(code)) {
    for (std::uint32_t rank = 0; rank < lexicon.CandidateCount(*found); ++rank) {
      candidates.push_back(lexicon.Candidate(*found, rank));
    }
  }
  return candidates;
}

// Counts the rows that the lexicon reader delivers, not the lines of the file, so a source
// dictionary and a generated table can be compared.
std::size_t CountRows(const fs::path& table) {
  std::size_t rows = 0;
  core::ReadLexiconFile(
      table, [&](core::LexiconRow) { ++rows; }, u"+", u"-");
  return rows;
}

TEST(BundledTables, EverySchemaLoadsWithCodes) {
  for (std::u16string_view name : kBuiltinSchemas) {
    const core::SchemaLexicon& schema = Schema(name);
    EXPECT_GT(schema.lexicon.CodeCount(), 20000u) << fs::path(name);
    EXPECT_FALSE(schema.constructCodes->empty()) << fs::path(name);
    EXPECT_FALSE(schema.metadata.annotations->empty()) << fs::path(name);
  }
}

TEST(BundledTables, CodesGiveTheRightFirstCandidate) {
  const struct {
    std::u16string_view schema;
    std::u16string_view code;
    std::u16string_view first;
  } cases[] = {
      {u"五笔86", u"a", u"工"},          {u"五笔86", u"wq", u"你"},
      {u"五笔86", u"wqvb", u"你好"},     {u"五笔86", u"dnv", u"万"},
      {u"五笔86整句", u"aawt", u"工作"}, {u"桐码字词", u"wqvb", u"你好"},
      {u"桐整句", u"ytsm", u"计算机"},   {u"桐码单字", u"wq", u"你"},
      {u"桐字-繁体优先", u"dnv", u"萬"},

  };
  for (const auto& c : cases) {
    std::vector<std::u16string> candidates = Candidates(Schema(c.schema).lexicon, c.code);
    // Has to stop the test here, because front() on an empty list is undefined.
    ASSERT_FALSE(candidates.empty()) << fs::path(c.schema) << " " << fs::path(c.code);
    EXPECT_EQ(candidates.front(), c.first) << fs::path(c.schema) << " " << fs::path(c.code);
  }
  // The simplified form follows its traditional one.
  EXPECT_EQ(Candidates(Schema(u"桐字-繁体优先").lexicon, u"dnv").at(1), u"万");
}

TEST(BundledTables, SingleCharacterSchemasHoldNoWords) {
  for (std::u16string_view name : {u"桐码单字", u"桐字-繁体优先"}) {
    const core::CompactLexicon& lexicon = Schema(name).lexicon;
    for (std::uint32_t code = 0; code < lexicon.CodeCount(); ++code) {
      for (std::uint32_t rank = 0; rank < lexicon.CandidateCount(code); ++rank) {
        // Counts text elements and not UTF-16 units, since a character beyond U+FFFF takes two
        // units and would look like a word.
        ASSERT_EQ(core::TextElementCount(lexicon.CandidateView(code, rank)), 1u)
            << fs::path(name) << " " << fs::path(lexicon.Code(code));
      }
    }
  }
}

TEST(BundledTables, WordCodesAreBuiltAsTheTableWritesThem) {
  // Two characters give two letters each: wq and vb make wqvb. Three give one, one and two: y, t
  // and sm make ytsm. From four on, the first three and the last give one letter each, so the
  // seven characters of the last case make kwwl.
  const struct {
    std::u16string_view word;
    std::u16string_view code;
  } cases[] = {
      {u"你好", u"wqvb"},   {u"工作", u"aawt"},           {u"计算机", u"ytsm"},
      {u"图书馆", u"lnqn"}, {u"中华人民共和国", u"kwwl"},
  };
  for (std::u16string_view name : kBuiltinSchemas) {
    for (const auto& c : cases) {
      EXPECT_EQ(core::ConstructWordCode(c.word, *Schema(name).constructCodes), c.code)
          << fs::path(name) << " " << fs::path(c.word);
    }
  }
}

TEST(BundledTables, CharactersCarryTheirReadings) {
  // Several readings of one character are joined by a comma. Words carry no annotation, which the
  // last check shows.
  const auto& notes = *Schema(u"五笔86").metadata.annotations;
  EXPECT_EQ(notes.at(u"好"), u"hǎo,hào");
  EXPECT_EQ(notes.at(u"你"), u"nǐ");
  EXPECT_FALSE(notes.Find(u"你好"));
}

TEST(BundledTables, NoSourceRowIsLost) {
  std::size_t source = CountRows(fs::path(TOLVANE_RIME_DATA_DIR) / "wubi86.dict.yaml");
  EXPECT_GT(source, 100000u);
  // The single-character schemas are left out of this list, since they hold no words and cannot
  // match the source row for row.
  for (std::u16string_view name : {u"五笔86", u"五笔86整句", u"桐码字词", u"桐整句"}) {
    fs::path table = SchemaFolder(name) / fs::path(std::u16string(name) + u".txt");
    EXPECT_EQ(CountRows(table), source) << fs::path(name);
  }
}

TEST(BundledTables, PinyinReverseLookupFindsCharactersAndWords) {
  core::CompactLexicon pinyin = core::LoadPinyinLexicon(kResources);
  EXPECT_EQ(Candidates(pinyin, u"hao").at(0), u"好");
  std::vector<std::u16string> nihao = Candidates(pinyin, u"nihao");
  // The word may stand at any rank, unlike the single character above, which has to come first.
  EXPECT_NE(std::find(nihao.begin(), nihao.end(), u"你好"), nihao.end());
}

TEST(BundledTables, ManifestListsEveryEditableFile) {
  std::ifstream in(kResources / "editable-resources.json");
  nlohmann::json manifest = nlohmann::json::parse(in);
  ASSERT_TRUE(manifest.is_object());
  std::size_t files = 0;
  // Pairs each folder of the bundle with its name in the data directory. For example,
  // Tables/五笔86/五笔86.txt has the key 码表/五笔86/五笔86.txt, while its source entry keeps the bundle
  // path.
  const std::pair<std::u16string_view, std::u16string_view> folders[] = {
      {u"Tables", u"码表"},
      {u"拼音反查码表", u"拼音反查码表"},
      {u"Fonts", u"字体"},
      {u"Skins", u"Skins"}};
  for (const auto& [bundleFolder, dataFolder] : folders) {
    fs::path base = kResources / fs::path(bundleFolder);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base)) {
      if (!entry.is_regular_file()) {
        continue;
      }
      ++files;
      fs::path relative = entry.path().lexically_relative(base);
      std::string key = (fs::path(dataFolder) / relative).generic_string();
      // Has to stop the test on an absent key: the lookups below use operator[], which would
      // insert a null entry and change the size compared at the end.
      ASSERT_TRUE(manifest.contains(key)) << key;
      EXPECT_EQ(manifest[key]["source"], (fs::path(bundleFolder) / relative).generic_string());
      // The digest is checked for its form alone, 64 lowercase hexadecimal digits; it is not
      // computed again from the file.
      std::string digest = manifest[key]["sha256"];
      EXPECT_EQ(digest.size(), 64u);
      EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    }
  }
  // Three files a schema, the pinyin table, the default font and the three built-in skins.
  EXPECT_EQ(files, 3 * kBuiltinSchemas.size() + 2 + 3);
  // Each file was found under its own key, so equal counts also rule out manifest entries that
  // have no file.
  EXPECT_EQ(manifest.size(), files);
}

TEST(BundledTables, CommonCharactersAreDistinctAndFrequentFirst) {
  std::u16string_view list = core::BundledCommonCharacters();
  std::shared_ptr<const core::CharacterSet> bundled = core::CharacterSet::Bundled();
  std::uint64_t index = 0;
  std::size_t codePoints = 0;
  while (index < list.size()) {
    // Moves index past one whole character, which may take two UTF-16 units, so the loop counts
    // code points. A set drops duplicates, so its size equals this count only if no character
    // repeats.
    core::CharacterSet::Next(list, index);
    ++codePoints;
  }
  EXPECT_EQ(bundled->Size(), codePoints);  // every character once
  EXPECT_GT(codePoints, 8000u);
  // The view is cut by UTF-16 units, so this looks at the first ten units of the list.
  EXPECT_NE(list.substr(0, 10).find(u'一'), std::u16string_view::npos);
  EXPECT_TRUE(bundled->Allows(u"的", false));
  EXPECT_TRUE(bundled->Allows(u"の", false));
  EXPECT_FALSE(bundled->Allows(u"か", false));
  EXPECT_FALSE(bundled->Allows(u"萬", false));  // the lists are of simplified characters
  EXPECT_FALSE(bundled->Allows(u"龘", false));
}

}  // namespace
}  // namespace tolvane::tools
