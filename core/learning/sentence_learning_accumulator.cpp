#include "core/learning/sentence_learning_accumulator.h"

#include <algorithm>
#include <set>

#include "core/learning/learning_policy.h"

namespace tolvane::core {
namespace {

using Snapshot = SentenceLearningSnapshot;

// The per-(code, policy, fragment) totals a score table entry is made from.
struct Summary {
  Snapshot::TextMap<double> contextLevelRank;
  Snapshot::TextMap<double> contextLevel;
  Snapshot::TextMap<double> contextCountRank;
  double levelSum = 0;
  double countSum = 0;
};

}  // namespace

bool SentenceLearningAccumulator::same(const SentenceLearningEvent& a,
                                       const SentenceLearningEvent& b) {
  return a.id == b.id && a.time == b.time && a.policy == b.policy && a.code == b.code &&
         a.fragment == b.fragment && a.context == b.context && a.increment == b.increment;
}

void SentenceLearningAccumulator::Accumulate(Choices& choices, const SentenceLearningEvent& event) {
  auto& fragments = choices[Key{event.code, event.policy, event.context}];
  for (auto& [fragment, choice] : fragments) {
    if (fragment == event.fragment)
      continue;
    choice.level *= 0.25;
    choice.count *= 0.25;
  }
  Choice& chosen = fragments[event.fragment];
  chosen.level = std::min(chosen.level + event.increment, 10.0);
  chosen.count = std::min(chosen.count + 1, 10.0);
}

std::shared_ptr<const Snapshot::ScoreTable> SentenceLearningAccumulator::TableOf(
    const Choices& choices, const std::u16string& code) {
  // policy -> fragment -> summary
  Snapshot::TextMap<Snapshot::TextMap<Summary>> summaries;
  for (auto it = choices.lower_bound(Key{code, {}, {}});
       it != choices.end() && std::get<0>(it->first) == code; ++it) {
    const auto& [keyCode, policy, context] = it->first;
    for (const auto& [fragment, choice] : it->second) {
      Summary& summary = summaries[policy][fragment];
      summary.contextLevelRank[context] = LearningContextRank(choice.level);
      summary.contextLevel[context] = choice.level;
      summary.contextCountRank[context] = LearningContextRank(choice.count);
      summary.levelSum += choice.level;
      summary.countSum += choice.count;
    }
  }
  auto table = std::make_shared<Snapshot::ScoreTable>();
  for (auto& [policy, fragments] : summaries) {
    auto& target = (*table)[policy];
    for (auto& [fragment, summary] : fragments) {
      Snapshot::Scores& scores = target[fragment];
      scores.contextLevelRank = std::move(summary.contextLevelRank);
      scores.levelRank = LearningTotalRank(summary.levelSum);
      scores.countRank = LearningTotalRank(summary.countSum);
      scores.contextLevel = std::move(summary.contextLevel);
      scores.contextCountRank = std::move(summary.contextCountRank);
    }
  }
  return table;
}

std::shared_ptr<const SentenceLearningSnapshot> SentenceLearningAccumulator::update(
    const std::vector<SentenceLearningEvent>& events, std::int64_t /*now*/) {
  const bool incremental = last != nullptr && events.size() >= applied.size() &&
                           std::equal(applied.begin(), applied.end(), events.begin(), same);
  if (!incremental) {
    choices.clear();
    applied.clear();
  }
  std::set<std::u16string> touched;
  for (std::size_t i = incremental ? applied.size() : 0; i < events.size(); ++i) {
    if (!IsEligibleLearningEvent(events[i]))
      continue;
    Accumulate(choices, events[i]);
    touched.insert(events[i].code);
  }
  applied = events;
  if (touched.empty() && incremental)
    return last;

  auto next = std::make_shared<SentenceLearningSnapshot>();
  if (incremental) {
    next->tables = last->tables;
    next->prefixes = last->prefixes;
  }
  for (const std::u16string& code : touched) {
    auto table = TableOf(choices, code);
    next->prefixes[code] = SentenceLearningSnapshot::BuildPrefixes(*table);
    next->tables[code] = std::move(table);
  }
  if (next->empty() && last != nullptr && last->empty())
    return last;
  const bool current = std::any_of(events.begin(), events.end(), [](const auto& event) {
    return IsCurrentLearningPolicy(event.policy);
  });
  if (current)
    next->events = events;
  last = next;
  return last;
}

}  // namespace tolvane::core
