// Neural re-ranking of the first sentence candidates, and the learning the session is given.

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/sentence/input/sentence_composition_session.h"
#include "core/sentence/sentence_beam_bucket.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

// Limits both the texts sent out by NeuralRequest and the scores RankSentenceNeural accepts; the
// two must agree, or the count check there throws.
constexpr std::size_t kNeuralCandidates = 5;

// The learned part is taken out before weighting and added back unscaled in CombinedScore, so the
// neural weight does not dilute it.
double FivegramPart(const SentenceBeamState& c) {
  return c.score - c.learnedScore;
}

// Shorter text first when one begins with the other, else code-unit order.
bool TextBefore(std::u16string_view a, std::u16string_view b) {
  return a < b;
}

// Weight of the neural score for a candidate of `clusters` next to a base of `base` clusters.
double CombinedScore(const SentenceBeamState& c, double neural, std::uint64_t base) {
  const double s = FivegramPart(c);
  if (base >= 2 && base <= 6) {
    const std::uint64_t t = TextElementCount(c.text);
    // For a base of 2 to 6 clusters the weights sum to one, chosen by the candidate's own length.
    // With s = -10, a neural score of -8, no learned score and 3 clusters this gives 0.7 * -10 +
    // 0.3 * -8 = -9.4. The fractions 0.3 / 1.3 and 0.84 / 1.84 are the additive weights 0.3 and
    // 0.84 rescaled to that sum.
    const double u = t == 2 ? 0.15 : t >= 3 && t <= 6 ? 0.3 : t == 1 ? 0.3 / 1.3 : 0.84 / 1.84;
    return (1 - u) * s + u * neural + c.learnedScore;
  }
  // For other base lengths the neural score is added on top of the full five-gram part, and the
  // candidate's own length plays no role.
  const double w = base == 1 ? 0.3 : 0.84;
  return s + w * neural + c.learnedScore;
}

}  // namespace

// Works in two passes: the first finds a base candidate without looking at the neural scores, and
// its cluster count selects the weighting; the second sorts by the combined scores. The returned
// indices refer to the order of `candidates`, of which only the scored beginning is ranked.
std::vector<SentenceNeuralRank> RankSentenceNeural(std::span<const SentenceBeamState> candidates,
                                                   std::span<const double> scores,
                                                   bool adjustable) {
  if (scores.size() != std::min(kNeuralCandidates, candidates.size())) {
    throw std::invalid_argument("Wrong sentence neural score count");
  }
  // A NaN would also break the strict ordering that std::sort requires.
  if (std::any_of(scores.begin(), scores.end(), [](double s) { return !std::isfinite(s); })) {
    throw std::invalid_argument("Nonfinite sentence neural score");
  }
  if (candidates.empty())
    return {};
  const std::size_t k = scores.size();
  const auto scored = candidates.first(k);
  // A positive learned score among the scored candidates is enough by itself; a sentence of two or
  // more words counts only when the caller allows adjusting.
  const bool adjust =
      (adjustable &&
       std::any_of(scored.begin(), scored.end(),
                   [](const auto& c) { return c.boundary && c.boundary->previous; })) ||
      std::any_of(scored.begin(), scored.end(), [](const auto& c) { return c.learnedScore > 0; });

  // Suppose the base has rank 1 and five-gram part -9, and the next candidate rank 2 and part -5.
  // Unadjusted, the base stays because its rank is lower; adjusted, the candidate replaces it. On
  // a complete tie the earlier one stays.
  std::size_t base = 0;
  for (std::size_t i = 1; i < k; ++i) {
    const auto& x = scored[i];
    const auto& b = scored[base];
    // Unadjusted, the rank decides before the five-gram part; adjusted, after it.
    const bool fivegramDecides =
        (adjust || x.maxRank == b.maxRank) && FivegramPart(x) != FivegramPart(b);
    bool replaces = false;
    if (fivegramDecides) {
      replaces = FivegramPart(x) > FivegramPart(b);
    } else if (x.maxRank != b.maxRank) {
      replaces = x.maxRank < b.maxRank;
    } else if (x.text != b.text) {
      replaces = TextBefore(x.text, b.text);
    }
    if (replaces)
      base = i;
  }
  const std::uint64_t baseClusters = TextElementCount(scored[base].text);
  std::vector<SentenceNeuralRank> ranks;
  for (std::size_t i = 0; i < k; ++i) {
    ranks.push_back({i, CombinedScore(scored[i], scores[i], baseClusters)});
  }
  std::sort(ranks.begin(), ranks.end(), [&](const auto& x, const auto& y) {
    const auto& a = scored[x.index];
    const auto& b = scored[y.index];
    // Unadjusted, the scores only reorder candidates of equal rank; adjusted, rank merely breaks
    // ties between equal scores.
    if (!adjust && a.maxRank != b.maxRank)
      return a.maxRank < b.maxRank;
    if (x.score != y.score)
      return x.score > y.score;
    if (a.maxRank != b.maxRank)
      return a.maxRank < b.maxRank;
    return TextBefore(a.text, b.text);
  });
  return ranks;
}

// No request is made once the user has moved the highlight or page, since a new order would shift
// the list under them, nor twice for one generation. ApplyNeural calls this again, so the same
// conditions must still hold when the scores arrive.
std::optional<SentenceNeuralRequest> SentenceCompositionSession::NeuralRequest() const {
  if (!Current() || highlightMoved || pageMoved || display.Empty() ||
      generation == neuralGeneration) {
    return std::nullopt;
  }
  SentenceNeuralRequest request{{}, Request()};
  const auto& list = display.List();
  for (std::size_t i = 0; i < std::min(kNeuralCandidates, list.size()); ++i) {
    request.texts.push_back(list[i].text.String());
  }
  return request;
}

bool SentenceCompositionSession::ApplyNeural(const SentenceNeuralRequest& scored,
                                             std::span<const double> scores, bool autoSelect) {
  const auto current = NeuralRequest();
  // Scores are matched to candidates by position alone, so the texts and the composition they were
  // taken from must be unchanged. A late or malformed answer returns false and changes nothing.
  const auto& asked = scored.request;
  const bool answers =
      current && asked.generation == generation && asked.rawEpoch == rawEpoch &&
      asked.lockedPrefix == ActiveLockedPrefix() && asked.raw == context.raw &&
      asked.committedText == context.committedText && scored.texts == current->texts &&
      scores.size() == scored.texts.size() &&
      std::all_of(scores.begin(), scores.end(), [](double s) { return std::isfinite(s); });
  if (!answers)
    return false;

  const bool adjustable = autoSelect || context.raw.find(u'`') != std::u16string::npos;
  const auto& list = display.List();
  const auto ranks = RankSentenceNeural(list, scores, adjustable);
  SentenceCandidateList reordered = list;
  for (std::size_t j = 0; j < ranks.size(); ++j) {
    // Reads from the untouched list, because earlier slots of the copy are already overwritten:
    // for ranks 1, 0 the second slot needs the old first entry. Candidates beyond the scored ones
    // keep their places in this step.
    reordered[j] = list[ranks[j].index];
    reordered[j].neuralScore = ranks[j].score;
  }
  ApplySentenceDirectRankOrdering(reordered, true);

  // The stored result has its own list, so scores and order are carried over by text rather than
  // by index.
  SentenceCandidateList kept = result.candidates;
  for (auto& c : kept) {
    for (std::size_t j = 0; j < ranks.size(); ++j) {
      if (reordered[j].text == c.text)
        c.neuralScore = reordered[j].neuralScore;
    }
  }
  const auto position = [&](const SentenceBeamState& c) {
    const auto at = std::find_if(reordered.begin(), reordered.end(),
                                 [&](const auto& d) { return d.text == c.text; });
    // A text absent from the display list gets the list's size as its position and sorts behind
    // the rest; the stable sort keeps such candidates in their former order.
    return static_cast<std::size_t>(at - reordered.begin());
  };
  std::stable_sort(kept.begin(), kept.end(),
                   [&](const auto& a, const auto& b) { return position(a) < position(b); });
  ApplySentenceDirectRankOrdering(kept, true);
  result.candidates = std::move(kept);

  // Must be read before the list is moved into the display on the next line.
  neuralText = reordered.empty() ? std::u16string() : reordered.front().text;
  display.Replace(std::move(reordered));
  neuralCode = context.raw;
  // Makes NeuralRequest return nothing until the next edit advances the generation.
  neuralGeneration = generation;
  highlight = 0;
  return true;
}

void SentenceCompositionSession::ConfigureLearning(
    std::shared_ptr<const SentenceLearningSnapshot> snapshot, std::u16string policy) {
  // Both values are copied here because the call below moves them away.
  learningSnapshot = snapshot;
  learningPolicy = policy;
  learning.Configure(std::move(snapshot), std::move(policy));
}

}  // namespace tolvane::core
