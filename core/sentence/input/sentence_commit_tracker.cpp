#include "core/sentence/input/sentence_commit_tracker.h"

#include <algorithm>
#include <cmath>

#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

constexpr double kStableShare = 0.99;
constexpr double kSureShare = 0.99999;
constexpr std::uint64_t kLeastTail = 3;

double ModelShareOf(const SentencePrefixEvidence& prefix) {
  return std::isnan(prefix.modelShare) ? prefix.evidenceShare : prefix.modelShare;
}

bool OneUnitLonger(std::u16string_view longer, std::u16string_view shorter) {
  return longer.size() == shorter.size() + 1 && longer.starts_with(shorter);
}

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

bool Diverge(std::u16string_view a, std::u16string_view b) {
  if (a.empty() || b.empty() || a[0] != b[0])
    return false;
  return !a.starts_with(b) && !b.starts_with(a);
}

std::uint64_t ClustersAfter(std::u16string_view text, std::uint64_t start) {
  return TextElementCount(text.substr(std::min<std::uint64_t>(start, text.size())));
}

}  // namespace

void SentenceCommitTracker::Reset() {
  entries.clear();
  observedRaw.clear();
}

std::optional<SentenceCommitProposal> SentenceCommitTracker::Observe(
    const SentenceLatticeResult& result, const SentenceEarlyEvidence& evidence,
    const SentenceCommitContext& ctx) {
  const std::uint64_t b = result.raw.size();
  const bool exact = result.raw == ctx.raw;
  const bool next = OneUnitLonger(ctx.raw, result.raw);
  bool open = b >= 5 && (exact || next) && ctx.allowed && !ctx.navigated && ctx.enabled;
  if (evidence.truncated)
    open = open && exact && ctx.allowTruncated && !result.learned;
  if (!open) {
    Reset();
    return std::nullopt;
  }

  if (result.raw != observedRaw) {
    if (observedRaw.empty() || !OneUnitLonger(result.raw, observedRaw))
      entries.clear();
    observedRaw = result.raw;

    std::optional<std::u16string_view> top;
    if (!result.candidates.empty()) {
      top = result.candidates.front().text;
    } else if (ctx.neuralText) {
      top = *ctx.neuralText;
    }
    std::map<Key, const SentencePrefixEvidence*> fresh;
    for (const auto& p : evidence.prefixes) {
      const bool passes =
          !p.text.empty() && p.stable && p.evidenceShare >= kStableShare &&
          (!evidence.truncated || ModelShareOf(p) >= kSureShare) && p.codeEnd > ctx.lockedLength &&
          p.text.size() > ctx.committedText.size() && p.text.starts_with(ctx.committedText) &&
          (!top || top->starts_with(p.text)) &&
          (evidence.pending || SupportedByCandidate(result, p));
      if (passes)
        fresh.emplace(Key{p.text, p.codeEnd}, &p);
    }

    std::map<Key, Tracker> updated;
    if (!fresh.empty()) {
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
    } else if (evidence.ambiguous || evidence.pending) {
      for (const auto& item : entries) {
        // Named references rather than a structured binding: lambdas below capture them.
        const auto& key = item.first;
        const auto& entry = item.second;
        const auto q = std::find_if(
            evidence.prefixes.begin(), evidence.prefixes.end(),
            [&](const auto& p) { return p.text == entry.text && p.codeEnd == entry.codeLength; });
        if (q == evidence.prefixes.end() || entry.carried > 2)
          continue;
        const bool beaten =
            std::any_of(evidence.prefixes.begin(), evidence.prefixes.end(), [&](const auto& r) {
              return Diverge(r.text, entry.text) && r.evidenceShare > q->evidenceShare;
            });
        if (beaten)
          continue;
        Tracker t = entry;
        t.carried += 1;
        t.evidenceShare = q->evidenceShare;
        updated.emplace(key, std::move(t));
      }
    }
    entries = std::move(updated);
  }

  const std::uint64_t tail = std::max(ctx.minimumTail, kLeastTail);
  const Tracker* best = nullptr;
  std::uint64_t bestClusters = 0;
  for (const auto& [key, c] : entries) {
    bool candidate =
        (c.seen >= 3 || c.sure >= 2) && ctx.lockedLength < c.codeLength && c.codeLength <= b &&
        b - c.codeLength >= tail && c.text.size() > ctx.committedText.size() &&
        c.text.starts_with(ctx.committedText) &&
        (result.candidates.empty() || result.candidates.front().text.starts_with(c.text));
    if (candidate && ctx.competingBoundaryEnd) {
      const std::uint64_t e =
          ctx.competingBoundaryEnd(result.raw, ctx.lockedLength, c.codeLength,
                                   ClustersAfter(c.text, ctx.committedText.size()));
      candidate = b >= e && b - e >= tail;
    }
    if (!candidate)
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
  if (!best || b < ctx.commitLength || b - ctx.commitLength <= 2)
    return std::nullopt;
  SentenceCommitProposal proposal{best->text, best->codeLength, best->evidenceShare};
  Reset();
  return proposal;
}

}  // namespace tolvane::core
