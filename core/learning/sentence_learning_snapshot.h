#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/learning/sentence_learning_event.h"

namespace tolvane::core {

// The immutable, query-ready form of the learning events in effect. Each correction raises the
// level of its fragment for (code, policy, context) by its increment, up to 10, and quarters the
// other fragments of that key. Levels become ranks: 9..27 when the context matches, 6..24 summed
// over all contexts. Queries are map lookups by view that never allocate; a published snapshot is
// shared as a pointer to const and read from any thread without locking.
struct SentenceLearningSnapshot {
  // Ordered by UTF-16 code units; lookups by view do not copy.
  template <typename T>
  using TextMap = std::map<std::u16string, T, std::less<>>;

  struct Scores {
    TextMap<double> contextLevelRank;  // context -> context rank of the level after it
    double levelRank = 0;              // total rank of the level summed over contexts
    double countRank = 0;              // total rank of the count summed over contexts
    TextMap<double> contextLevel;      // context -> the level itself
    TextMap<double> contextCountRank;  // context -> context rank of the count
  };

  // policy -> fragment (or, in a prefix table, fragment prefix) -> scores.
  using ScoreTable = TextMap<TextMap<Scores>>;

  TextMap<std::shared_ptr<const ScoreTable>> tables;    // code -> score table
  TextMap<std::shared_ptr<const ScoreTable>> prefixes;  // code -> prefix table
  std::vector<SentenceLearningEvent> events;  // kept only for forPolicy; see the accumulator

  bool empty() const { return tables.empty(); }

  static std::shared_ptr<const SentenceLearningSnapshot> build(
      const std::vector<SentenceLearningEvent>& events, std::int64_t now);

  // Fragment prefixes (1 to length-1 units) with the largest level ranks of their fragments.
  static std::shared_ptr<const ScoreTable> BuildPrefixes(const ScoreTable& table);

  // 0, a total rank (even, 6..24) or a context rank (odd, 9..27).
  double score(std::u16string_view policy, std::u16string_view code, std::u16string_view fragment,
               std::u16string_view context) const;

  // Score of a proper fragment prefix while the typed code is a proper prefix of the learned
  // code; scans at most 64 codes.
  double prefixScore(std::u16string_view policy, std::u16string_view codePrefix,
                     std::u16string_view fragmentPrefix, std::u16string_view context) const;

  // Like score, but counts corrections instead of increments.
  double confidenceScore(std::u16string_view policy, std::u16string_view code,
                         std::u16string_view fragment, std::u16string_view context) const;

  // The score if the planned events of this policy and code were learned now, all at increment.
  double projectedScore(std::u16string_view policy, std::u16string_view code,
                        std::u16string_view fragment, std::u16string_view context,
                        const std::vector<SentenceLearningEvent>& planned, int increment) const;

  // The snapshot with learning under the compatible policies counted under policy instead; the
  // given snapshot itself when nothing needs remapping.
  static std::shared_ptr<const SentenceLearningSnapshot> forPolicy(
      std::shared_ptr<const SentenceLearningSnapshot> snapshot, const std::u16string& policy,
      const std::vector<std::u16string>& compatible);
};

// Rank of a level or count: 0 up to below 1; else 2 * min(floor, 10) + 7 (context) or + 4 (total).
double LearningContextRank(double value);
double LearningTotalRank(double value);

// Whether an event takes part in a snapshot (policy not retired, fields within their limits).
bool IsEligibleLearningEvent(const SentenceLearningEvent& event);

}  // namespace tolvane::core
