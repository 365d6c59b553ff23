// A learning journal from outside bytes, parsed as the store reads it: either the text is
// refused with one of the journal's own errors, or its events obey the value rules, write back
// as rows that parse to the same events, and build a snapshot whose scores are finite. The
// intact length never grows the text, and a parse of the intact part agrees with the whole.

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/learning/sentence_learning_snapshot.h"
#include "core/learning/sentence_learning_store.h"
#include "fuzz/fuzz_input.h"

namespace {

using tolvane::core::SentenceLearningEvent;
using tolvane::core::SentenceLearningSnapshot;
using tolvane::core::SentenceLearningStore;
namespace fuzz = tolvane::core::fuzz;

const std::initializer_list<std::string_view> kRowErrors = {
    "Invalid learning UTF-8",    "Learning text row too long", "Invalid learning text row",
    "Invalid learning date",     "Invalid learning timestamp", "Invalid learning operation",
    "Invalid learning increment"};

void CheckEvents(const SentenceLearningStore::Journal& journal) {
  std::string rows;
  for (const SentenceLearningEvent& event : journal.events) {
    fuzz::Check(event.increment >= 1 && event.increment <= 3);
    fuzz::Check(!event.id.empty() && !event.policy.empty() && !event.code.empty());
    rows += SentenceLearningStore::row("学习", event.id, event.time, event.fragment, event.code,
                                       event.context, event.increment, event.policy, "");
  }
  const SentenceLearningStore::Journal again = SentenceLearningStore::parse(rows, false);
  fuzz::Check(again.events.size() == journal.events.size());
  for (std::size_t i = 0; i < again.events.size(); ++i) {
    const SentenceLearningEvent& a = again.events[i];
    const SentenceLearningEvent& b = journal.events[i];
    fuzz::Check(a.id == b.id && a.time == b.time && a.policy == b.policy && a.code == b.code &&
                a.fragment == b.fragment && a.context == b.context && a.increment == b.increment);
  }
  const auto snapshot = SentenceLearningSnapshot::build(journal.events, 253402300799);
  for (const SentenceLearningEvent& event : journal.events) {
    fuzz::Check(
        std::isfinite(snapshot->score(event.policy, event.code, event.fragment, event.context)));
    fuzz::Check(std::isfinite(snapshot->prefixScore(event.policy, event.code.substr(0, 1),
                                                    event.fragment.substr(0, 1), event.context)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t intact = SentenceLearningStore::intactLength(text);
  fuzz::Check(intact <= text.size());
  try {
    const SentenceLearningStore::Journal journal = SentenceLearningStore::parse(text, true);
    fuzz::Check(journal.events.size() <= SentenceLearningStore::kEventLimit);
    CheckEvents(journal);
    // Cutting off a torn last line drops no learning a reader would see.
    const SentenceLearningStore::Journal kept =
        SentenceLearningStore::parse(text.substr(0, intact), true);
    fuzz::Check(kept.events.size() == journal.events.size());
  } catch (const std::exception& refusal) {
    fuzz::CheckRefusal(refusal, kRowErrors);
  }
  return 0;
}
