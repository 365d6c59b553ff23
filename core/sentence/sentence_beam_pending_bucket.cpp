/*
 * Collects the growths of beam states that end at one code position, merges those of equal text,
 * and turns only the survivors of a trim into full states. Add finds an equal text through a hash
 * table over the entries and either merges into the held entry or appends a new one. LimitInto
 * orders small keys instead of the entries, builds the winners into the target bucket and clears
 * this one for reuse. Entries point at their parent states, so those must stay in place from Add
 * until LimitInto has run.
 */
#include "core/sentence/sentence_beam_pending_bucket.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "core/sentence/sentence_beam_rules.h"
#include "core/sentence/sentence_beam_sort.h"

namespace tolvane::core {
namespace {

// A power of two, which doubling preserves, so that size - 1 works as the probe mask.
constexpr std::size_t kFirstSlots = 64;

std::u16string_view ParentText(const SentenceBeamState* parent) {
  return parent->text;
}

// Compares the texts a1 + a2 and b1 + b2 by UTF-16 units without joining them.
int CompareJoined(std::u16string_view a1, std::u16string_view a2, std::u16string_view b1,
                  std::u16string_view b2) {
  std::size_t a = 0;
  std::size_t b = 0;
  const auto rest = [](std::u16string_view first, std::u16string_view second, std::size_t at) {
    return at < first.size() ? first.substr(at) : second.substr(at - first.size());
  };
  // Each round compares the longest stretch lying within one piece on both sides. For "ab" + "cde"
  // against "abcd" + "e" the rounds compare "ab", "cd" and "e".
  for (;;) {
    const std::u16string_view x = rest(a1, a2, a);
    const std::u16string_view y = rest(b1, b2, b);
    if (x.empty() || y.empty())
      break;
    const std::size_t n = std::min(x.size(), y.size());
    if (const int c = x.substr(0, n).compare(y.substr(0, n)); c != 0)
      return c;
    a += n;
    b += n;
  }
  // No unit differed, so the shorter text is a prefix of the longer and goes first.
  const std::size_t aSize = a1.size() + a2.size();
  const std::size_t bSize = b1.size() + b2.size();
  return aSize < bSize ? -1 : (aSize > bSize ? 1 : 0);
}

// Whether a1 + a2 and b1 + b2, of equal total size, are the same text.
bool SameJoined(std::u16string_view a1, std::u16string_view a2, std::u16string_view b1,
                std::u16string_view b2) {
  // After the swap a1 is the shorter first piece. Equal total sizes then guarantee that the
  // overlap fits in a2, without which the substr calls below could throw.
  if (a1.size() > b1.size()) {
    std::swap(a1, b1);
    std::swap(a2, b2);
  }
  // a1 is a prefix of b1; the rest of b1 begins a2, whose rest is b2.
  const std::size_t overlap = b1.size() - a1.size();
  // With "ab" + "cd" and "abc" + "d" the overlap is 1: "ab", "c" and "d" are compared in turn.
  return SameSentenceText(a1, b1.substr(0, a1.size())) &&
         SameSentenceText(a2.substr(0, overlap), b1.substr(a1.size())) &&
         SameSentenceText(a2.substr(overlap), b2);
}

}  // namespace

// The hash rejects most other texts cheaply, and the length check must precede SameJoined, which
// relies on equal totals.
bool SentencePendingBucket::SameText(const Entry& a, const SentenceBeamState& parent,
                                     const SentenceEdge& edge, std::uint64_t hash) {
  const std::u16string_view aWord = a.edge.candidate->text;
  const std::u16string_view bWord = edge.candidate->text;
  return a.hash == hash &&
         a.parent->text.size() + aWord.size() == parent.text.size() + bWord.size() &&
         SameJoined(ParentText(a.parent), aWord, ParentText(&parent), bWord);
}

bool SentencePendingBucket::TextBefore(const Entry& a, const Entry& b) {
  const std::u16string_view aParent = ParentText(a.parent);
  const std::u16string_view bParent = ParentText(b.parent);
  // Growths of one parent text, which ties mostly are, differ in their words alone.
  if (aParent.data() == bParent.data() && aParent.size() == bParent.size())
    return a.edge.candidate->text < b.edge.candidate->text;
  return CompareJoined(aParent, a.edge.candidate->text, bParent, b.edge.candidate->text) < 0;
}

void SentencePendingBucket::Grow() {
  slots_.assign(std::max(kFirstSlots, slots_.size() * 2), Slot{});
  // The fresh slots carry generation 0, so none of them is live under 1.
  generation_ = 1;
  const std::size_t mask = slots_.size() - 1;
  // The entries already have distinct texts and keep their positions, so they are reinserted
  // without comparing any text.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t slot = SentenceTextSlot(entries_[i].hash, mask);
    while (Live(slots_[slot]))
      slot = (slot + 1) & mask;
    slots_[slot] = {generation_, static_cast<std::uint32_t>(i), HashCheck(entries_[i].hash)};
  }
}

void SentencePendingBucket::Prefetch(std::uint64_t parentHash, const SentenceEdge& edge) const {
  // Before the first Add there is no table, and size - 1 would wrap around.
  if (slots_.empty())
    return;
  const std::uint64_t hash = ExtendSentenceTextHash(parentHash, edge.candidate->text);
  __builtin_prefetch(&slots_[SentenceTextSlot(hash, slots_.size() - 1)]);
}

void SentencePendingBucket::Add(const SentenceBeamState& parent, std::uint64_t parentHash,
                                const SentenceEdge& edge, const SentenceBeamGrowth& growth) {
  // The entry is made once, where it stays: in place at the end, or merged into the one held.
  const std::uint64_t hash = ExtendSentenceTextHash(parentHash, edge.candidate->text);
  // At most half the slots are live, so every probe ends at a dead one. The 33rd entry makes 66 >
  // 64 and doubles the table to 128; this comes before probing because growing moves the slots.
  if ((entries_.size() + 1) * 2 > slots_.size())
    Grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = SentenceTextSlot(hash, mask);
  for (; Live(slots_[slot]); slot = (slot + 1) & mask) {
    if (slots_[slot].hash != HashCheck(hash))
      continue;
    Entry& held = entries_[slots_[slot].entry];
    if (SameText(held, parent, edge, hash)) {
      // If the new growth wins, its parent and edge replace the held ones too. The slot stays
      // valid, since position and hash do not change.
      MergeSentenceState(held, Entry{growth, &parent, edge, hash});
      return;
    }
  }
  // The slot takes the entry count as position before the entry is appended there.
  slots_[slot] = {generation_, static_cast<std::uint32_t>(entries_.size()), HashCheck(hash)};
  entries_.emplace_back(growth, &parent, edge, hash);
}

void SentencePendingBucket::Clear() {
  entries_.clear();
  if (++generation_ == 0) {  // after 2^32 clears, stale stamps could come back to life
    std::fill(slots_.begin(), slots_.end(), Slot{});
    generation_ = 1;
  }
  truncated = false;
}

// Both keys ascend toward the better state, and texts are read only when both are equal.
std::size_t SentencePendingBucket::OrderSurvivors(std::size_t w, bool byScore, bool extras) {
  const auto before = [&](const SortKey& a, const SortKey& b) {
    if (a.first != b.first)
      return a.first < b.first;
    if (a.second != b.second)
      return a.second < b.second;
    return TextBefore(entries_[a.entry], entries_[b.entry]);
  };
  order_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::uint64_t score = SentenceScoreOrderKey(entries_[i].score);
    const std::uint64_t rank = entries_[i].maxRank;
    order_.push_back(
        {byScore ? score : rank, byScore ? rank : score, static_cast<std::uint32_t>(i)});
  }
  const std::size_t size = order_.size();
  // Bounded by size - w, so w + more never exceeds the number of entries.
  const std::size_t more =
      extras && size > w ? std::min<std::size_t>(kSentenceLearnedExtras, size - w) : 0;
  SelectSentenceKeys(order_.data(), size, w + more, sortScratch_, before);
  std::size_t kept = std::min(w, size);
  const std::size_t most = kept + more;
  // Extras are taken in beam order up to the first without a positive prefix score. With w = 10
  // and 12 entries, more is 2; if the eleventh fails, the twelfth is dropped even when it would
  // qualify.
  while (kept < most && entries_[order_[kept].entry].prefixLearnedScore > 0)
    ++kept;
  return kept;
}

void SentencePendingBucket::LimitInto(SentenceBeamBucket& bucket, std::uint64_t width, bool byScore,
                                      bool keepLearnedExtras, double longWordIsolationFactor) {
  // Builds the full state of an entry at the end of the bucket, in place.
  const auto build = [&](const Entry& entry) {
    BuildGrownSentenceBeamState(*entry.parent, entry.edge, entry, longWordIsolationFactor,
                                bucket.states.emplace_back());
  };
  // Read before Clear, which resets the flag of this bucket.
  bucket.truncated = bucket.truncated || truncated;
  const bool anyLearned = std::any_of(entries_.begin(), entries_.end(),
                                      [](const Entry& e) { return e.learnedScore > 0; });
  const bool anyDirect =
      std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.IsDirect(); });
  if (anyLearned && anyDirect) {
    // Direct readings among learned ones are placed by the full bucket's own rule.
    bucket.limited = false;
    // Every entry is built here, because the full bucket decides what to cut.
    for (const Entry& entry : entries_)
      build(entry);
    bucket.Limit(width, byScore, keepLearnedExtras);
    Clear();
    return;
  }
  // A width of 0 still keeps one state.
  const std::size_t w = static_cast<std::size_t>(std::max<std::uint64_t>(width, 1));
  const bool cut = entries_.size() > w;
  const bool extras =
      cut && keepLearnedExtras &&
      width <= std::numeric_limits<std::uint64_t>::max() - kSentenceLearnedExtras - 1;
  const std::size_t kept = OrderSurvivors(w, byScore, extras);
  bucket.states.reserve(bucket.states.size() + kept);
  for (std::size_t i = 0; i < kept; ++i)
    build(entries_[order_[i].entry]);
  bucket.truncated = bucket.truncated || cut;
  // The states were appended without entering them in the index, so it is left empty.
  bucket.index = {};
  bucket.limited = true;
  Clear();
}

}  // namespace tolvane::core
