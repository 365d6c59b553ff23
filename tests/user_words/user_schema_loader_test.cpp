#include "user_words/live/user_schema_loader.h"

#include <gtest/gtest.h>

#include "live_catalog_fixture.h"
#include "user_words/candidate_row.h"

namespace tolvane::user_words::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::u16string>;

using UserSchemaLoaderTest = LiveCatalogTest;

TEST_F(UserSchemaLoaderTest, BundledTablesShowTheLibrarysAdjustments) {
  fs::create_directories(AdjustmentFile("五笔86").parent_path());
  WriteAll(AdjustmentFile("五笔86"), "{添加}zz\t新词\r\n{置顶}aa\t式\r\n");
  const auto lexicon = TLLoadUserSchema(Tables(), Config(), "五笔86");
  EXPECT_EQ(TLCandidateRow(lexicon->lexicon, u"zz"), Strings{u"新词"});
  EXPECT_EQ(TLCandidateRow(lexicon->lexicon, u"aa"), (Strings{u"式", u"工", u"𠀀", u"𠀁"}));
  EXPECT_EQ(lexicon->metadata.textCodes->at(u"新词"), u"zz");
  EXPECT_EQ(lexicon->constructCodes->at(u"式"), u"aabb");  // kept from the tables
}

// A schema whose tables sit beside its adjustments has them applied once, by the table loader.
TEST_F(UserSchemaLoaderTest, TablesInTheLibraryApplyTheirAdjustmentsOnce) {
  WriteTable(Library(), "五笔86", "aa 工 9\naa 子 8\naa 式 7\n");
  WriteAll(AdjustmentFile("五笔86"), "{前移}aa\t式\r\n");
  const auto lexicon = TLLoadUserSchema(Tables(), Config(), "五笔86");
  EXPECT_EQ(TLCandidateRow(lexicon->lexicon, u"aa"), (Strings{u"工", u"式", u"子"}));
}

TEST_F(UserSchemaLoaderTest, FailuresAreReportedAsExceptions) {
  WriteTable(Library(), "空方案", "# no rows\n");
  WriteTable(Tables(), "桐码字词", "");
  const std::pair<const char*, const char*> cases[] = {
      {"Rime", "Native schema directory is unavailable"},
      {"没有", "Native schema directory is unavailable"},
      {"空方案", "Custom native schema contains no coded entries"},
  };
  for (const auto& [name, message] : cases) {
    try {
      TLLoadUserSchema(Tables(), Config(), name);
      ADD_FAILURE() << name;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), message) << name;
    }
  }
  EXPECT_EQ(TLLoadUserSchema(Tables(), Config(), "桐码字词")->lexicon.CodeCount(), 0u);
}

}  // namespace
}  // namespace tolvane::user_words::testing
