#include "catalog/library/shared_side_tables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "catalog_fixture.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

struct SideFiles {
  const char* construction;  // "构词.txt"
  const char* notes;         // "<name>.注释"
};

// A schema folder named `name` with a two-row table and the given side files.
fs::path WriteSchema(const fs::path& root, const std::string& name, const SideFiles& files) {
  const fs::path folder = root / fs::u8path(name);
  fs::create_directories(folder);
  std::ofstream(folder / fs::u8path(name + ".txt")) << "aa 工\nab 式\n";
  std::ofstream(folder / fs::u8path("构词.txt")) << files.construction;
  std::ofstream(folder / fs::u8path(name + ".注释")) << files.notes;
  return folder;
}

core::SchemaLexicon Load(const fs::path& folder) {
  core::SchemaLexicon lexicon = core::LoadSchemaLexicon(folder);
  TLShareSideTables(lexicon);
  return lexicon;
}

// Equal side files give one map shared by every schema that loaded them; different content
// keeps its own.
TEST(SharedSideTablesTest, EqualMapsAreHeldOnceAndDifferentOnesStayApart) {
  testing::TemporaryFolder root;
  const SideFiles same{"aad 式\nabj 节\n", "工\tgōng\n"};
  const SideFiles other{"aad 式\nabk 节\n", "工\tgong\n"};
  const core::SchemaLexicon first = Load(WriteSchema(root.path(), "甲", same));
  const core::SchemaLexicon second = Load(WriteSchema(root.path(), "乙", same));
  const core::SchemaLexicon third = Load(WriteSchema(root.path(), "丙", other));
  ASSERT_FALSE(first.constructCodes->empty());
  ASSERT_FALSE(first.metadata.annotations->empty());

  EXPECT_EQ(first.constructCodes, second.constructCodes);
  EXPECT_EQ(first.metadata.annotations, second.metadata.annotations);
  EXPECT_NE(first.constructCodes, third.constructCodes);
  EXPECT_NE(first.metadata.annotations, third.metadata.annotations);
  EXPECT_EQ(third.metadata.annotations->at(u"工"), u"gong");
}

}  // namespace
}  // namespace tolvane::catalog
