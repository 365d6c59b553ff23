// The beam over the lattice, run to the end with a width that never cuts, finds exactly the
// sentences an exhaustive enumeration of every segmentation and candidate finds, with the same
// scores, on many small random lexicons and codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/sentence/sentence_beam_bucket.h"
#include "core/sentence/sentence_beam_step.h"
#include "core/sentence/sentence_edges.h"
#include "core/sentence/sentence_fivegram_model.h"
#include "sentence_model_fixture.h"

namespace tolvane::core {
namespace {

using testing::HashTransition;
using testing::Random;

const std::u16string kEnd(1, kSentenceEnd);

// Every two-letter code over a, b and c, nine of three letters and one of one letter.
std::vector<SentenceLexiconRow> RandomRows(Random& random) {
  const std::u16string pool = u"甲乙丙丁戊己庚辛子丑寅卯辰巳午未";
  const auto texts = [&] {
    std::vector<std::u16string> list;
    for (std::size_t n = 1 + random.Below(3); n > 0; --n) {
      std::u16string text(1, pool[random.Below(pool.size())]);
      if (random.Below(3) == 0)
        text += pool[random.Below(pool.size())];
      list.push_back(text);
    }
    return list;
  };
  const auto letter = [&] { return u"abc"[random.Below(3)]; };
  std::vector<SentenceLexiconRow> rows;
  for (const char16_t first : std::u16string_view(u"abc")) {
    for (const char16_t second : std::u16string_view(u"abc")) {
      rows.push_back({std::u16string{first, second}, texts()});
    }
  }
  for (const char16_t first : std::u16string_view(u"abc")) {
    for (const char16_t second : std::u16string_view(u"abc")) {
      rows.push_back({std::u16string{first, second, letter()}, texts()});
    }
  }
  rows.push_back({std::u16string{letter()}, texts()});
  return rows;
}

// Letters, now and then followed by a rank suffix.
std::u16string RandomRaw(Random& random) {
  std::u16string raw;
  for (std::size_t n = 6 + random.Below(5); n > 0; --n) {
    raw += u"abc"[random.Below(3)];
    if (random.Below(8) == 0)
      raw += u"12;'"[random.Below(4)];
  }
  return raw;
}

struct Search {
  const SentenceLexicon* lexicon;
  bool autoSelect;
  std::int32_t minimum;
  SentenceHistoryTransition* history;  // null: the hash transition
};

double EndScore(const Search& search, SentenceBeamState& state) {
  if (search.history != nullptr)
    return search.history->step(state.lmHistory, kEnd);
  return HashTransition(state.olderToken, state.lastToken, kEnd);
}

struct Finished {
  std::u16string text;
  double score;
  std::uint64_t maxRank;
};

bool Before(const Finished& a, const Finished& b) {
  if (a.score != b.score)
    return a.score > b.score;
  if (a.maxRank != b.maxRank)
    return a.maxRank < b.maxRank;
  return a.text < b.text;
}

// The beam: buckets by raw position, each trimmed once before it is expanded.
std::vector<Finished> BeamSearch(const Search& search, std::u16string_view raw, bool& truncated) {
  std::vector<SentenceBeamBucket> buckets(raw.size() + 1);
  buckets[0].Add(MakeSentenceStartState(search.history));
  for (std::size_t at = 0; at < raw.size(); ++at) {
    SentenceBeamBucket& bucket = buckets[at].Limit(2000, search.autoSelect, false);
    const auto edges =
        SentenceEdges(*search.lexicon, raw, at, search.autoSelect, -1, search.minimum, false, {});
    for (const SentenceBeamState& state : bucket.states) {
      for (const SentenceEdge& edge : edges) {
        buckets[edge.end].Add(AdvanceSentenceBeam(state, edge, HashTransition, 0.03, 2.0, 5.0, {},
                                                  search.history, 0, 1, nullptr, raw));
      }
    }
  }
  truncated = std::any_of(buckets.begin(), buckets.end(), [](auto& b) { return b.truncated; });
  std::vector<Finished> finished;
  for (SentenceBeamState state : buckets.back().states) {
    const double end = EndScore(search, state);
    finished.push_back({state.text.String(), state.score + end, state.maxRank});
  }
  std::sort(finished.begin(), finished.end(), Before);
  return finished;
}

// One complete path of the enumeration, scored from the formula, not by the search step.
struct Path {
  std::u16string text;
  std::vector<std::u16string> tokens;
  double score = 0;
  std::uint64_t maxRank = 1;
  bool direct = false;
};

class Exhaustive {
 public:
  Exhaustive(const Search& search, std::u16string_view raw) : search_(search), raw_(raw) {
    Walk(0, Path{});
  }

  // Whether a merge could keep a reading the exhaustive order would not: two partial readings of
  // one text at one position with different largest ranks.
  bool Ambiguous() const {
    return std::any_of(ranks_.begin(), ranks_.end(),
                       [](const auto& r) { return r.second.size() > 1; });
  }

  // One reading per text as the last bucket keeps it: a direct one, then the smaller largest
  // rank, then the higher score.
  std::vector<Finished> Best() const {
    std::map<std::u16string, const Path*> kept;
    for (const Path& path : paths_) {
      const Path*& held = kept[path.text];
      if (held == nullptr || Prefer(path, *held))
        held = &path;
    }
    std::vector<Finished> finished;
    for (const auto& [text, path] : kept) {
      finished.push_back({text, path->score + EndScore(*path), path->maxRank});
    }
    std::sort(finished.begin(), finished.end(), Before);
    return finished;
  }

  std::size_t Count() const { return paths_.size(); }

 private:
  static bool Prefer(const Path& a, const Path& b) {
    if (a.direct != b.direct)
      return a.direct;
    return a.maxRank < b.maxRank || (a.maxRank == b.maxRank && a.score > b.score);
  }

  double EndScore(const Path& path) const { return TokenScore(path, kEnd); }

  // The model score of `token` after the path, from the sentence start.
  double TokenScore(const Path& path, const std::u16string& token) const {
    const std::u16string start(1, kSentenceStart);
    if (search_.history != nullptr) {
      SentenceLmHistory h = search_.history->begin;
      for (const auto& t : path.tokens)
        search_.history->step(h, t);
      return search_.history->step(h, token);
    }
    const std::size_t n = path.tokens.size();
    return HashTransition(n > 1 ? std::u16string_view(path.tokens[n - 2]) : start,
                          n > 0 ? std::u16string_view(path.tokens[n - 1]) : start, token);
  }

  void Walk(std::uint64_t at, const Path& path) {
    if (at == raw_.size()) {
      paths_.push_back(path);
      return;
    }
    if (at > 0)
      ranks_[{at, path.text}].insert(path.maxRank);
    for (const SentenceEdge& edge : SentenceEdges(*search_.lexicon, raw_, at, search_.autoSelect,
                                                  -1, search_.minimum, false, {})) {
      const SentenceLexiconCandidate& word = *edge.candidate;
      Path next = path;
      for (const auto& token : word.tokens) {
        next.score += TokenScore(next, token) + 2.0;
        next.tokens.push_back(token);
      }
      if (edge.rank == 0) {
        next.score -= 0.03 * word.LexicalCost();
        if (edge.whole && word.tokens.size() == 1)
          next.score += 5.0;
      }
      next.text += word.text;
      next.maxRank = std::max(path.maxRank, word.rank);
      next.direct = at == 0 && edge.whole;
      Walk(edge.end, next);
    }
  }

  const Search& search_;
  std::u16string_view raw_;
  std::vector<Path> paths_;
  std::map<std::pair<std::uint64_t, std::u16string>, std::set<std::uint64_t>> ranks_;
};

TEST(SentenceBeamSearchTest, BeamEqualsExhaustiveSearch) {
  testing::TempFolder folder;
  const auto path = testing::WriteFile(folder.path() / "m.bin",
                                       testing::WriteFivegram(testing::SampleFivegram()));
  SentenceFivegramModel::Query query = SentenceFivegramModel(path).CreateQuery();
  SentenceHistoryTransition history{
      query.BeginHistory(),
      [&query](SentenceLmHistory& h, std::u16string_view token) { return query.Step(h, token); }};
  struct Setting {
    const char* name;
    bool autoSelect;
    std::int32_t minimum;
    SentenceHistoryTransition* history;
    std::size_t readings;  // at least one case has this many complete readings
  };
  const Setting settings[] = {{"first candidates", false, 3, nullptr, 3},
                              {"long codes offer all", true, 2, nullptr, 30},
                              {"five-gram history", true, 3, &history, 10}};
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.name);
    Random random(0x5EED);
    int compared = 0;
    std::size_t largest = 0;
    for (int round = 0; round < 150; ++round) {
      const SentenceLexicon lexicon = SentenceLexicon::Build(RandomRows(random), {}, {}, nullptr);
      const std::u16string raw = RandomRaw(random);
      const Search search{&lexicon, setting.autoSelect, setting.minimum, setting.history};
      const Exhaustive exhaustive(search, raw);
      if (exhaustive.Ambiguous() || exhaustive.Count() == 0)
        continue;
      bool truncated = true;
      const std::vector<Finished> beam = BeamSearch(search, raw, truncated);
      const std::vector<Finished> expected = exhaustive.Best();
      ASSERT_FALSE(truncated);
      ASSERT_EQ(beam.size(), expected.size()) << "round " << round;
      for (std::size_t i = 0; i < beam.size(); ++i) {
        EXPECT_EQ(beam[i].text, expected[i].text) << "round " << round << ", place " << i;
        EXPECT_NEAR(beam[i].score, expected[i].score, 1e-9) << "round " << round;
        EXPECT_EQ(beam[i].maxRank, expected[i].maxRank) << "round " << round;
      }
      ++compared;
      largest = std::max(largest, exhaustive.Count());
    }
    // The comparison is not vacuous: many rounds, some with many readings.
    EXPECT_GE(compared, 60);
    EXPECT_GE(largest, setting.readings);
  }
}

}  // namespace
}  // namespace tolvane::core
