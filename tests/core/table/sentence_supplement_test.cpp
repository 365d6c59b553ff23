/*
 * Pins how supplement lines become weighted, scored phrases, how such a file is loaded from a
 * folder, and how a matcher scores the phrases in running text. The parser cases feed lines to
 * Consume and then inspect the entries it has gathered. The matcher cases build an automaton from
 * hand-made entries, so their scores need not follow the weight formula, and step it with Advance,
 * handing the returned state to the next call.
 */
#include "core/table/lexicon/sentence_supplement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "composition_fixture.h"

using tolvane::core::testing::TempFolder;

namespace tolvane::core {
namespace {

// Raw score before limits: weight 1000 gives 2 * ln(1) + 9 = 9. Results outside 0 to 16 are
// written out in the cases instead: weight 11 gives about -0.02 and is expected as 0, and 40000
// gives about 16.38 and is expected as 16.
double ScoreOf(double weight) {
  return 2 * std::log(weight / 1000) + 9;
}

TEST(SentenceSupplementParserTest, ReadsPhrasesAndWeights) {
  struct Case {
    std::u16string line;
    std::int64_t weight;  // 0: the line is ignored
    double score;
  };
  // A missing weight means 1000, and one above 1'000'000'000 is capped to it. 9223372036854775807,
  // the largest signed 64-bit value, is still capped, while one more makes the line ignored. The
  // case with trailing nulls passes its length, 12 units, because a string built from the bare
  // literal would stop at the first null.
  const std::vector<Case> cases = {
      {u"北京大学 5000", 5000, ScoreOf(5000)},
      {u"北京大学\t\t 5000 ", 5000, ScoreOf(5000)},
      {u"北京大学", 1000, 9},
      {u"北京大学 +20", 20, ScoreOf(20)},
      {u"北京大学 12", 12, ScoreOf(12)},
      {u"北京大学 11", 11, 0},
      {u"北京大学 40000", 40000, 16},
      {u"北京大学 2000000000", 1'000'000'000, 16},
      {u"北京大学 9223372036854775807", 1'000'000'000, 16},
      {u"北京大学 # 100", 1000, 9},
      {u"北京大学 5000\u000B", 5000, ScoreOf(5000)},
      {std::u16string(u"北京大学 5000\u000B\0\0", 12), 5000, ScoreOf(5000)},
      {u"北京 大学 100", 0, 0},
      {u"北京大学 0", 0, 0},
      {u"北京大学 -5", 0, 0},
      {u"北京大学 12a", 0, 0},
      {u"北京大学 +", 0, 0},
      {u"北京大学 ++5", 0, 0},
      {u"北京大学 9223372036854775808", 0, 0},
      {u"北京大学 12345678901234567890", 0, 0},
      {u"北京大学 5\u000Bx", 0, 0},
      {u"   ", 0, 0},
      {u"# 北京大学", 0, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Entries pile up across Consume calls, so each case needs a parser of its own.
    SentenceSupplementParser parser;
    parser.Consume(cases[i].line);
    if (cases[i].weight == 0) {
      EXPECT_TRUE(parser.entries.empty()) << "case " << i;
      continue;
    }
    // An assertion, since the checks below index the first entry.
    ASSERT_EQ(parser.entries.size(), 1u) << "case " << i;
    EXPECT_EQ(parser.entries[0].text, u"北京大学") << "case " << i;
    EXPECT_EQ(parser.entries[0].weight, cases[i].weight) << "case " << i;
    EXPECT_NEAR(parser.entries[0].score, cases[i].score, 1e-9) << "case " << i;
  }
}

// The escaped hash stays in the phrase instead of starting a comment. The second 甲乙 line replaces
// weight 7 with 3000 in place, so the phrase keeps its position before 丙丁 and the count stays at
// three.
TEST(SentenceSupplementParserTest, EscapedHashAndRepeatedPhrases) {
  SentenceSupplementParser parser;
  for (std::u16string_view line : {u"C\\#语言 50", u"甲乙 7", u"丙丁", u"甲乙 3000"}) {
    parser.Consume(line);
  }
  ASSERT_EQ(parser.entries.size(), 3u);
  EXPECT_EQ(parser.entries[0].text, u"C#语言");
  EXPECT_EQ(parser.entries[1], (SentenceSupplementEntry{u"甲乙", 3000, ScoreOf(3000)}));
  EXPECT_EQ(parser.entries[2].text, u"丙丁");
}

TEST(LoadSentenceSupplementsTest, ReadsOnlyARegularFile) {
  TempFolder temp;
  const auto folder = temp.path() / "schema";
  // Mixes a byte order mark with CR LF, lone CR and LF endings. A mark left in would show up in
  // the first entry's text, and a missed lone CR would join the last two lines.
  temp.write(folder / "补充语料.txt", "\xEF\xBB\xBF北京\r\n大学 20\r上海\n");
  const std::vector<SentenceSupplementEntry> entries = LoadSentenceSupplements(folder);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].text, u"北京");
  EXPECT_EQ(entries[1].weight, 20);
  EXPECT_EQ(entries[2].text, u"上海");

  // Opening a named pipe for reading normally blocks until a writer appears, so a loader that
  // opened it before checking its type could hang here.
  const auto fifoFolder = temp.path() / "fifo";
  std::filesystem::create_directories(fifoFolder);
  ASSERT_EQ(::mkfifo((fifoFolder / "补充语料.txt").c_str(), 0600), 0);
  // Writing a file beneath it turns the expected file name into a directory.
  temp.write("dir/补充语料.txt/x", "");
  for (const auto& path : {std::filesystem::path(), temp.path() / "missing", fifoFolder,
                           temp.path() / "dir", folder / "补充语料.txt"}) {
    EXPECT_TRUE(LoadSentenceSupplements(path).empty()) << path;
  }
}

// Feeds the clusters of `text` from the root and returns the score of each step.
std::vector<double> Scores(const SentenceSupplementMatcher& matcher, std::u16string_view text) {
  std::vector<double> scores;
  // State 0 is the root, where no phrase has begun.
  std::int32_t state = 0;
  for (char16_t unit : text) {
    // Passes one UTF-16 unit as a whole cluster, so this helper suits only texts whose clusters
    // are single units.
    const auto [next, score] = matcher.Advance(state, std::u16string_view(&unit, 1));
    state = next;
    scores.push_back(score);
  }
  return scores;
}

TEST(SentenceSupplementMatcherTest, ScoresPhrasesEndingAtEachToken) {
  const std::vector<SentenceSupplementEntry> entries = {
      {u"ab", 5000, 12}, {u"b", 2000, 10}, {u"bcd", 3000, 11}, {u"x", 5, 0}, {u"", 1000, 9}};
  const SentenceSupplementMatcher matcher = SentenceSupplementMatcher::Build(entries);
  struct Case {
    std::u16string text;
    std::vector<double> scores;
  };
  // In "abcd", "ab" scores 12, the better of its own 12 and the 10 of its suffix "b"; "bc" ends no
  // phrase and gives 0; "bcd" gives 11. In "bcbcd" the second "b" cannot extend "bc", so matching
  // starts again at "b" with 10.
  const std::vector<Case> cases = {
      {u"ab", {0, 12}},
      {u"b", {10}},
      {u"abcd", {0, 12, 0, 11}},  // "bc" continues through the fail link of "ab"
      {u"aab", {0, 0, 12}},
      {u"xbx", {0, 10, 0}},  // a score-0 phrase adds no state
      {u"bcbcd", {10, 0, 10, 0, 11}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scores(matcher, c.text), c.scores) << std::string(c.text.begin(), c.text.end());
  }
  // A phrase with score 0 is still known as a phrase although it adds no state, while "bc" is only
  // a prefix of one.
  EXPECT_TRUE(matcher.IsPhrase(u"x"));
  EXPECT_FALSE(matcher.IsPhrase(u""));
  EXPECT_FALSE(matcher.IsPhrase(u"bc"));
}

TEST(SentenceSupplementMatcherTest, InheritsTheBestScoreAlongTheFailChain) {
  const std::vector<SentenceSupplementEntry> entries = {{u"ab", 20, 1}, {u"b", 5000, 12}};
  const SentenceSupplementMatcher matcher = SentenceSupplementMatcher::Build(entries);
  // After "b" the state is "ab", whose own score is 1; the suffix "b" is worth 12 and wins.
  EXPECT_EQ(Scores(matcher, u"ab"), (std::vector<double>{0, 12}));

  // A deep state falls back to the longest proper suffix that is a state.
  const std::vector<SentenceSupplementEntry> overlapping = {{u"abc", 2000, 5}, {u"bcd", 3000, 7}};
  const SentenceSupplementMatcher deep = SentenceSupplementMatcher::Build(overlapping);
  // "abc" has no step for "d", but its suffix "bc" has, so the last unit completes "bcd" for 7.
  // Falling straight back to the root would lose it.
  EXPECT_EQ(Scores(deep, u"abcd"), (std::vector<double>{0, 0, 5, 7}));
}

TEST(SentenceSupplementMatcherTest, UnknownStatesAndTokensRestartAtTheRoot) {
  const std::vector<SentenceSupplementEntry> entries = {{u"北京", 1000, 9}, {u"e\u0301", 1000, 9}};
  const SentenceSupplementMatcher matcher = SentenceSupplementMatcher::Build(entries);
  // State numbers are up to the builder, so this one is obtained by a step rather than written
  // down.
  const std::int32_t afterNorth = matcher.Advance(0, u"北").first;
  EXPECT_EQ(matcher.Advance(afterNorth, u"京").second, 9);
  EXPECT_EQ(matcher.Advance(afterNorth, u"南"), (std::pair<std::int32_t, double>{0, 0}));
  EXPECT_EQ(matcher.Advance(afterNorth, u""), (std::pair<std::int32_t, double>{0, 0}));
  // The node count is the first number past the last state. Such states act as the root: 京 starts
  // no phrase and scores 0, while 北 leads where it does from the root.
  for (std::int32_t state : {-1, 1000, static_cast<std::int32_t>(matcher.Nodes().size())}) {
    EXPECT_EQ(matcher.Advance(state, u"京").second, 0) << state;
    EXPECT_EQ(matcher.Advance(state, u"北").first, afterNorth) << state;
  }
  // Clusters, not units, are the symbols.
  EXPECT_EQ(matcher.Advance(0, u"e\u0301").second, 9);
  EXPECT_EQ(matcher.Advance(0, u"e").second, 0);

  // A matcher built from no entries and a default-constructed one must both accept steps, even
  // from a state they do not have.
  const SentenceSupplementMatcher empty = SentenceSupplementMatcher::Build({});
  EXPECT_EQ(empty.Advance(0, u"北"), (std::pair<std::int32_t, double>{0, 0}));
  EXPECT_EQ(SentenceSupplementMatcher().Advance(3, u"北"), (std::pair<std::int32_t, double>{0, 0}));
}

}  // namespace
}  // namespace tolvane::core
