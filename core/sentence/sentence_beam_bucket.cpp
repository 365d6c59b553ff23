/*
 * Collects search states in buckets that hold one state per text, and cuts a bucket to its best
 * states. Add merges a state into the one with the same text through a hash index; Limit orders,
 * cuts and drops that index, which the next Add rebuilds. The history bucket wraps the same data
 * in a shared pointer, copies it before writing when others share it, and trims it when it is
 * read.
 */
#include "core/sentence/sentence_beam_bucket.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "core/sentence/sentence_beam_rules.h"
#include "core/sentence/sentence_beam_sort.h"

namespace tolvane::core {
namespace {

// The width extended over up to kSentenceLearnedExtras following states with a learned prefix.
std::size_t WidthWithExtras(const std::vector<SentenceBeamState>& states, std::size_t width) {
  std::size_t kept = width;
  // Stops at the first state without a learned prefix, so a learned one behind such a gap is not
  // kept: with width 3 and only the states at 3 and 5 learned, the result is 4.
  while (kept < states.size() && kept - width < kSentenceLearnedExtras &&
         states[kept].prefixLearnedScore > 0) {
    ++kept;
  }
  return kept;
}

// The beam order's keys of one state, at `position` of its bucket.
struct StateKey {
  std::uint64_t first;
  std::uint64_t second;
  std::size_t position;
};

// Puts the best `count` states from position `from` on in the beam order (by score or by rank)
// at its front, moving each state once: the order is found on keys, not on the large states.
// The states after them keep no order and are dropped unless `keepRest`.
void OrderFront(std::vector<SentenceBeamState>& states, std::size_t from, std::size_t count,
                bool byScore, bool keepRest) {
  const std::size_t size = states.size() - from;
  count = std::min(count, size);
  thread_local std::vector<StateKey> keys;
  thread_local std::vector<StateKey> scratch;
  keys.clear();
  for (std::size_t i = from; i < states.size(); ++i) {
    const std::uint64_t score = SentenceScoreOrderKey(states[i].score);
    const std::uint64_t rank = states[i].maxRank;
    keys.push_back({byScore ? score : rank, byScore ? rank : score, i});
  }
  // Texts are read through the positions, so no state may be moved until the sorting is done.
  const auto tie = [&](const StateKey& a, const StateKey& b) {
    return states[a.position].text < states[b.position].text;
  };
  const auto before = [&](const StateKey& a, const StateKey& b) {
    if (a.first != b.first)
      return a.first < b.first;
    if (a.second != b.second)
      return a.second < b.second;
    return tie(a, b);
  };
  // Partitions the best `count` keys to the front first, so that only those need a full sort.
  if (count < size)
    std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count), keys.end(),
                     before);
  SortSentenceKeys(keys.data(), count, scratch, before, tie);
  std::vector<SentenceBeamState> arranged;
  arranged.reserve(keepRest ? size : count);
  for (std::size_t i = 0; i < (keepRest ? size : count); ++i)
    arranged.push_back(std::move(states[keys[i].position]));
  states.resize(from);
  std::move(arranged.begin(), arranged.end(), std::back_inserter(states));
}

}  // namespace

bool SentenceBeforeByScore(const SentenceBeamState& a, const SentenceBeamState& b) {
  return SentenceStateBefore(a, b, true,
                             [](const auto& x, const auto& y) { return x.text < y.text; });
}

bool SentenceBeforeByRank(const SentenceBeamState& a, const SentenceBeamState& b) {
  return SentenceStateBefore(a, b, false,
                             [](const auto& x, const auto& y) { return x.text < y.text; });
}

// Direct states come out in directRank order and the others keep their incoming order; only the
// interleaving is decided here. Take D2 (rank 2, score -1), O (not direct, -3) and D1 (rank 1,
// -5), incoming in that order. With nothing learned, D1's position 2 is not before O's 1, which
// gives O, D1, D2. With something learned, the best direct value still to come counts, -1 against
// -3, so D1 goes first on D2's strength, giving D1, D2, O.
void ApplySentenceDirectRankOrdering(std::vector<SentenceBeamState>& states, bool useNeural) {
  struct Entry {
    SentenceBeamState* state;
    std::size_t incoming;
  };
  std::vector<Entry> direct;
  std::vector<Entry> others;
  bool anyLearned = false;
  for (std::size_t i = 0; i < states.size(); ++i) {
    (states[i].IsDirect() ? direct : others).push_back({&states[i], i});
    anyLearned = anyLearned || states[i].learnedScore > 0;
  }
  std::stable_sort(direct.begin(), direct.end(), [](const Entry& a, const Entry& b) {
    return a.state->directRank < b.state->directRank;
  });
  // A NaN neural score counts as absent and falls back to the ordinary score.
  const auto value = [useNeural](const SentenceBeamState& state) {
    return useNeural && !std::isnan(state.neuralScore) ? state.neuralScore : state.score;
  };
  // best[i]: the direct entry of highest value among positions i … end, the earlier on a tie.
  std::vector<std::size_t> best(direct.size());
  for (std::size_t i = direct.size(); i-- > 0;) {
    best[i] = i;
    if (i + 1 < direct.size()) {
      const Entry& here = direct[i];
      const Entry& later = direct[best[i + 1]];
      const double a = value(*here.state);
      const double b = value(*later.state);
      if (b > a || (b == a && later.incoming < here.incoming))
        best[i] = best[i + 1];
    }
  }
  std::vector<SentenceBeamState> merged;
  merged.reserve(states.size());
  std::size_t d = 0;
  std::size_t o = 0;
  while (d < direct.size() && o < others.size()) {
    const Entry& other = others[o];
    bool directFirst = false;
    if (!anyLearned) {
      directFirst = direct[d].incoming < other.incoming;
    } else {
      const Entry& top = direct[best[d]];
      const double a = value(*top.state);
      const double b = value(*other.state);
      directFirst = a > b || (a == b && top.incoming < other.incoming);
    }
    merged.push_back(std::move(*(directFirst ? direct[d++] : others[o++]).state));
  }
  for (; d < direct.size(); ++d)
    merged.push_back(std::move(*direct[d].state));
  for (; o < others.size(); ++o)
    merged.push_back(std::move(*others[o].state));
  states = std::move(merged);
}

void SentenceBeamBucket::Add(SentenceBeamState state) {
  // Limit reordered the states and emptied the index, so positions are indexed anew before the
  // lookup; otherwise a text already present would be added twice.
  if (limited) {
    limited = false;
    index.clear();
    for (std::size_t i = 0; i < states.size(); ++i)
      index.Insert(states[i].TextHash(), i);
  }
  const std::uint64_t hash = state.TextHash();
  const std::size_t found = index.Find(
      hash, state.text, [&](std::size_t i) -> std::u16string_view { return states[i].text; });
  if (found == SentenceTextIndex::kNone) {
    index.Insert(hash, states.size());
    states.push_back(std::move(state));
    return;
  }
  MergeSentenceState(states[found], std::move(state));
}

SentenceBeamBucket& SentenceBeamBucket::Limit(std::uint64_t width, bool byScore,
                                              bool keepLearnedExtras) {
  // A bucket already limited is returned as it is, even for another width, until a state is added.
  if (limited)
    return *this;
  const std::size_t w = static_cast<std::size_t>(std::max<std::uint64_t>(width, 1));
  const bool cut = states.size() > w;
  // The last condition keeps the width plus the extras from overflowing for huge widths.
  const bool extras =
      cut && keepLearnedExtras &&
      width <= std::numeric_limits<std::uint64_t>::max() - kSentenceLearnedExtras - 1;
  const bool anyLearned =
      std::any_of(states.begin(), states.end(), [](const auto& s) { return s.learnedScore > 0; });
  const bool anyDirect =
      std::any_of(states.begin(), states.end(), [](const auto& s) { return s.IsDirect(); });
  // Rank ordering can carry a state across the width, so here every state is ordered before the
  // cut; otherwise only the first w need an order, and the rest are kept only if extras may come
  // from them.
  if (anyLearned && anyDirect) {
    OrderFront(states, 0, states.size(), byScore, true);
    ApplySentenceDirectRankOrdering(states, false);
  } else {
    OrderFront(states, 0, w, byScore, extras);
  }
  if (cut) {
    // Only the states that may survive as learned extras need their order beyond the width.
    std::size_t kept = w;
    if (extras) {
      OrderFront(states, w, kSentenceLearnedExtras, byScore, false);
      kept = WidthWithExtras(states, w);
    }
    states.erase(states.begin() + static_cast<std::ptrdiff_t>(kept), states.end());
    truncated = true;
  }
  index = {};
  limited = true;
  return *this;
}

SentenceHistoryBucket::Data& SentenceHistoryBucket::Write() {
  if (!data_) {
    data_ = std::make_shared<Data>();
  } else if (data_.use_count() > 1) {
    // Other holders of the data keep the bucket as they saw it, while this one goes on with its
    // own copy.
    data_ = std::make_shared<Data>(*data_);
  }
  return *data_;
}

void SentenceHistoryBucket::Add(SentenceBeamState state) {
  Data& data = Write();
  data.limitedSinceAdd = false;
  data.Add(std::move(state));
}

const SentenceHistoryBucket::Data* SentenceHistoryBucket::Trimmed(std::uint64_t width,
                                                                  bool byScore) {
  if (Empty())
    return nullptr;
  // The flag is tested before Write, so repeated reads of a shared bucket do not copy it. Until
  // the next Add, a different width or order has no effect.
  if (!data_->limitedSinceAdd) {
    Data& data = Write();
    data.Limit(width, byScore, true);
    data.limitedSinceAdd = true;
  }
  return Read();
}

}  // namespace tolvane::core
