#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/learning/sentence_learning_event.h"
#include "core/learning/sentence_learning_snapshot.h"

namespace tolvane::core {

// Turns successive event lists into snapshots. When a list extends the previous one, only the
// codes of the new events are rebuilt and the other score tables are shared; any other list is
// rebuilt from scratch. The result always equals SentenceLearningSnapshot::build of the list.
// Not thread-safe: the store calls it under its mutex.
class SentenceLearningAccumulator {
 public:
  struct Choice {
    double level = 0;
    double count = 0;
  };
  using Key = std::tuple<std::u16string, std::u16string, std::u16string>;  // code, policy, context
  using Choices = std::map<Key, std::map<std::u16string, Choice>>;         // -> fragment -> choice

  std::shared_ptr<const SentenceLearningSnapshot> update(
      const std::vector<SentenceLearningEvent>& events, std::int64_t now);

  // Equal in every stored field (the span fields are not compared).
  static bool same(const SentenceLearningEvent& a, const SentenceLearningEvent& b);

  // Step 1 of building: raise the event's fragment and quarter the others of its key.
  static void Accumulate(Choices& choices, const SentenceLearningEvent& event);

  // The score table of one code from the accumulated choices of that code.
  static std::shared_ptr<const SentenceLearningSnapshot::ScoreTable> TableOf(
      const Choices& choices, const std::u16string& code);

 private:
  Choices choices;
  std::vector<SentenceLearningEvent> applied;
  std::shared_ptr<const SentenceLearningSnapshot> last;
};

}  // namespace tolvane::core
