/*
 * Charges a text for each cluster ranked above the threshold that forms no known bigram with the
 * cluster before or after it. One path cuts the text into clusters by the full rules where needed
 * and can scale a charge by the word holding the cluster. The other steps by code point and
 * resumes from the sum of a shorter prefix, so it matches the first only for texts that
 * IsCodePointClusterText accepts. Both the cutting and that check read one shared table of units.
 */
#include "core/sentence/sentence_isolation_penalty.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/table/text/text_primitives.h"
#include "core/table/text/unicode_tables.h"
#include "platform/text/utf16_code_points.h"

namespace tolvane::core {
namespace {

// BMP units of the cluster class Other, which no rule joins to an Other neighbour. Sentence
// texts are mostly Han characters, all of class Other.
const std::bitset<0x10000>& OtherClassUnits() {
  // Built on the first call and only read afterwards; C++ makes threads that arrive during the
  // construction wait for it.
  static const std::bitset<0x10000> units = [] {
    std::bitset<0x10000> set;
    for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
      // Surrogates stay clear so that the scans decode the pair and classify its code point
      // instead of a lone half.
      const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
      set.set(unit, !surrogate && GraphemeClassOf(unit) == kGraphemeOther);
    }
    return set;
  }();
  return units;
}

// TextElementStarts of `text`, found without the cluster rules when every code point is of class
// Other: each is then a cluster of its own.
std::vector<std::uint64_t> ClusterStarts(std::u16string_view text) {
  const std::bitset<0x10000>& other = OtherClassUnits();
  std::vector<std::uint64_t> starts;
  starts.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    if (!other.test(text[at])) {
      const std::uint32_t point = platform::CodePointAt(text, at, length);
      // Length 1 here means a BMP unit of another class or an unpaired surrogate. One such unit
      // can affect its neighbours' clusters, so the starts gathered so far are dropped.
      if (length == 1 || GraphemeClassOf(point) != kGraphemeOther)
        return TextElementStarts(text);
    }
    starts.push_back(at);
    at += length;
  }
  return starts;
}

// The word that holds the text offset `start`, walking back from `boundary`; null when none.
const SentenceBoundary* WordAt(const SentenceBoundary* boundary, std::uint64_t start) {
  // A word covers the offsets from the previous end up to, but not including, its own: with ends 2
  // and 5, offset 2 belongs to the second word.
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
  // A threshold of at least 1 also keeps the division below defined. These exits come before the
  // rank check, so a disabled penalty needs no rank function.
  if (settings.rankThreshold < 1 || settings.weight <= 0 || !bigram || text.empty())
    return 0;
  if (!rank)
    throw std::invalid_argument("Sentence character rank provider is required");
  const std::vector<std::uint64_t> starts = ClusterStarts(text);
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
    // One known neighbour is enough. A text of a single rare cluster has none and is charged.
    if (before || after)
      continue;
    double penalty = settings.weight;
    if (settings.logScale) {
      const double threshold = settings.rankThreshold;
      // The charge grows with the rank: threshold 1000 and rank 2000 give weight * ln 2, about
      // 0.69 of the weight.
      penalty *= std::log(std::max(threshold + 1, static_cast<double>(r)) / threshold);
    }
    // The cluster's first unit decides its word; without a word the charge stays whole.
    const SentenceBoundary* word = WordAt(boundary, starts[i]);
    if (word != nullptr && word->isolationRelief && word->codeLength >= minimumCodeLength) {
      penalty *= factor;
    }
    total += penalty;
  }
  return total;
}

// Accepts what the fast path of ClusterStarts accepts, including surrogate pairs of class Other
// and the empty text.
bool IsCodePointClusterText(std::u16string_view text) {
  const std::bitset<0x10000>& other = OtherClassUnits();
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    if (!other.test(text[at])) {
      const std::uint32_t point = platform::CodePointAt(text, at, length);
      if (length == 1 || GraphemeClassOf(point) != kGraphemeOther)
        return false;
    }
    at += length;
  }
  return true;
}

double ContinueSentenceIsolationPenalty(std::u16string_view text, std::size_t from, double closed,
                                        const SentenceCharacterRank& rank,
                                        const SentenceBigramTest& bigram,
                                        const SentenceIsolationSettings& settings,
                                        double& closedOut) {
  // Set before the early returns, so the caller gets a defined sum from them too.
  closedOut = 0;
  if (settings.rankThreshold < 1 || settings.weight <= 0 || !bigram || text.empty())
    return 0;
  if (!rank)
    throw std::invalid_argument("Sentence character rank provider is required");
  // Every cluster is one code point, so the clusters next to `from` are found by looking back.
  const auto lengthAt = [&](std::size_t at) -> std::size_t {
    return at + 1 < text.size() && platform::IsHighSurrogate(text[at]) &&
                   platform::IsLowSurrogate(text[at + 1])
               ? 2
               : 1;
  };
  // Needs `end` above 0, or the subtraction would wrap; both uses below test for 0 first.
  const auto startBefore = [&](std::size_t end) -> std::size_t {
    return end >= 2 && platform::IsLowSurrogate(text[end - 1]) &&
                   platform::IsHighSurrogate(text[end - 2])
               ? end - 2
               : end - 1;
  };
  // The prefix's last cluster is scored again, because it may now have a right neighbour.
  // Continuing a two-unit prefix to three units starts at offset 1, with `closed` covering offset
  // 0 alone. `from` must lie within the text, on a code point boundary.
  std::size_t at = from == 0 ? 0 : startBefore(from);
  std::size_t previous = at == 0 ? text.size() : startBefore(at);  // none at the start
  double total = closed;
  while (at < text.size()) {
    const std::size_t next = at + lengthAt(at);
    // Taken before the last cluster's charge, which a longer text could still cancel.
    if (next == text.size())
      closedOut = total;
    const std::u16string_view g = text.substr(at, next - at);
    const std::int32_t r = rank(g);
    const bool rare = r > settings.rankThreshold;
    // `previous` equal to the text size fails the first test, so the first cluster is never paired
    // leftwards.
    if (rare && !(previous < at && bigram(text.substr(previous, at - previous), g)) &&
        !(next < text.size() && bigram(g, text.substr(next, lengthAt(next))))) {
      double penalty = settings.weight;
      if (settings.logScale) {
        const double threshold = settings.rankThreshold;
        penalty *= std::log(std::max(threshold + 1, static_cast<double>(r)) / threshold);
      }
      total += penalty;
    }
    previous = at;
    at = next;
  }
  return total;
}

}  // namespace tolvane::core
