/*
 * Replaces single candidate rows in the built-in table and checks what the returned lexicon
 * changes and what it still shares with its source. The suite loads the table once into schema_
 * and keeps its rows in rows_ as the baseline, so a replacement that altered the shared table
 * would upset the later comparisons.
 */
#include "user_words/candidate_row.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/table/lexicon/schema_lexicon.h"

namespace tolvane::user_words {
namespace {

using Strings = std::vector<std::u16string>;
using Lexicon = std::shared_ptr<const core::SchemaLexicon>;

// The real built-in 五笔86 table, loaded once for the suite.
class CandidateRowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    schema_ = std::make_shared<const core::SchemaLexicon>(core::LoadSchemaLexicon(
        std::filesystem::path(TOLVANE_BUNDLE_RESOURCES) / "Tables" / "五笔86"));
    rows_ = LexiconRows(schema_->lexicon);
  }
  static void TearDownTestSuite() {
    schema_.reset();
    rows_.clear();
  }

  // The first code with exactly (or, with `atLeast`, at least) `count` candidates.
  static const core::AssembledRow& RowWith(std::size_t count, bool atLeast = false) {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) {
      return atLeast ? row.candidates.size() >= count : row.candidates.size() == count;
    });
    EXPECT_NE(found, rows_.end());
    return *found;
  }

  // Every code other than `code` keeps its row.
  static void ExpectOthersUnchanged(const Lexicon& patched, const std::u16string& code) {
    std::vector<core::AssembledRow> after = LexiconRows(patched->lexicon);
    std::erase_if(after, [&](const auto& row) { return row.code == code; });
    std::vector<core::AssembledRow> before = rows_;
    // The code is taken out of both lists, so the sizes agree whether the replacement changed,
    // added or removed its row.
    std::erase_if(before, [&](const auto& row) { return row.code == code; });
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t index = 0; index < after.size(); ++index) {
      ASSERT_EQ(after[index].code, before[index].code);
      ASSERT_EQ(after[index].candidates, before[index].candidates) << index;
    }
  }

  static inline Lexicon schema_;
  static inline std::vector<core::AssembledRow> rows_;
};

TEST_F(CandidateRowTest, ReplacingOneRowChangesOnlyThatCode) {
  ASSERT_GT(rows_.size(), 10000u);
  const core::AssembledRow five = RowWith(5, true);
  const core::AssembledRow two = RowWith(2);
  const core::AssembledRow one = RowWith(1);
  Strings raised = five.candidates;
  // Rotating the first three places turns 0 1 2 into 2 0 1: the third candidate leads and the two
  // it passed keep their order.
  std::rotate(raised.begin(), raised.begin() + 2, raised.begin() + 3);
  struct Case {
    const char* what;
    std::u16string code;
    Strings row;
    bool keepsMetadata;  // the in-place path shares the row-derived metadata
  };
  const Case cases[] = {
      {"third to the top", five.code, raised, true},
      {"one of two deleted", two.code, {two.candidates[1]}, false},
      {"only candidate deleted", one.code, {}, false},
      {"absent code added", u"vvvvv", {u"栖桐测试"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Lexicon patched = TLReplaceCandidateRow(schema_, c.code, c.row);
    ASSERT_NE(patched, schema_);
    EXPECT_EQ(TLCandidateRow(patched->lexicon, c.code), c.row);
    // An empty row must remove the code itself; a code left with no candidates would still be
    // found.
    EXPECT_EQ(patched->lexicon.Find(c.code).has_value(), !c.row.empty());
    // textCodes is a pointer, so this compares identity and not contents: the reordered row has to
    // share the very same map, while rows that gain or lose a candidate get another one.
    EXPECT_EQ(patched->metadata.textCodes == schema_->metadata.textCodes, c.keepsMetadata);
    EXPECT_EQ(patched->metadata.annotations, schema_->metadata.annotations);
    EXPECT_EQ(patched->constructCodes, schema_->constructCodes);
    ExpectOthersUnchanged(patched, c.code);
  }
  const Lexicon added = TLReplaceCandidateRow(schema_, u"vvvvv", {u"栖桐测试"});
  EXPECT_EQ(added->metadata.textCodes->at(u"栖桐测试"), u"vvvvv");
  ASSERT_FALSE(schema_->lexicon.Find(u"vvvvv"));
  // Deleting a code that is not there changes nothing, so the same pointer comes back and no copy
  // is made.
  EXPECT_EQ(TLReplaceCandidateRow(schema_, u"vvvvv", {}), schema_);
  EXPECT_EQ(TLCandidateRow(schema_->lexicon, five.code), five.candidates);  // shared one intact
}

}  // namespace
}  // namespace tolvane::user_words
