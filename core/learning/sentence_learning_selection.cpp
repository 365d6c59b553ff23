#include "core/learning/sentence_learning_selection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <tuple>

#include "core/learning/learning_policy.h"
#include "core/learning/learning_text.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

constexpr std::uint64_t kFragmentCodePoints = 16;
constexpr std::int32_t kEventCodeUnits = 128;

bool IsHigh(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Code points, a surrogate pair counting once (lone surrogates count as one each).
std::uint64_t CodePoints(std::u16string_view text) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i, ++n) {
    if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1]))
      ++i;
  }
  return n;
}

// No controls, braces, DEL or private-use units.
bool PlainUnits(std::u16string_view text) {
  return std::none_of(text.begin(), text.end(), [](char16_t u) {
    return u < 0x20 || u == u'{' || u == u'}' || u == 0x7F || (u >= 0xE000 && u <= 0xF8FF);
  });
}

std::u16string AsciiLower(std::u16string_view text) {
  std::u16string lowered(text);
  for (auto& u : lowered) {
    if (u >= u'A' && u <= u'Z')
      u = static_cast<char16_t>(u - u'A' + u'a');
  }
  return lowered;
}

std::int64_t NowSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

SentenceLearningEvent MakeEvent(std::u16string code, std::u16string_view chosen, std::int32_t a,
                                std::int32_t b, std::int32_t t, std::int32_t u,
                                std::u16string_view policy) {
  SentenceLearningEvent event;
  event.id = learningId();
  event.time = NowSeconds();
  event.policy = std::u16string(policy);
  event.code = std::move(code);
  event.fragment = std::u16string(chosen.substr(t, u - t));
  event.context = learningContext(chosen.substr(0, t));
  event.codeBegin = a;
  event.codeEnd = b;
  event.textBegin = t;
  event.textEnd = u;
  event.increment = 1;
  return event;
}

// Word ends of a candidate as code position → text position, from 0 → 0; empty when they do not
// strictly advance, leave the code or text, or cut a non-empty well-formed word.
std::map<std::int32_t, std::int32_t> WordEnds(std::u16string_view raw, std::u16string_view text,
                                              const SentenceLearningBoundaries& boundaries) {
  std::map<std::int32_t, std::int32_t> ends{{0, 0}};
  std::int32_t code = 0;
  std::int32_t at = 0;
  for (const auto& b : boundaries) {
    const bool advances = b.codeEnd > code && b.textEnd > at &&
                          static_cast<std::uint64_t>(b.codeEnd) <= raw.size() &&
                          static_cast<std::uint64_t>(b.textEnd) <= text.size() &&
                          learningWellFormed(text.substr(at, b.textEnd - at));
    if (!advances)
      return {};
    ends.emplace(b.codeEnd, b.textEnd);
    code = b.codeEnd;
    at = b.textEnd;
  }
  if (static_cast<std::uint64_t>(code) != raw.size() ||
      static_cast<std::uint64_t>(at) != text.size()) {
    return {};
  }
  return ends;
}

bool Overlaps(const SentenceLearningEvent& e, std::int32_t a, std::int32_t b) {
  return a < e.codeEnd && e.codeBegin < b;
}

struct KnownPhrase {
  SentenceLearningEvent event;
  std::uint64_t codePoints = 0;
};

// The search of the chosen sentence for phrases that the learned tables or the supplement
// phrases know, near the fragments found so far.
struct KnownPhraseSearch {
  const std::vector<SentenceLearningEvent>& fragments;
  std::u16string_view raw;
  std::u16string_view first;
  std::u16string_view chosen;
  std::u16string_view policy;
  const std::shared_ptr<const SentenceLearningSnapshot>& snapshot;
  const SentenceSupplementTest& isSupplementPhrase;

  // Whether a phrase starting at code a, text t, is close enough to a fragment to be looked for.
  bool NearFragment(std::int32_t a, std::int32_t t) const {
    return std::any_of(fragments.begin(), fragments.end(), [&](const auto& e) {
      return a < e.codeEnd && e.codeBegin - a < kEventCodeUnits &&
             (e.textBegin <= t || CodePoints(chosen.substr(t, e.textBegin - t)) < 16);
    });
  }

  // The phrase between two word ends, when it overlaps a fragment, the first sentence lacks it
  // and it is known.
  std::optional<KnownPhrase> Known(SentenceLearningBoundary from, SentenceLearningBoundary to,
                                   std::u16string_view phrase) const {
    const std::int32_t a = from.codeEnd;
    const std::int32_t b = to.codeEnd;
    const bool candidate = std::any_of(fragments.begin(), fragments.end(),
                                       [&](const auto& e) { return Overlaps(e, a, b); }) &&
                           PlainUnits(phrase) && first.find(phrase) == std::u16string_view::npos;
    if (!candidate)
      return std::nullopt;
    SentenceLearningEvent event =
        MakeEvent(AsciiLower(raw.substr(a, b - a)), chosen, a, b, from.textEnd, to.textEnd, policy);
    const bool known =
        (snapshot && snapshot->score(policy, event.code, phrase, event.context) > 0) ||
        (isSupplementPhrase && isSupplementPhrase(phrase));
    if (!known)
      return std::nullopt;
    return KnownPhrase{std::move(event), CodePoints(phrase)};
  }

  // The known phrases that begin at word end s and are short enough to be one fragment.
  void MatchesFrom(const std::vector<SentenceLearningBoundary>& positions, std::size_t s,
                   std::vector<KnownPhrase>& matches) const {
    const std::int32_t a = positions[s].codeEnd;
    const std::int32_t t = positions[s].textEnd;
    for (std::size_t k = s + 1; k < positions.size(); ++k) {
      const std::int32_t b = positions[k].codeEnd;
      const std::int32_t u = positions[k].textEnd;
      const std::u16string_view phrase = chosen.substr(t, u - t);
      if (phrase.empty() || !learningWellFormed(phrase) ||
          CodePoints(phrase) > kFragmentCodePoints || b - a > kEventCodeUnits) {
        break;
      }
      if (auto match = Known(positions[s], positions[k], phrase))
        matches.push_back(std::move(*match));
    }
  }
};

// The longest match, when no other is as long and it covers every other.
const SentenceLearningEvent* SoleCoveringMatch(const std::vector<KnownPhrase>& matches) {
  const auto best =
      std::max_element(matches.begin(), matches.end(),
                       [](const auto& x, const auto& y) { return x.codePoints < y.codePoints; });
  const auto& m = best->event;
  const bool unique = std::count_if(matches.begin(), matches.end(), [&](const auto& x) {
                        return x.codePoints == best->codePoints;
                      }) == 1;
  const bool covers = std::all_of(matches.begin(), matches.end(), [&](const auto& x) {
    return m.codeBegin <= x.event.codeBegin && x.event.codeEnd <= m.codeEnd;
  });
  return unique && covers ? &m : nullptr;
}

// The phrase of the chosen sentence that the learned tables or the supplement phrases know,
// replacing the fragments it covers.
void MatchKnownPhrase(std::vector<SentenceLearningEvent>& d, std::u16string_view raw,
                      std::u16string_view first, std::u16string_view chosen,
                      const SentenceLearningBoundaries& chosenBoundaries, std::int32_t lockedLength,
                      std::u16string_view policy,
                      const std::shared_ptr<const SentenceLearningSnapshot>& snapshot,
                      const SentenceSupplementTest& isSupplementPhrase) {
  std::vector<SentenceLearningBoundary> positions{{0, 0}};
  positions.insert(positions.end(), chosenBoundaries.begin(), chosenBoundaries.end());
  const KnownPhraseSearch search{d, raw, first, chosen, policy, snapshot, isSupplementPhrase};
  std::vector<KnownPhrase> matches;
  for (std::size_t s = 0; s + 1 < positions.size(); ++s) {
    if (positions[s].codeEnd < lockedLength ||
        !search.NearFragment(positions[s].codeEnd, positions[s].textEnd))
      continue;
    search.MatchesFrom(positions, s, matches);
  }
  if (matches.empty())
    return;
  const SentenceLearningEvent* m = SoleCoveringMatch(matches);
  if (!m)
    return;
  std::erase_if(d, [&](const auto& e) { return Overlaps(e, m->codeBegin, m->codeEnd); });
  d.push_back(*m);
}

}  // namespace

void SentenceLearningSelection::Configure(std::shared_ptr<const SentenceLearningSnapshot> snap,
                                          std::u16string newPolicy) {
  if (newPolicy != policy)
    Clear();
  snapshot = std::move(snap);
  policy = std::move(newPolicy);
}

void SentenceLearningSelection::Clear() {
  firstChoice.reset();
  staged.clear();
  ready.clear();
  releasedText.clear();
}

void SentenceLearningSelection::Capture(std::u16string_view raw,
                                        std::span<const SentenceLearningCandidate> list,
                                        std::uint64_t chosen, std::uint64_t lockedLength,
                                        const SentenceSupplementTest& isSupplementPhrase,
                                        bool combined) {
  std::optional<SentenceLearningCandidate> recorded = std::move(firstChoice);
  firstChoice.reset();
  if (policy.empty() || chosen >= list.size() || chosen == 0)
    return;
  const SentenceLearningCandidate& c = list[chosen];
  const SentenceLearningCandidate* f = recorded ? &*recorded : &list.front();
  if (f->IsDirect() && c.IsDirect()) {
    // Two whole-code words say nothing about a sentence: compare with the best composed one.
    f = nullptr;
    for (std::size_t i = 0; i < chosen; ++i) {
      if (list[i].kind == SentenceLearningCandidate::kComposed &&
          (!f || list[i].value > f->value)) {
        f = &list[i];
      }
    }
    if (!f)
      return;
  }
  if (f->kind < 1 || f->kind > 3 || c.kind < 1 || c.kind > 3)
    return;
  const auto& firstBoundaries = f->boundaries;
  const auto& chosenBoundaries = c.boundaries;
  const auto locked = static_cast<std::int32_t>(lockedLength);
  auto events =
      sentenceLearningSelectionEvents(raw, f->text, c.text, firstBoundaries, chosenBoundaries,
                                      locked, policy, snapshot, isSupplementPhrase);
  sentenceLearningPlanLevels(events, snapshot, raw, f->text, c.text, firstBoundaries,
                             chosenBoundaries, f->value - f->learnedScore, c.value - c.learnedScore,
                             combined);
  staged.insert(staged.end(), events.begin(), events.end());
}

void SentenceLearningSelection::Release(std::u16string_view text, std::uint64_t codeLength,
                                        std::u16string_view committed) {
  for (const auto& e : staged) {
    const bool inside = e.policy == policy && !IsRetiredLearningPolicy(policy) &&
                        codeLength >= static_cast<std::uint64_t>(std::max(e.codeEnd, 0)) &&
                        0 <= e.textBegin && e.textBegin <= e.textEnd &&
                        static_cast<std::uint64_t>(e.textEnd) <= text.size() &&
                        e.fragment == text.substr(e.textBegin, e.textEnd - e.textBegin);
    if (inside)
      ready.push_back(e);
  }
  std::erase_if(staged, [&](const auto& e) {
    return e.codeEnd <= 0 || static_cast<std::uint64_t>(e.codeEnd) <= codeLength;
  });
  if (!ready.empty())
    releasedText = std::u16string(committed);
}

void SentenceLearningSelection::Edited(std::uint64_t rawLength) {
  firstChoice.reset();
  ready.clear();
  releasedText.clear();
  std::erase_if(staged, [&](const auto& e) {
    return e.codeEnd >= 0 && static_cast<std::uint64_t>(e.codeEnd) >= rawLength;
  });
}

std::vector<SentenceLearningEvent> SentenceLearningSelection::Take(std::u16string_view committed) {
  std::vector<SentenceLearningEvent> taken;
  if (!committed.empty() && committed == releasedText)
    taken = std::move(ready);
  ready.clear();
  releasedText.clear();
  filterSentenceLearningForMode(taken, policy);
  return taken;
}

void filterSentenceLearningForMode(std::vector<SentenceLearningEvent>& events,
                                   std::u16string_view mode) {
  std::erase_if(events, [&](const auto& e) {
    return mode.empty() || IsRetiredLearningPolicy(e.policy) || e.policy != mode;
  });
}

std::vector<SentenceLearningEvent> sentenceLearningDiff(
    std::u16string_view raw, std::u16string_view first, std::u16string_view chosen,
    const SentenceLearningBoundaries& firstBoundaries,
    const SentenceLearningBoundaries& chosenBoundaries, std::int32_t lockedLength) {
  if (first == chosen || firstBoundaries.empty() || chosenBoundaries.empty())
    return {};
  const auto firstEnds = WordEnds(raw, first, firstBoundaries);
  const auto chosenEnds = WordEnds(raw, chosen, chosenBoundaries);
  if (firstEnds.empty() || chosenEnds.empty())
    return {};
  std::vector<SentenceLearningEvent> events;
  std::int32_t m = 0;
  for (const auto& [o, firstEnd] : firstEnds) {
    if (o == 0)
      continue;
    const auto chosenEnd = chosenEnds.find(o);
    if (chosenEnd == chosenEnds.end())
      continue;
    if (m >= lockedLength) {
      const std::int32_t t = chosenEnds.at(m);
      const std::int32_t u = chosenEnd->second;
      const std::u16string_view fragment = chosen.substr(t, u - t);
      const std::int32_t ft = firstEnds.at(m);
      if (learningStaticText(fragment) && fragment != first.substr(ft, firstEnd - ft)) {
        events.push_back(MakeEvent(LowerInvariant(raw.substr(m, o - m)), chosen, m, o, t, u,
                                   std::u16string_view()));
      }
    }
    m = o;
  }
  return events;
}

std::vector<SentenceLearningEvent> sentenceLearningSelectionEvents(
    std::u16string_view raw, std::u16string_view first, std::u16string_view chosen,
    const SentenceLearningBoundaries& firstBoundaries,
    const SentenceLearningBoundaries& chosenBoundaries, std::int32_t lockedLength,
    std::u16string_view policy, const std::shared_ptr<const SentenceLearningSnapshot>& snapshot,
    const SentenceSupplementTest& isSupplementPhrase) {
  if (policy.empty() || IsRetiredLearningPolicy(policy))
    return {};
  auto d =
      sentenceLearningDiff(raw, first, chosen, firstBoundaries, chosenBoundaries, lockedLength);
  if (d.empty())
    return {};
  for (auto& e : d)
    e.policy = std::u16string(policy);

  if (lockedLength == 0 && raw.size() <= static_cast<std::size_t>(kEventCodeUnits) &&
      learningWellFormed(chosen) && CodePoints(chosen) == 2 && learningStaticText(chosen)) {
    return {MakeEvent(AsciiLower(raw), chosen, 0, static_cast<std::int32_t>(raw.size()), 0,
                      static_cast<std::int32_t>(chosen.size()), policy)};
  }
  if (((snapshot && !snapshot->empty()) || isSupplementPhrase) && !chosenBoundaries.empty()) {
    MatchKnownPhrase(d, raw, first, chosen, chosenBoundaries, lockedLength, policy, snapshot,
                     isSupplementPhrase);
  }
  std::erase_if(d, [](const auto& e) {
    return e.code.empty() || e.code.size() > static_cast<std::size_t>(kEventCodeUnits);
  });
  std::sort(d.begin(), d.end(),
            [](const auto& x, const auto& y) { return x.codeBegin < y.codeBegin; });
  return d;
}

double sentenceLearningProjectedReward(std::u16string_view raw, std::u16string_view text,
                                       const SentenceLearningBoundaries& boundaries,
                                       const std::vector<SentenceLearningEvent>& events,
                                       const SentenceLearningSnapshot& snapshot, int level) {
  std::vector<SentenceLearningBoundary> positions{{0, 0}};
  for (const auto& b : boundaries) {
    const auto& prev = positions.back();
    if (b.codeEnd <= prev.codeEnd || b.textEnd <= prev.textEnd ||
        static_cast<std::uint64_t>(b.codeEnd) > raw.size() ||
        static_cast<std::uint64_t>(b.textEnd) > text.size()) {
      return 0;
    }
    positions.push_back(b);
  }
  if (static_cast<std::uint64_t>(positions.back().codeEnd) != raw.size() ||
      static_cast<std::uint64_t>(positions.back().textEnd) != text.size()) {
    return 0;
  }
  const std::u16string_view policy =
      events.empty() ? std::u16string_view() : std::u16string_view(events.front().policy);
  std::vector<double> best(positions.size(), 0);
  for (std::size_t i = 1; i < positions.size(); ++i) {
    best[i] = best[i - 1];
    for (std::size_t j = i; j-- > 0;) {
      const auto fragment =
          text.substr(positions[j].textEnd, positions[i].textEnd - positions[j].textEnd);
      if (CodePoints(fragment) > kFragmentCodePoints)
        break;
      const auto code = LowerInvariant(
          raw.substr(positions[j].codeEnd, positions[i].codeEnd - positions[j].codeEnd));
      const auto context = learningContext(text.substr(0, positions[j].textEnd));
      const double score = snapshot.projectedScore(policy, code, fragment, context, events, level);
      best[i] = std::max(best[i], best[j] + score);
    }
  }
  return best.back();
}

void sentenceLearningPlanLevels(std::vector<SentenceLearningEvent>& events,
                                const std::shared_ptr<const SentenceLearningSnapshot>& snapshot,
                                std::u16string_view raw, std::u16string_view first,
                                std::u16string_view chosen,
                                const SentenceLearningBoundaries& firstBoundaries,
                                const SentenceLearningBoundaries& chosenBoundaries,
                                double firstScore, double chosenScore, bool /*combined*/) {
  if (events.empty())
    return;
  std::vector<SentenceLearningEvent> unique;
  for (auto& e : events) {
    const bool seen = std::any_of(unique.begin(), unique.end(), [&](const auto& u) {
      return std::tie(u.policy, u.code, u.fragment, u.context) ==
             std::tie(e.policy, e.code, e.fragment, e.context);
    });
    if (!seen)
      unique.push_back(std::move(e));
  }
  events = std::move(unique);
  int level = 1;
  if (std::isfinite(firstScore) && std::isfinite(chosenScore)) {
    static const SentenceLearningSnapshot kEmpty;
    const SentenceLearningSnapshot& s = snapshot ? *snapshot : kEmpty;
    const auto reward = [&](std::u16string_view text, const SentenceLearningBoundaries& b, int l) {
      return sentenceLearningProjectedReward(raw, text, b, events, s, l);
    };
    level = 3;
    for (int l = 1; l <= 2; ++l) {
      if (chosenScore + reward(chosen, chosenBoundaries, l) >=
          firstScore + reward(first, firstBoundaries, l) + 1) {
        level = l;
        break;
      }
    }
  }
  for (auto& e : events)
    e.increment = level;
}

}  // namespace tolvane::core
