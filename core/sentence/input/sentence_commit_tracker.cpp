/*
 * Decides when the beginning of a sentence still being typed has settled enough to commit. Observe
 * lets WatchOpen admit or refuse a result; for a raw not seen last time, NextEntries rebuilds the
 * tracked prefixes from fresh evidence or carries old ones over, and BestRipe then picks the one
 * to propose. The counts live in entries and belong to observedRaw, so Reset clears both together,
 * when the watch closes and after a proposal. Counting relies on raw growing by one unit between
 * results; any other change of raw starts the counts again.
 */
#include "core/sentence/input/sentence_commit_tracker.h"

#include <algorithm>
#include <cmath>

#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

// Share of the evidence a stable prefix needs before an observation counts at all.
constexpr double kStableShare = 0.99;
// Model share that counts as near certain: two such observations in a row replace the three
// ordinary ones, and a truncated beam must reach it to count at all.
constexpr double kSureShare = 0.99999;
// Floor for the caller's minimumTail, so a setting of 0 still leaves three units after a prefix.
constexpr std::uint64_t kLeastTail = 3;

// NaN stands for no model share. It has to be replaced here because each comparison with NaN is
// false, which would keep such a prefix from ever counting as sure.
double ModelShareOf(const SentencePrefixEvidence& prefix) {
  return std::isnan(prefix.modelShare) ? prefix.evidenceShare : prefix.modelShare;
}

// True for "abcd" after "abc", false for equal strings, for a jump of two units and for an edit
// inside the code.
bool OneUnitLonger(std::u16string_view longer, std::u16string_view shorter) {
  return longer.size() == shorter.size() + 1 && longer.starts_with(shorter);
}

// Follows the chain to its start, and both offsets must match on the same node; textEnd is counted
// in UTF-16 units, as in text.size().
bool HasBoundaryAt(const SentenceBeamState& state, std::uint64_t codeEnd, std::uint64_t textEnd) {
  for (const SentenceBoundary* b = state.boundary.get(); b; b = b->previous.get()) {
    if (b->codeEnd == codeEnd && b->textEnd == textEnd)
      return true;
  }
  return false;
}

// Whether some result candidate reads the prefix with a word end exactly at its end.
bool SupportedByCandidate(const SentenceLatticeResult& result, const SentencePrefixEvidence& p) {
  return std::any_of(result.candidates.begin(), result.candidates.end(), [&](const auto& c) {
    return c.text.starts_with(p.text) && HasBoundaryAt(c, p.codeEnd, p.text.size());
  });
}

// Only readings that share their first unit and later part count: "abc" and "abd" diverge, while
// "abc" and "ab" do not, nor do "abc" and "xbc".
bool Diverge(std::u16string_view a, std::u16string_view b) {
  if (a.empty() || b.empty() || a[0] != b[0])
    return false;
  return !a.starts_with(b) && !b.starts_with(a);
}

// Start is clamped because substr throws when it lies past the end; the result is then 0.
std::uint64_t ClustersAfter(std::u16string_view text, std::uint64_t start) {
  return TextElementCount(text.substr(std::min<std::uint64_t>(start, text.size())));
}

using Key = SentenceCommitTracker::Key;
using Tracker = SentenceCommitTracker::Tracker;
using Entries = std::map<Key, Tracker>;

// Whether this result may feed the watch at all: long enough, of the current code (or one unit
// short of it), and allowed by the composition.
bool WatchOpen(const SentenceLatticeResult& result, const SentenceEarlyEvidence& evidence,
               const SentenceCommitContext& ctx) {
  const bool exact = result.raw == ctx.raw;
  // A result may lag one unit behind the typing and still count; a larger gap closes the watch and
  // loses the counts.
  const bool next = OneUnitLonger(ctx.raw, result.raw);
  bool open =
      result.raw.size() >= 5 && (exact || next) && ctx.allowed && !ctx.navigated && ctx.enabled;
  // A truncated beam gets no such slack: its result must match the current code exactly and be
  // free of learned influence.
  if (evidence.truncated)
    open = open && exact && ctx.allowTruncated && !result.learned;
  return open;
}

// The returned view points into result or ctx and lives no longer than they do. No value means
// there is no top text to compare with, which FreshPrefix accepts; an empty text would instead
// reject each prefix.
std::optional<std::u16string_view> TopText(const SentenceLatticeResult& result,
                                           const SentenceCommitContext& ctx) {
  if (!result.candidates.empty())
    return result.candidates.front().text;
  if (ctx.neuralText)
    return *ctx.neuralText;
  return std::nullopt;
}

// Whether a settled prefix of this result is fresh evidence for a commit.
bool FreshPrefix(const SentencePrefixEvidence& p, const SentenceLatticeResult& result,
                 const SentenceEarlyEvidence& evidence, const SentenceCommitContext& ctx,
                 std::optional<std::u16string_view> top) {
  // The prefix must reach past the committed part in both code and text, agree with it, and not
  // contradict the top text. Pending evidence is excused from the candidate check.
  return !p.text.empty() && p.stable && p.evidenceShare >= kStableShare &&
         (!evidence.truncated || ModelShareOf(p) >= kSureShare) && p.codeEnd > ctx.lockedLength &&
         p.text.size() > ctx.committedText.size() && p.text.starts_with(ctx.committedText) &&
         (!top || top->starts_with(p.text)) &&
         (evidence.pending || SupportedByCandidate(result, p));
}

std::map<Key, const SentencePrefixEvidence*> FreshPrefixes(const SentenceLatticeResult& result,
                                                           const SentenceEarlyEvidence& evidence,
                                                           const SentenceCommitContext& ctx) {
  const auto top = TopText(result, ctx);
  std::map<Key, const SentencePrefixEvidence*> fresh;
  // The map holds pointers into evidence.prefixes, so it must not outlive the evidence. If a text
  // and code end occur twice, emplace keeps the first.
  for (const auto& p : evidence.prefixes) {
    if (FreshPrefix(p, result, evidence, ctx, top))
      fresh.emplace(Key{p.text, p.codeEnd}, &p);
  }
  return fresh;
}

// Each fresh prefix, counted once more on top of what was seen of it before.
Entries Confirmed(const std::map<Key, const SentencePrefixEvidence*>& fresh,
                  const Entries& entries) {
  // Built from the fresh keys alone, so a tracked prefix missing from them is forgotten. Seen runs
  // 0, 1, 2, 3 and stays at 3; sure falls back to 0 as soon as the model share drops below
  // kSureShare, while carried starts again at 0.
  Entries updated;
  for (const auto& [key, p] : fresh) {
    const auto old = entries.find(key);
    const Tracker previous = old == entries.end() ? Tracker{} : old->second;
    Tracker t{p->text,
              p->codeEnd,
              std::min(previous.seen, 2) + 1,
              ModelShareOf(*p) >= kSureShare ? std::min(previous.sure, 1) + 1 : 0,
              0,
              p->evidenceShare};
    updated.emplace(key, std::move(t));
  }
  return updated;
}

// Without fresh evidence, an entry still read by the result and beaten by no diverging reading
// is carried over, at most three times.
Entries Carried(const Entries& entries, const SentenceEarlyEvidence& evidence) {
  Entries updated;
  for (const auto& item : entries) {
    // Named references rather than a structured binding: lambdas below capture them.
    const auto& key = item.first;
    const auto& entry = item.second;
    const auto q = std::find_if(
        evidence.prefixes.begin(), evidence.prefixes.end(),
        [&](const auto& p) { return p.text == entry.text && p.codeEnd == entry.codeLength; });
    // An entry enters here with carried at 0, 1 or 2 and leaves with one more; at 3 it is dropped.
    if (q == evidence.prefixes.end() || entry.carried > 2)
      continue;
    const bool beaten =
        std::any_of(evidence.prefixes.begin(), evidence.prefixes.end(), [&](const auto& r) {
          // The comparison is strict, so a diverging reading with an equal share does not remove
          // the entry.
          return Diverge(r.text, entry.text) && r.evidenceShare > q->evidenceShare;
        });
    if (beaten)
      continue;
    // Seen and sure are kept, so a prefix seen twice, then carried, reaches 3 with its next fresh
    // observation.
    Tracker t = entry;
    t.carried += 1;
    t.evidenceShare = q->evidenceShare;
    updated.emplace(key, std::move(t));
  }
  return updated;
}

Entries NextEntries(const Entries& entries, const SentenceLatticeResult& result,
                    const SentenceEarlyEvidence& evidence, const SentenceCommitContext& ctx) {
  const auto fresh = FreshPrefixes(result, evidence, ctx);
  // Fresh evidence takes precedence: a single fresh prefix is enough to drop all tracked ones that
  // are not fresh.
  if (!fresh.empty())
    return Confirmed(fresh, entries);
  if (evidence.ambiguous || evidence.pending)
    return Carried(entries, evidence);
  // Clear evidence with no fresh prefix speaks against what was tracked, so counting starts from
  // nothing.
  return {};
}

// Whether a tracked prefix has been confirmed enough, and enough code follows it (and any
// competing word boundary), to be committed now.
bool Ripe(const Tracker& c, const SentenceLatticeResult& result, const SentenceCommitContext& ctx,
          std::uint64_t tail) {
  // The lengths are unsigned, so codeLength <= b must be tested before the subtraction. With a
  // tail of 3, a prefix covering 5 units is held back at 7 units of raw and passes at 8.
  const std::uint64_t b = result.raw.size();
  const bool candidate =
      (c.seen >= 3 || c.sure >= 2) && ctx.lockedLength < c.codeLength && c.codeLength <= b &&
      b - c.codeLength >= tail && c.text.size() > ctx.committedText.size() &&
      c.text.starts_with(ctx.committedText) &&
      (result.candidates.empty() || result.candidates.front().text.starts_with(c.text));
  if (!candidate || !ctx.competingBoundaryEnd)
    return candidate;
  // The tail must also follow the competing word's end. With 9 units of raw, a prefix of 5, a
  // competing end at 7 and a tail of 3, only 2 units follow, so the prefix waits.
  const std::uint64_t e = ctx.competingBoundaryEnd(result.raw, ctx.lockedLength, c.codeLength,
                                                   ClustersAfter(c.text, ctx.committedText.size()));
  return b >= e && b - e >= tail;
}

// The longest ripe prefix in graphemes; then the best evidence; then the shortest code.
const Tracker* BestRipe(const Entries& entries, const SentenceLatticeResult& result,
                        const SentenceCommitContext& ctx) {
  const std::uint64_t tail = std::max(ctx.minimumTail, kLeastTail);
  const Tracker* best = nullptr;
  std::uint64_t bestClusters = 0;
  // Entries come in key order and only a strictly better one replaces the best, so on a full tie
  // the smaller key wins.
  for (const auto& [key, c] : entries) {
    if (!Ripe(c, result, ctx, tail))
      continue;
    const std::uint64_t clusters = TextElementCount(c.text);
    const bool better =
        !best || clusters > bestClusters ||
        (clusters == bestClusters &&
         (c.evidenceShare > best->evidenceShare ||
          (c.evidenceShare == best->evidenceShare && c.codeLength < best->codeLength)));
    if (better) {
      best = &c;
      bestClusters = clusters;
    }
  }
  // Points into entries, so it dangles once they are cleared.
  return best;
}

}  // namespace

void SentenceCommitTracker::Reset() {
  entries.clear();
  observedRaw.clear();
}

std::optional<SentenceCommitProposal> SentenceCommitTracker::Observe(
    const SentenceLatticeResult& result, const SentenceEarlyEvidence& evidence,
    const SentenceCommitContext& ctx) {
  if (!WatchOpen(result, evidence, ctx)) {
    Reset();
    return std::nullopt;
  }
  // Another result for the same raw adds no count, so repeated results cannot ripen a prefix;
  // ripeness is still judged again below, since candidates and context may differ.
  if (result.raw != observedRaw) {
    // Counts survive only when raw grew by exactly one unit since the last observation.
    if (observedRaw.empty() || !OneUnitLonger(result.raw, observedRaw))
      entries.clear();
    observedRaw = result.raw;
    entries = NextEntries(entries, result, evidence, ctx);
  }
  const Tracker* best = BestRipe(entries, result, ctx);
  const std::uint64_t b = result.raw.size();
  // The first length test keeps the unsigned subtraction from wrapping. After a commit at length
  // 6, nothing is proposed until raw has 9 units.
  if (!best || b < ctx.commitLength || b - ctx.commitLength <= 2)
    return std::nullopt;
  // The proposal copies the text before Reset destroys the entry that best points to.
  SentenceCommitProposal proposal{best->text, best->codeLength, best->evidenceShare};
  Reset();
  return proposal;
}

}  // namespace tolvane::core
