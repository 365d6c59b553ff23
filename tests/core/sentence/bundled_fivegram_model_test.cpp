// The five-gram model built into the bundle: it reads as a normalised language model of
// Chinese text, and damaged copies of it fail with the format error.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/sentence/sentence_fivegram_model.h"
#include "sentence_model_fixture.h"

namespace tolvane::core {
namespace {

using testing::TempFolder;

const std::filesystem::path kModel =
    std::filesystem::path(TOLVANE_BUNDLE_RESOURCES) / "Models" / "sentence-fivegram-mobile.bin";

// Adds up the natural log probabilities of the characters and of U+0003 after the last one. Each
// Step() also moves the history on, so the order of calls matters. The text is split into UTF-16
// units, so it must not contain surrogate pairs.
double SentenceScore(SentenceFivegramModel::Query& query, std::u16string_view text) {
  SentenceLmHistory history = query.BeginHistory();
  double sum = 0;
  for (char16_t c : text) {
    sum += query.Step(history, std::u16string(1, c));
  }
  return sum + query.Step(history, u"\u0003");
}

TEST(BundledFivegramModel, ScoresChineseAsALanguageModel) {
  SentenceFivegramModel model(kModel);
  SentenceFivegramModel::Query query = model.CreateQuery();
  // Word order matters, in both directions of the context.
  struct Pair {
    std::u16string better;
    std::u16string worse;
  } pairs[] = {
      {u"我们是中国人", u"人国中是们我"},
      {u"今天天气很好", u"天今好很气天"},
      {u"中华人民共和国", u"中华人民和共国"},
      {u"他说的话", u"他话的说"},
  };
  for (const Pair& p : pairs) {
    // Both strings hold the same characters, so length and choice of characters cannot decide. A
    // lead of 2.0 in natural logs means the better order is over seven times as probable.
    EXPECT_GT(SentenceScore(query, p.better), SentenceScore(query, p.worse) + 2.0);
  }
  EXPECT_TRUE(query.HasObservedBigram(u"中", u"国"));
  EXPECT_TRUE(query.HasObservedBigram(u"\u0002", u"我"));
  EXPECT_FALSE(query.HasObservedBigram(u"中", u"x"));
}

TEST(BundledFivegramModel, ProbabilitiesOfEveryHistorySumToOne) {
  // Held apart from the query because the test also walks the model's token table.
  auto data = std::make_shared<const SentenceFivegramModel::Data>(kModel);
  SentenceFivegramModel::Query query(data);
  // Covers context lengths from none to four characters, the most a five-gram looks back on, and a
  // rare character.
  for (std::u16string_view prefix : {u"", u"我", u"我们的", u"中华人民", u"龘"}) {
    SentenceLmHistory history = query.BeginHistory();
    for (char16_t c : prefix) {
      query.Step(history, std::u16string(1, c));
    }
    double sum = 0;
    for (const auto& [text, id] : data->tokens) {
      // The start token is left out of the sum, as it is a context and not something that follows
      // one.
      if (id != data->startId) {
        // Step() changes the history it is given, so each token is scored on a fresh copy;
        // otherwise each would be judged after the one before.
        SentenceLmHistory copy = history;
        sum += std::exp(query.Step(copy, text));
      }
    }
    // The prefix is UTF-16 and would not print readably, so a failure shows one dot per character.
    EXPECT_NEAR(sum, 1.0, 0.01) << std::string(prefix.size(), '.');
  }
}

TEST(BundledFivegramModel, DamagedCopiesFailWithTheFormatError) {
  std::ifstream in(kModel, std::ios::binary);
  ASSERT_TRUE(in) << "the bundled model is built with the bundle";
  std::vector<char> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), 100000U);
  TempFolder folder;
  const auto path = folder.path() / "model.bin";
  auto write = [&](std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(good.data(), static_cast<std::streamsize>(size));
  };
  // Truncated copies, down to a single missing byte, must already fail on loading, before a query
  // exists.
  for (std::size_t size :
       {std::size_t{1}, std::size_t{255}, std::size_t{256}, good.size() / 2, good.size() - 1}) {
    write(size);
    EXPECT_THROW(SentenceFivegramModel::Data{path}, std::invalid_argument) << size;
  }
  // Bytes changed inside the order tables: the file opens or not, and every query either
  // answers or throws the format error.
  write(good.size());
  const std::u16string sample = u"我们是中国人今天天气很好中华人民共和国";
  int answered = 0;
  for (std::size_t i = 1; i <= 120; ++i) {
    // Spreads 120 places evenly behind the first 256 bytes. With 121256 bytes the step is 1000, so
    // they run from 1256 to 120256 and stay inside the model.
    const std::size_t at = 256 + (good.size() - 256) / 121 * i;
    {
      // Opening for both reading and writing does not truncate, so just the one byte changes.
      // Inverting its bits guarantees a different value.
      std::fstream patch(path, std::ios::binary | std::ios::in | std::ios::out);
      patch.seekp(static_cast<std::streamoff>(at));
      patch.put(static_cast<char>(~good[at]));
    }
    try {
      SentenceFivegramModel::Query query(std::make_shared<const SentenceFivegramModel::Data>(path));
      (void)SentenceScore(query, sample);
      ++answered;
    } catch (const std::invalid_argument& error) {
      // An exception of another type would escape this handler and fail the test.
      EXPECT_STREQ(error.what(), "Invalid NRSKNM03 fivegram model");
    }
    // Puts the byte back, so each round tests a single damaged place.
    std::fstream restore(path, std::ios::binary | std::ios::in | std::ios::out);
    restore.seekp(static_cast<std::streamoff>(at));
    restore.put(good[at]);
  }
  // If each copy were refused on opening, the rounds would say nothing about queries on damaged
  // tables.
  EXPECT_GT(answered, 0);
}

}  // namespace
}  // namespace tolvane::core
