/*
 * Turns learned corrections into nested lookup tables and answers ranking queries from them. build
 * filters the events, feeds the rest in order to the accumulator, and derives a score table and a
 * prefix table for each code. The queries read those tables and take the larger of the total rank
 * and the rank of the matching context. projectedScore replays planned corrections on a copy of
 * the stored levels, and forPolicy rebuilds from relabelled events.
 */
#include "core/learning/sentence_learning_snapshot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "core/learning/learning_policy.h"
#include "core/learning/learning_text.h"
#include "core/learning/sentence_learning_accumulator.h"

namespace tolvane::core {
namespace {

using Snapshot = SentenceLearningSnapshot;

// The tolerance keeps a level that rounding left just under a whole number from losing a full
// step: 2.9999999999999996 counts as 3.
long Floor(double value) {
  return static_cast<long>(std::floor(value + 1e-12));
}

template <typename Map>
double ValueOr(const Map& map, std::u16string_view key, double fallback) {
  const auto found = map.find(key);
  return found == map.end() ? fallback : found->second;
}

// Walks code, then policy, then fragment, and gives nullptr at the first miss. The pointer refers
// into the snapshot's own table and must not outlive it.
const Snapshot::Scores* Find(
    const Snapshot::TextMap<std::shared_ptr<const Snapshot::ScoreTable>>& tables,
    std::u16string_view code, std::u16string_view policy, std::u16string_view fragment) {
  const auto table = tables.find(code);
  if (table == tables.end())
    return nullptr;
  const auto fragments = table->second->find(policy);
  if (fragments == table->second->end())
    return nullptr;
  const auto scores = fragments->second.find(fragment);
  return scores == fragments->second.end() ? nullptr : &scores->second;
}

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// At equal levels a context rank beats a total rank by 3, so the total wins only from two levels
// higher: context level 3 gives 13, total level 4 gives 12 and total level 5 gives 14.
double LearningContextRank(double value) {
  const long r = Floor(value);
  return r <= 0 ? 0.0 : static_cast<double>(2 * std::min(r, 10L) + 7);
}

double LearningTotalRank(double value) {
  const long r = Floor(value);
  return r <= 0 ? 0.0 : static_cast<double>(2 * std::min(r, 10L) + 4);
}

bool IsEligibleLearningEvent(const SentenceLearningEvent& event) {
  if (IsRetiredLearningPolicy(event.policy))
    return false;
  if (event.policy.empty() || event.policy.size() > 512)
    return false;
  if (event.code.empty() || event.code.size() > 128)
    return false;
  if (!learningStaticText(event.fragment))
    return false;
  if (!event.context.empty() &&
      (!learningWellFormed(event.context) || learningCharacters(event.context) > 2)) {
    return false;
  }
  return event.increment >= 1 && event.increment <= 3;
}

std::shared_ptr<const Snapshot> Snapshot::build(const std::vector<SentenceLearningEvent>& events,
                                                std::int64_t /*now*/) {
  SentenceLearningAccumulator::Choices choices;
  std::set<std::u16string> codes;
  // Order matters: a correction also weakens rival fragments, so the same events in another order
  // can end in different levels.
  for (const SentenceLearningEvent& event : events) {
    if (!IsEligibleLearningEvent(event))
      continue;
    SentenceLearningAccumulator::Accumulate(choices, event);
    codes.insert(event.code);
  }
  auto snapshot = std::make_shared<Snapshot>();
  for (const std::u16string& code : codes) {
    auto table = SentenceLearningAccumulator::TableOf(choices, code);
    // The prefixes must be derived first, since the move on the next line leaves table null.
    snapshot->prefixes.emplace(code, BuildPrefixes(*table));
    snapshot->tables.emplace(code, std::move(table));
  }
  return snapshot;
}

std::shared_ptr<const Snapshot::ScoreTable> Snapshot::BuildPrefixes(const ScoreTable& table) {
  auto prefixes = std::make_shared<ScoreTable>();
  for (const auto& [policy, fragments] : table) {
    for (const auto& [fragment, scores] : fragments) {
      for (std::size_t k = 1; k < fragment.size(); ++k) {
        Scores& target = (*prefixes)[policy][fragment.substr(0, k)];
        // Fragments that share a prefix merge by maximum, not by sum: level ranks 10 and 14 give
        // the prefix 14. The count fields of a prefix entry stay at 0.
        target.levelRank = std::max(target.levelRank, scores.levelRank);
        for (const auto& [context, value] : scores.contextLevelRank) {
          double& entry = target.contextLevelRank[context];
          entry = std::max(entry, value);
        }
      }
    }
  }
  return prefixes;
}

double Snapshot::score(std::u16string_view policy, std::u16string_view code,
                       std::u16string_view fragment, std::u16string_view context) const {
  const Scores* scores = Find(tables, code, policy, fragment);
  if (scores == nullptr)
    return 0;
  // An unknown context leaves the total rank. With level 3 in context A and 1 in context B the
  // total rank is 12; a query in A gives 13, one in B stays at 12.
  return std::max(scores->levelRank, ValueOr(scores->contextLevelRank, context, 0.0));
}

double Snapshot::confidenceScore(std::u16string_view policy, std::u16string_view code,
                                 std::u16string_view fragment, std::u16string_view context) const {
  const Scores* scores = Find(tables, code, policy, fragment);
  if (scores == nullptr)
    return 0;
  return std::max(scores->countRank, ValueOr(scores->contextCountRank, context, 0.0));
}

double Snapshot::prefixScore(std::u16string_view policy, std::u16string_view codePrefix,
                             std::u16string_view fragmentPrefix,
                             std::u16string_view context) const {
  if (codePrefix.empty() || fragmentPrefix.empty())
    return 0;
  constexpr int kCodeWindow = 64;
  double best = 0;
  int seen = 0;
  // Sorting puts codes with a common prefix next to one another, so the scan starts at the first
  // candidate and ends at the first mismatch. An exact match is skipped but still uses up one
  // place in the window.
  for (auto it = tables.lower_bound(codePrefix);
       it != tables.end() && seen < kCodeWindow && it->first.starts_with(codePrefix);
       ++it, ++seen) {
    if (it->first.size() == codePrefix.size())
      continue;
    const Scores* scores = Find(prefixes, it->first, policy, fragmentPrefix);
    if (scores == nullptr)
      continue;
    best = std::max(best,
                    std::max(scores->levelRank, ValueOr(scores->contextLevelRank, context, 0.0)));
  }
  return best;
}

double Snapshot::projectedScore(std::u16string_view policy, std::u16string_view code,
                                std::u16string_view fragment, std::u16string_view context,
                                const std::vector<SentenceLearningEvent>& planned,
                                int increment) const {
  const auto applies = [&](const SentenceLearningEvent& event) {
    return event.policy == policy && event.code == code;
  };
  if (std::none_of(planned.begin(), planned.end(), applies)) {
    return score(policy, code, fragment, context);
  }
  const Scores* scores = Find(tables, code, policy, fragment);
  TextMap<double> levels = scores == nullptr ? TextMap<double>{} : scores->contextLevel;
  for (const SentenceLearningEvent& event : planned) {
    if (!applies(event))
      continue;
    if (event.fragment != fragment) {
      // A planned rival quarters this fragment's level in the rival's context, so 4 becomes 1; a
      // context without a level is not created.
      const auto found = levels.find(event.context);
      if (found != levels.end())
        found->second *= 0.25;
    } else {
      double& level = levels[event.context];
      // The increment passed in replaces the event's own. List order changes the result: from
      // level 4, adding 2 and then quartering gives 1.5, while the reverse gives 3.
      level = std::min(level + increment, 10.0);
    }
  }
  double sum = 0;
  for (const auto& entry : levels)
    sum += entry.second;
  return std::max(LearningTotalRank(sum), LearningContextRank(ValueOr(levels, context, 0.0)));
}

std::shared_ptr<const Snapshot> Snapshot::forPolicy(std::shared_ptr<const Snapshot> snapshot,
                                                    const std::u16string& policy,
                                                    const std::vector<std::u16string>& compatible) {
  if (snapshot == nullptr || compatible.empty() || snapshot->events.empty())
    return snapshot;
  std::vector<SentenceLearningEvent> copy = snapshot->events;
  bool changed = false;
  for (SentenceLearningEvent& event : copy) {
    if (std::find(compatible.begin(), compatible.end(), event.policy) != compatible.end()) {
      // Events already under policy do not count as a change, so the shared snapshot is returned
      // without a rebuild when nothing else matches.
      changed = changed || event.policy != policy;
      event.policy = policy;
    }
  }
  return changed ? build(copy, Now()) : snapshot;
}

}  // namespace tolvane::core
