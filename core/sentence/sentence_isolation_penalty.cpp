#include "core/sentence/sentence_isolation_penalty.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

// The word that holds the text offset `start`, walking back from `boundary`; null when none.
const SentenceBoundary* WordAt(const SentenceBoundary* boundary, std::uint64_t start) {
  for (; boundary != nullptr; boundary = boundary->previous.get()) {
    const std::uint64_t wordStart = boundary->previous ? boundary->previous->textEnd : 0;
    if (boundary->textEnd > start && wordStart <= start)
      return boundary;
  }
  return nullptr;
}

}  // namespace

double SentenceIsolationPenalty(std::u16string_view text, const SentenceCharacterRank& rank,
                                const SentenceBigramTest& bigram,
                                const SentenceIsolationSettings& settings,
                                const SentenceBoundary* boundary, double factor,
                                std::uint64_t minimumCodeLength) {
  if (settings.rankThreshold < 1 || settings.weight <= 0 || !bigram || text.empty())
    return 0;
  if (!rank)
    throw std::invalid_argument("Sentence character rank provider is required");
  const std::vector<std::uint64_t> starts = TextElementStarts(text);
  const auto cluster = [&](std::size_t i) {
    const std::uint64_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    return text.substr(starts[i], end - starts[i]);
  };
  double total = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::u16string_view g = cluster(i);
    const std::int32_t r = rank(g);
    if (r <= settings.rankThreshold)
      continue;
    const bool before = i > 0 && bigram(cluster(i - 1), g);
    const bool after = i + 1 < starts.size() && bigram(g, cluster(i + 1));
    if (before || after)
      continue;
    double penalty = settings.weight;
    if (settings.logScale) {
      const double threshold = settings.rankThreshold;
      penalty *= std::log(std::max(threshold + 1, static_cast<double>(r)) / threshold);
    }
    const SentenceBoundary* word = WordAt(boundary, starts[i]);
    if (word != nullptr && word->isolationRelief && word->codeLength >= minimumCodeLength) {
      penalty *= factor;
    }
    total += penalty;
  }
  return total;
}

}  // namespace tolvane::core
