/*
 * Checks how the rows of a schema become a sentence lexicon and how PrepareSentenceData() shares
 * the result between callers. BuildSentenceLexicon() turns codes and texts into entries, the
 * PreparedSentenceLexicon constructor adds the supplements, and PrepareSentenceData() adds the
 * model and finds data that a caller still holds. Sharing is checked by comparing pointers, so the
 * tests keep results alive where they expect the same object again.
 */
#include "core/sentence/prepared_sentence_data.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sentence_lexicon_fixture.h"
#include "sentence_model_fixture.h"

namespace tolvane::core {
namespace {

using testing::TempFolder;
using testing::TextsOf;

// Returns a new object on each call. Two schemas from the same rows are equal in content but not
// in identity, and the sharing test relies on that.
std::shared_ptr<const SchemaLexicon> Schema(const std::vector<AssembledRow>& rows) {
  auto supplements = std::make_shared<std::vector<SentenceSupplementEntry>>(
      std::vector<SentenceSupplementEntry>{{u"北京", 1000, 9.0}});
  return std::make_shared<const SchemaLexicon>(
      SchemaLexicon{CompactLexicon::Build(rows), nullptr, {}, std::move(supplements)});
}

// Each row sets up a case: 的 under several codes, a text with U+001E in it, a blank code, and a
// text that is nothing but U+001E.
const std::vector<AssembledRow> kRows = {{u"d", {u"的"}},
                                         {u"dr", {u"的", u"地"}},
                                         {u"raqy", {u"北京", u"的", u"是"}},
                                         {u"ab", {u"甲", u"显\u001E乙"}},
                                         {u" ", {u"空"}},
                                         {u"cd", {u"\u001E"}}};

TEST(PreparedSentenceDataTest, BuildsLexiconFromCommitTexts) {
  const auto pinyin =
      CompactLexicon::Build(std::vector<AssembledRow>{{u"ni", {u"你", u"", u"尼"}}});
  const RuntimeSentenceSettings settings;
  const SentenceLexicon lexicon = BuildSentenceLexicon(Schema(kRows)->lexicon, settings, &pinyin);
  // Codes are stored in upper case. Of 显, U+001E, 乙 just the part after the separator is kept as
  // the text to commit.
  EXPECT_EQ(TextsOf(lexicon, u"AB"), (std::vector<std::u16string>{u"甲", u"乙"}));
  EXPECT_FALSE(lexicon.Find(u" "));
  // Nothing follows the separator in this row, so its code gets no entry.
  EXPECT_FALSE(lexicon.Find(u"CD"));
  // Pinyin codes are marked with a leading backtick, which keeps them apart from the schema's own.
  // The empty text between 你 and 尼 is dropped.
  EXPECT_EQ(TextsOf(lexicon, u"`NI"), (std::vector<std::u16string>{u"你", u"尼"}));
  // 的 is among the most frequent characters: only its optimal code "dr" keeps it.
  EXPECT_EQ(TextsOf(lexicon, u"RAQY"), (std::vector<std::u16string>{u"北京", u"是"}));
  EXPECT_TRUE(lexicon.Find(u"DR")->front().frequentSingle);

  RuntimeSentenceSettings unlimited;
  // Zero turns the rule for frequent characters off: 的 stays under RAQY and is no longer flagged
  // under DR.
  unlimited.optimalLimit = 0;
  const SentenceLexicon all = BuildSentenceLexicon(Schema(kRows)->lexicon, unlimited, nullptr);
  EXPECT_EQ(TextsOf(all, u"RAQY"), (std::vector<std::u16string>{u"北京", u"的", u"是"}));
  EXPECT_FALSE(all.Find(u"DR")->front().frequentSingle);
  EXPECT_TRUE(all.pinyinCodeLengths.empty());
}

// Built directly, the object has a lexicon and supplements but no schema, path or model. Those are
// filled in by PrepareSentenceData().
TEST(PreparedSentenceDataTest, ConstructorBuildsSupplementsWithoutCacheFields) {
  const auto schema = Schema(kRows);
  const PreparedSentenceLexicon data(*schema, {}, nullptr);
  EXPECT_EQ(data.schema, nullptr);
  EXPECT_TRUE(data.modelPath.empty());
  EXPECT_EQ(data.fivegram, nullptr);
  EXPECT_TRUE(data.supplements.IsPhrase(u"北京"));
  EXPECT_TRUE(data.lexicon.Find(u"AB"));
}

// Writes both kinds of model into a temporary folder for each test. The n-gram one leaves the
// fivegram member null, the five-gram one sets it.
class PrepareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto image = testing::WriteNgramImage({});
    ngramPath_ = testing::WriteFile(folder_.path() / "ngram.bin", image);
    const auto fivegram = testing::WriteFivegram(testing::SampleFivegram());
    fivegramPath_ = testing::WriteFile(folder_.path() / "fivegram.bin", fivegram);
  }

  TempFolder folder_;
  std::filesystem::path ngramPath_;
  std::filesystem::path fivegramPath_;
  std::shared_ptr<const SchemaLexicon> schema_ = Schema(kRows);
};

TEST_F(PrepareTest, SharesDataWhileHeld) {
  const RuntimeSentenceSettings settings;
  const auto first = PrepareSentenceData(schema_, nullptr, settings, ngramPath_);
  EXPECT_EQ(first->schema, schema_);
  EXPECT_EQ(first->modelPath, ngramPath_);
  EXPECT_EQ(first->fivegram, nullptr);
  // Works because first is still held; the same arguments then give the same object and not a
  // second build.
  EXPECT_EQ(PrepareSentenceData(schema_, nullptr, settings, ngramPath_), first);

  RuntimeSentenceSettings search = settings;
  // Beam width and boundary scoring play no part in the prepared data, so a change to them must
  // not cause a new build.
  search.lattice.beamWidth = 7;
  search.boundaryScoring = false;
  EXPECT_EQ(PrepareSentenceData(schema_, nullptr, search, ngramPath_), first);

  // Each case changes one input that the prepared data depends on, so each must yield an object of
  // its own. An input left out of the comparison would hand a caller data built for other
  // settings.
  struct Case {
    const char* name;
    std::shared_ptr<const SchemaLexicon> schema;
    RuntimeSentenceSettings settings;
    std::filesystem::path model;
  };
  RuntimeSentenceSettings limit = settings;
  limit.optimalLimit = 10;
  RuntimeSentenceSettings whitelist = settings;
  whitelist.whitelist = {u"的"};
  RuntimeSentenceSettings filter = settings;
  filter.characterFilter = std::make_shared<const CharacterSet>(u"的");
  const Case cases[] = {
      {"optimal limit", schema_, limit, ngramPath_},
      {"whitelist", schema_, whitelist, ngramPath_},
      {"filter", schema_, filter, ngramPath_},
      {"equal schema, other object", Schema(kRows), settings, ngramPath_},
      {"model path", schema_, settings, fivegramPath_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto other = PrepareSentenceData(c.schema, nullptr, c.settings, c.model);
    EXPECT_NE(other, first);
    // The new object is shared in turn while other holds it, so a second variant does not defeat
    // the lookup.
    EXPECT_EQ(PrepareSentenceData(c.schema, nullptr, c.settings, c.model), other);
  }
}

TEST_F(PrepareTest, CacheNeverKeepsDataAlive) {
  std::weak_ptr<const PreparedSentenceLexicon> weak =
      PrepareSentenceData(schema_, nullptr, {}, fivegramPath_);
  // The returned pointer was a temporary and the only owner. Were the cache an owner too, the data
  // would still be alive here.
  EXPECT_TRUE(weak.expired());
  const auto again = PrepareSentenceData(schema_, nullptr, {}, fivegramPath_);
  ASSERT_NE(again->fivegram, nullptr);
  EXPECT_EQ(again->fivegram->Version(), 2u);
}

TEST_F(PrepareTest, ModelErrorsPropagate) {
  const auto missing = folder_.path() / "missing.bin";
  try {
    PrepareSentenceData(schema_, nullptr, {}, missing);
    FAIL() << "a missing model was accepted";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Cannot open nonempty read-only model");
  }
  // Begins like a model and then breaks off, so the leading bytes alone must not be enough. The
  // size below leaves out the string's closing null.
  const char junk[] = "NRSKNM03 but not a model";
  const auto bad = testing::WriteFile(folder_.path() / "bad.bin",
                                      std::as_bytes(std::span(junk, sizeof junk - 1)));
  EXPECT_THROW(PrepareSentenceData(schema_, nullptr, {}, bad), std::invalid_argument);
  // A null schema is reported as an invalid argument, even though the model is a good one.
  EXPECT_THROW(PrepareSentenceData(nullptr, nullptr, {}, fivegramPath_), std::invalid_argument);
  // Nothing failed was cached: a good model under the missing name now prepares.
  std::filesystem::copy_file(fivegramPath_, missing);
  EXPECT_NE(PrepareSentenceData(schema_, nullptr, {}, missing)->fivegram, nullptr);
}

TEST_F(PrepareTest, ConcurrentCallersReceiveOneObject) {
  constexpr int kThreads = 4;
  // Sized beforehand, so each thread writes its own element and needs no lock. Holding the results
  // also keeps the shared object alive until the comparison.
  std::vector<std::shared_ptr<const PreparedSentenceLexicon>> results(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Lets no thread go on before the last has arrived, so that the calls overlap while nothing
      // has been prepared yet.
      start.arrive_and_wait();
      results[i] = PrepareSentenceData(schema_, nullptr, {}, fivegramPath_);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (const auto& result : results)
    EXPECT_EQ(result, results.front());
}

// Blanks, including the ideographic space U+3000, separate and are not members themselves. Repeats
// fall together in the set, and e with a combining accent stays one member although it is two
// UTF-16 units. Text of blanks alone gives an empty set.
TEST(SentenceWhitelistTest, CutsTrimmedTextIntoClusters) {
  const std::pair<std::u16string, std::unordered_set<std::u16string>> cases[] = {
      {u" 的 了\u3000是 ", {u"的", u"了", u"是"}},
      {u"的的e\u0301", {u"的", u"e\u0301"}},
      {u" \u3000 ", {}},
  };
  for (const auto& [text, members] : cases)
    EXPECT_EQ(ParseSentenceWhitelist(text), members);
}

}  // namespace
}  // namespace tolvane::core
