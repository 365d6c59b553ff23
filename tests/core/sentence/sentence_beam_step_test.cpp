#include "core/sentence/sentence_beam_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tolvane::core {
namespace {

// log P(next) = −(number of units of the three tokens): easy to recompute by hand.
double TestTransition(std::u16string_view older, std::u16string_view last,
                      std::u16string_view next) {
  return -static_cast<double>(older.size() + last.size() + next.size());
}

SentenceLexiconCandidate Candidate(std::u16string text, std::uint64_t rank,
                                   std::vector<std::u16string> tokens) {
  SentenceLexiconCandidate c;
  c.text = std::move(text);
  c.rank = rank;
  c.tokens = std::move(tokens);
  return c;
}

SentenceBeamState Step(const SentenceBeamState& state, const SentenceEdge& edge,
                       SentenceLearningQuery* learning = nullptr, std::u16string_view raw = u"",
                       const SentenceSupplementStep& supplement = {}) {
  return AdvanceSentenceBeam(state, edge, TestTransition, 0.5, 2.0, 5.0, supplement, nullptr, 0.25,
                             0.5, learning, raw);
}

TEST(SentenceBeamStepTest, ScoresTokensRankCostAndWholeBonus) {
  struct Case {
    const char* name;
    std::int32_t rank;  // suffix rank of the edge
    bool whole;
    bool shortest;
    bool frequent;
    double bonus;
  };
  const Case cases[] = {
      {"whole word", 0, true, false, false, 5.0},
      {"inner word", 0, false, false, false, 0.0},
      {"frequent under a long code", 0, true, false, true, 0.0},
      {"frequent under its shortest code", 0, true, true, true, 5.0},
      {"picked by a suffix", 2, true, false, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SentenceLexiconCandidate word = Candidate(u"乙", 2, {u"乙"});
    word.shortestCode = c.shortest;
    word.frequentSingle = c.frequent;
    word.optimalCode = true;
    const SentenceEdge edge{&word, 3, c.rank, c.whole, 2, false};
    const SentenceBeamState start = MakeSentenceStartState(nullptr);
    const SentenceBeamState next = Step(start, edge);
    const double model = -3.0 + 2.0 - (c.rank == 0 ? 0.5 * std::log(2.0) : 0.0);
    EXPECT_DOUBLE_EQ(next.modelScore, model);
    EXPECT_DOUBLE_EQ(next.score, model + c.bonus);
    EXPECT_DOUBLE_EQ(next.lengthBonus, c.rank == 0 ? 0.5 : 0.0);
    EXPECT_EQ(next.kind, c.whole ? SentenceBeamState::kDirect : SentenceBeamState::kComposed);
    EXPECT_EQ(next.directRank, c.whole ? 2 : kNoDirectRank);
    EXPECT_TRUE(next.boundary->isolationRelief);
    EXPECT_EQ(start.text, u"");  // the input state is unchanged
  }
}

TEST(SentenceBeamStepTest, ChainsTokensBoundariesAndSupplements) {
  const SentenceLexiconCandidate first = Candidate(u"北京", 1, {u"北", u"京"});
  const SentenceLexiconCandidate second = Candidate(u"人", 3, {u"人"});
  const SentenceSupplementStep supplement = [](std::int32_t state, std::u16string_view token) {
    return std::pair<std::int32_t, double>{state + 1, token == u"人" ? 1.5 : 0.0};
  };
  const SentenceBeamState start = MakeSentenceStartState(nullptr);
  const SentenceBeamState a =
      Step(start, {&first, 2, 0, false, 2, false}, nullptr, u"", supplement);
  const SentenceBeamState b = Step(a, {&second, 4, 0, false, 2, false}, nullptr, u"", supplement);
  // Tokens 北 (after two starts), 京, 人: −3, −3, −3, plus three token bonuses.
  EXPECT_DOUBLE_EQ(b.modelScore, -9.0 + 6.0 - 0.5 * std::log(3.0));
  EXPECT_DOUBLE_EQ(b.supplementScore, 1.5);
  EXPECT_DOUBLE_EQ(b.score, b.modelScore + 1.5);
  EXPECT_EQ(b.supplementState, 3);
  EXPECT_EQ(b.text, u"北京人");
  EXPECT_EQ(b.olderToken, u"京");
  EXPECT_EQ(b.lastToken, u"人");
  EXPECT_EQ(b.maxRank, 3u);
  EXPECT_EQ(b.kind, SentenceBeamState::kComposed);
  ASSERT_TRUE(b.boundary && b.boundary->previous);
  EXPECT_EQ(b.boundary->previous, a.boundary);
  EXPECT_EQ(b.boundary->textEnd, 3u);
  EXPECT_EQ(b.boundary->codeEnd, 4u);
  EXPECT_EQ(a.boundary->textEnd, 2u);
  EXPECT_FALSE(a.boundary->isolationRelief);  // two tokens
  EXPECT_EQ(a.boundary->previous, nullptr);
}

TEST(SentenceBeamStepTest, HistoryTransitionReplacesTheTokenFunction) {
  const SentenceHistoryTransition history{{{7, 0, 0, 0}, 1},
                                          [](SentenceLmHistory& h, std::u16string_view) {
                                            h.ids[0] += 1;
                                            return -0.25;
                                          }};
  const SentenceLexiconCandidate word = Candidate(u"北京", 1, {u"北", u"京"});
  const SentenceBeamState start = MakeSentenceStartState(&history);
  EXPECT_EQ(start.lmHistory.ids[0], 7u);
  const SentenceBeamState next =
      AdvanceSentenceBeam(start, {&word, 2, 0, false, 2, false}, TestTransition, 0, 0, 0, {},
                          &history, 0, 1, nullptr, u"ab");
  EXPECT_DOUBLE_EQ(next.score, -0.5);
  EXPECT_EQ(next.lmHistory.ids[0], 9u);
}

TEST(SentenceBeamStepTest, RequiresTransitionAndCandidate) {
  const SentenceLexiconCandidate word = Candidate(u"甲", 1, {u"甲"});
  const SentenceBeamState start;
  EXPECT_THROW(AdvanceSentenceBeam(start, {nullptr, 1, 0, true, 1, false}, TestTransition, 0, 0, 0,
                                   {}, nullptr, 0, 1, nullptr, u"a"),
               std::invalid_argument);
  EXPECT_THROW(AdvanceSentenceBeam(start, {&word, 1, 0, true, 1, false}, {}, 0, 0, 0, {}, nullptr,
                                   0, 1, nullptr, u"a"),
               std::invalid_argument);
}

// A snapshot that knows 甲 for "ab" (total rank 4), 乙 after 甲 for "cd" (context rank 9) and
// 甲乙 for "abcd" (total rank 8, confidence 11).
std::shared_ptr<const SentenceLearningSnapshot> LearnedSnapshot() {
  auto snapshot = std::make_shared<SentenceLearningSnapshot>();
  const auto table = [&](std::u16string code, std::u16string fragment,
                         SentenceLearningSnapshot::Scores scores) {
    auto scoreTable = std::make_shared<SentenceLearningSnapshot::ScoreTable>();
    (*scoreTable)[u"p"][fragment] = scores;
    snapshot->prefixes[code] = SentenceLearningSnapshot::BuildPrefixes(*scoreTable);
    snapshot->tables[code] = scoreTable;
  };
  SentenceLearningSnapshot::Scores ab;
  ab.levelRank = 4;
  table(u"ab", u"甲", ab);
  SentenceLearningSnapshot::Scores cd;
  cd.contextLevelRank[u"甲"] = 9;
  table(u"cd", u"乙", cd);
  SentenceLearningSnapshot::Scores abcd;
  abcd.levelRank = 8;
  abcd.countRank = 11;
  table(u"abcd", u"甲乙", abcd);
  return snapshot;
}

TEST(SentenceBeamStepTest, LearnedFragmentsAtEveryWordEnd) {
  const SentenceLexiconCandidate first = Candidate(u"甲", 1, {u"甲"});
  const SentenceLexiconCandidate second = Candidate(u"乙", 1, {u"乙"});
  SentenceLearningQuery learning{LearnedSnapshot(), u"p", false};
  const SentenceBeamState start;
  const SentenceBeamState plainA = Step(start, {&first, 2, 0, false, 2, false});
  const SentenceBeamState a = Step(start, {&first, 2, 0, false, 2, false}, &learning, u"abcd");
  EXPECT_TRUE(learning.used);
  EXPECT_DOUBLE_EQ(a.learnedScore, 4);
  EXPECT_DOUBLE_EQ(a.prefixLearnedScore, 8);  // 甲 begins the fragment learned for "abcd"
  EXPECT_DOUBLE_EQ(a.score, plainA.score + 4);
  EXPECT_DOUBLE_EQ(a.modelScore, plainA.modelScore);
  EXPECT_DOUBLE_EQ(a.boundary->learnedScore, 4);

  const SentenceBeamState plainB = Step(plainA, {&second, 4, 0, false, 2, false});
  const SentenceBeamState b = Step(a, {&second, 4, 0, false, 2, false}, &learning, u"abcd");
  // Best cut: 甲 | 乙 = 4 + 9, better than 甲乙 whole (8).
  EXPECT_DOUBLE_EQ(b.learnedScore, 13);
  EXPECT_DOUBLE_EQ(b.score, plainB.score + 13);
  EXPECT_DOUBLE_EQ(b.prefixLearnedScore, 0);
  EXPECT_DOUBLE_EQ(b.confidenceBonus, 11 * 0.5 * 0.075);

  SentenceLearningQuery other{LearnedSnapshot(), u"q", false};
  const SentenceBeamState c = Step(start, {&first, 2, 0, false, 2, false}, &other, u"abcd");
  EXPECT_FALSE(other.used);
  EXPECT_DOUBLE_EQ(c.score, plainA.score);
}

TEST(SentenceBeamStepTest, PrefixOfALongerLearnedCode) {
  auto snapshot = std::make_shared<SentenceLearningSnapshot>();
  auto table = std::make_shared<SentenceLearningSnapshot::ScoreTable>();
  (*table)[u"p"][u"甲乙"].levelRank = 8;
  snapshot->prefixes[u"abcd"] = SentenceLearningSnapshot::BuildPrefixes(*table);
  snapshot->tables[u"abcd"] = table;
  const SentenceLexiconCandidate first = Candidate(u"甲", 1, {u"甲"});
  SentenceLearningQuery learning{snapshot, u"p", false};
  const SentenceBeamState a =
      Step(SentenceBeamState{}, {&first, 2, 0, false, 2, false}, &learning, u"abcd");
  EXPECT_DOUBLE_EQ(a.prefixLearnedScore, 8);
  EXPECT_DOUBLE_EQ(a.learnedScore, 0);
  EXPECT_TRUE(learning.used);
}

// One step over the whole word `text` of code "a", learned at rank 6 after "p"; tells whether the
// learning was looked up and what the step scored for it.
struct LearnedStep {
  bool used;
  double learnedScore;
};

LearnedStep StepOverLearnedWord(const std::u16string& text) {
  const SentenceLexiconCandidate word = Candidate(text, 1, {text});
  auto snapshot = std::make_shared<SentenceLearningSnapshot>();
  auto table = std::make_shared<SentenceLearningSnapshot::ScoreTable>();
  (*table)[u"p"][word.text].levelRank = 6;
  snapshot->tables[u"a"] = table;
  SentenceLearningQuery learning{snapshot, u"p", false};
  const SentenceBeamState next =
      Step(SentenceBeamState{}, {&word, 1, 0, true, 1, false}, &learning, u"a");
  return {learning.used, next.learnedScore};
}

TEST(SentenceBeamStepTest, LongFragmentsAreNotLookedUp) {
  const LearnedStep step = StepOverLearnedWord(u"一二三四五六七八九十一二三四五六七");
  EXPECT_FALSE(step.used);
  EXPECT_DOUBLE_EQ(step.learnedScore, 0);
}

// The limit counts code points: one supplementary character, wherever it stands, makes 17 units
// of 16 code points, a fragment still looked up.
TEST(SentenceBeamStepTest, FragmentLimitCountsCodePoints) {
  for (const std::size_t at : {0, 6, 15}) {
    SCOPED_TRACE(at);
    std::u16string text(15, u'一');
    text.insert(at, u"\U00020000");
    const LearnedStep step = StepOverLearnedWord(text);
    EXPECT_TRUE(step.used);
    EXPECT_DOUBLE_EQ(step.learnedScore, 6);
  }
}

// A sentence longer than the units a code-point walk reads from its end, with a supplementary
// character just before its last two words: 乙 is learned after that character and 甲 (context
// of two code points, three units), 甲乙 alone, and the whole sentence, too long to be looked up
// unless an unpaired surrogate keeps the walk from ending. However the text is cut into words,
// the step scores what the fragments give.
TEST(SentenceBeamStepTest, LongTextsWithSurrogatesScoreTheirLastFragments) {
  const std::u16string tail = std::u16string(9, u'三') + u"\U00020000";
  struct Case {
    const char* name;
    std::vector<std::u16string> words;  // the sentence before 甲乙, word by word
    double learned;
  };
  const Case cases[] = {
      {"word ends inside the tail",
       {std::u16string(20, u'一'), std::u16string(10, u'二'), tail},
       9},
      {"one word across the tail's start", {std::u16string(30, u'一') + tail}, 9},
      {"unpaired surrogate",
       {std::u16string(20, u'一'), std::u16string(10, u'二') + u"\xD800", tail},
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string whole;
    for (const std::u16string& word : c.words)
      whole += word;
    std::u16string raw(c.words.size(), u'x');
    auto snapshot = std::make_shared<SentenceLearningSnapshot>();
    const auto learn = [&](const std::u16string& code, const std::u16string& fragment,
                           const SentenceLearningSnapshot::Scores& scores) {
      auto table = std::make_shared<SentenceLearningSnapshot::ScoreTable>();
      (*table)[u"p"][fragment] = scores;
      snapshot->tables[code] = table;
    };
    SentenceLearningSnapshot::Scores second;
    second.contextLevelRank[u"\U00020000甲"] = 9;
    learn(u"cd", u"乙", second);
    SentenceLearningSnapshot::Scores both;
    both.levelRank = 8;
    learn(u"abcd", u"甲乙", both);
    SentenceLearningSnapshot::Scores all;
    all.levelRank = 20;
    learn(raw + u"abcd", whole + u"甲乙", all);
    raw += u"abcd";

    SentenceLearningQuery learning{snapshot, u"p", false};
    std::vector<SentenceLexiconCandidate> words;
    for (const std::u16string& word : c.words)
      words.push_back(Candidate(word, 1, {word}));
    words.push_back(Candidate(u"甲", 1, {u"甲"}));
    words.push_back(Candidate(u"乙", 1, {u"乙"}));
    SentenceBeamState state;
    std::uint64_t end = 0;
    for (const SentenceLexiconCandidate& word : words) {
      const std::uint64_t length = word.text == u"甲" || word.text == u"乙" ? 2 : 1;
      end += length;
      state = Step(state, {&word, end, 0, false, length, false}, &learning, raw);
    }
    EXPECT_EQ(state.text, whole + u"甲乙");
    EXPECT_DOUBLE_EQ(state.learnedScore, c.learned);
  }
}

// A state's word ends as its thread recalls them, from the state before or from the state
// itself, score what a walk over them scores on a thread that has seen none of them: along a
// path past the fragment limit, with a supplementary character and a pair split by a word end.
TEST(SentenceBeamStepTest, RecalledWordEndsScoreAsTheWalk) {
  const std::vector<std::u16string> texts = {
      u"甲", u"乙乙", u"\U00020000", u"丙", u"丁丁丁", u"戊",       u"己", u"庚庚", u"辛",  u"壬",
      u"癸", u"子",   u"丑丑",       u"寅", u"\xD840", u"\xDC00卯", u"辰", u"巳",   u"午午"};
  std::vector<SentenceLexiconCandidate> words;
  std::u16string raw;
  for (const std::u16string& text : texts) {
    words.push_back(Candidate(text, 1, {text}));
    raw += static_cast<char16_t>(u'a' + raw.size());
  }
  // Every fragment is learned, ranked by the square of its words, so that one fragment gives
  // more than any cut of it and the longest within the limit decides.
  auto snapshot = std::make_shared<SentenceLearningSnapshot>();
  for (std::size_t first = 0; first < texts.size(); ++first) {
    std::u16string fragment;
    for (std::size_t last = first; last < texts.size(); ++last) {
      fragment += texts[last];
      auto table = std::make_shared<SentenceLearningSnapshot::ScoreTable>();
      (*table)[u"p"][fragment].levelRank =
          static_cast<double>((last + 1 - first) * (last + 1 - first));
      snapshot->tables[raw.substr(first, last + 1 - first)] = table;
    }
  }
  const auto edge = [&](std::size_t i) { return SentenceEdge{&words[i], i + 1, 0, false, 1}; };
  // Grows each state of the path by its next word, and then each again, latest first.
  std::vector<SentenceBeamState> path{SentenceBeamState{}};
  SentenceLearningQuery learning{snapshot, u"p", false};
  for (std::size_t i = 0; i < words.size(); ++i)
    path.push_back(Step(path.back(), edge(i), &learning, raw));
  std::vector<SentenceBeamState> again(words.size());
  for (std::size_t i = words.size(); i-- > 0;)
    again[i] = Step(path[i], edge(i), &learning, raw);
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(i);
    SentenceBeamState walked;
    std::thread([&] {
      SentenceLearningQuery fresh{snapshot, u"p", false};
      walked = Step(path[i], edge(i), &fresh, raw);
    }).join();
    for (const SentenceBeamState* grown : {&path[i + 1], &again[i]}) {
      EXPECT_EQ(grown->learnedScore, walked.learnedScore);
      EXPECT_EQ(grown->prefixLearnedScore, walked.prefixLearnedScore);
      EXPECT_EQ(grown->confidenceBonus, walked.confidenceBonus);
      EXPECT_EQ(grown->score, walked.score);
    }
  }
  EXPECT_GT(path.back().learnedScore, 0);
}

}  // namespace
}  // namespace tolvane::core
