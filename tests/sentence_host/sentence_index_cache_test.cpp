/*
 * Checks which requests to SentenceIndexCache::Get return an object that already exists and which
 * lead to a new one. Each test prepares a tiny lexicon from the fixture's files, then asks for it
 * with varied settings and a flag for the common-character restriction. Most checks compare shared
 * pointers, so equality means the very same object, not equal contents. The order of Get calls
 * matters, because an entry holds what was last asked for.
 */
#include "sentence_host/sentence_index_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/table/lexicon/character_set.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::sentence_host {
namespace {

namespace fs = std::filesystem;
using core::RuntimeSentenceSettings;
using Prepared = std::shared_ptr<const SentenceIndexCache::PreparedLexicon>;

// A small table with common and rare characters under a temporary folder, and an n-gram image
// file (preparation reads only its magic).
class SentenceIndexCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Code a holds 的 and 龘, while c holds only 靐. Dropping the two rare characters therefore
    // leaves a in use but empties c, which is what makes the common code count smaller.
    folder_.write("t/t.txt", "a 的 9\na 龘 8\nb 是 9\nab 的是 5\nc 靐 3\n");
    folder_.write("model.bin", "NRSKNM01");
  }

  Prepared Prepare(const RuntimeSentenceSettings& settings = {}) {
    // Loads the folder afresh on each call, so two calls give distinct schema pointers even though
    // the files are the same.
    auto schema =
        std::make_shared<const core::SchemaLexicon>(core::LoadSchemaLexicon(folder_.path() / "t"));
    return core::RuntimeSentenceDecoder::Prepare(schema, nullptr, settings,
                                                 folder_.path() / "model.bin");
  }

  static RuntimeSentenceSettings Limit(std::int32_t limit) {
    RuntimeSentenceSettings settings;
    settings.optimalLimit = limit;
    return settings;
  }

  test_support::TemporaryFolder folder_;
};

TEST_F(SentenceIndexCacheTest, SettingsEqualToThePreparedOnesGiveThePreparedDataItself) {
  SentenceIndexCache cache;
  const Prepared prepared = Prepare();
  RuntimeSentenceSettings same;
  same.boundaryScoring = false;  // not part of the comparison
  EXPECT_EQ(cache.Get(prepared, same, false), prepared);
}

TEST_F(SentenceIndexCacheTest, EachEntryKeepsTheSettingsLastAskedFor) {
  SentenceIndexCache cache;
  const Prepared prepared = Prepare();
  const Prepared first = cache.Get(prepared, Limit(10), false);
  ASSERT_NE(first, prepared);
  EXPECT_EQ(first->settings.optimalLimit, 10);
  EXPECT_EQ(first->schema, prepared->schema);
  EXPECT_EQ(cache.Get(prepared, Limit(10), false), first);

  const Prepared second = cache.Get(prepared, Limit(20), false);
  EXPECT_EQ(second->settings.optimalLimit, 20);
  // Limit 20 was asked for in between, so only the setting is checked here, not identity with the
  // first result.
  EXPECT_EQ(cache.Get(prepared, Limit(10), false)->settings.optimalLimit, 10);

  // The limit stays at 10, as in the request just before, so only the whitelist can tell the two
  // apart.
  RuntimeSentenceSettings whitelisted = Limit(10);
  whitelisted.whitelist = {u"的"};
  EXPECT_EQ(cache.Get(prepared, whitelisted, false)->settings.whitelist, whitelisted.whitelist);
}

TEST_F(SentenceIndexCacheTest, CommonAndFullEntriesLiveSideBySide) {
  SentenceIndexCache cache;
  const Prepared prepared = Prepare();
  const Prepared common = cache.Get(prepared, Limit(10), true);
  const Prepared full = cache.Get(prepared, Limit(10), false);
  ASSERT_NE(common, full);
  // The request leaves characterFilter alone; it is the true flag that puts the bundled set into
  // the result's settings.
  EXPECT_EQ(common->settings.characterFilter, core::CharacterSet::Bundled());
  EXPECT_NE(common->schema, prepared->schema);
  // The rare characters are filtered out of the common lexicon, the common ones stay.
  EXPECT_LT(common->schema->lexicon.CodeCount(), prepared->schema->lexicon.CodeCount());
  EXPECT_GT(common->schema->lexicon.CodeCount(), 0u);
  // Switching back and forth builds nothing.
  EXPECT_EQ(cache.Get(prepared, Limit(10), true), common);
  EXPECT_EQ(cache.Get(prepared, Limit(10), false), full);
  // The prepared data's own settings with the common restriction still go through the cache.
  EXPECT_NE(cache.Get(prepared, prepared->settings, true), prepared);
}

TEST_F(SentenceIndexCacheTest, NewPreparedDataDropsTheOldEntries) {
  SentenceIndexCache cache;
  const Prepared before = Prepare();
  // Holding the old result keeps its address from being reused, so the pointer comparisons below
  // are meaningful.
  const Prepared oldCommon = cache.Get(before, Limit(10), true);
  const Prepared after = Prepare();
  ASSERT_NE(after->schema, before->schema);
  // The full entry is requested first with the new data, so the common request after it shows that
  // the other entry was not left stale.
  const Prepared full = cache.Get(after, Limit(10), false);
  EXPECT_EQ(full->schema, after->schema);
  const Prepared common = cache.Get(after, Limit(10), true);
  EXPECT_NE(common, oldCommon);
  EXPECT_NE(common->schema, oldCommon->schema);
}

TEST_F(SentenceIndexCacheTest, MissingPreparedDataIsRefused) {
  SentenceIndexCache cache;
  EXPECT_THROW(cache.Get(nullptr, {}, false), std::invalid_argument);
}

}  // namespace
}  // namespace tolvane::sentence_host
