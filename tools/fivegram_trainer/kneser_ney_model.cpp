/*
 * Turns weighted token sentences into a pruned five-gram back-off model in two stages. The
 * NgramCounts constructor first builds sorted count lists for each order and derives adjusted
 * counts from the next higher order. EstimateKneserNey then interpolates probabilities from
 * unigrams upward, drops rare grams and computes back-off weights against the orders already
 * finished. Everything relies on the sorted order of the grams: equal contexts lie together and
 * lookups are binary searches. Probabilities stay linear until the last step, which converts the
 * whole model to base-10 logarithms.
 */
#include "tools/fivegram_trainer/kneser_ney_model.h"

#include <algorithm>
#include <cmath>

namespace tolvane::tools {

namespace {

struct WeightedGram {
  Gram gram;
  std::uint32_t weight;
};

// Sorts and merges, summing the weights of equal grams.
GramCounts Merge(std::vector<WeightedGram> all) {
  std::sort(all.begin(), all.end(),
            [](const WeightedGram& a, const WeightedGram& b) { return a.gram < b.gram; });
  GramCounts out;
  for (const WeightedGram& item : all) {
    // Sorting has put equal grams side by side, so comparing with the last one written is enough.
    // Sums are 64-bit although each weight is 32-bit.
    if (!out.grams.empty() && out.grams.back() == item.gram) {
      out.counts.back() += item.weight;
    } else {
      out.grams.push_back(item.gram);
      out.counts.push_back(item.weight);
    }
  }
  return out;
}

GramCounts CountOrder(const std::vector<TrainingSentence>& sentences, int n) {
  std::vector<WeightedGram> all;
  const auto size = static_cast<std::size_t>(n);
  for (const TrainingSentence& sentence : sentences) {
    // A sentence shorter than n yields nothing. Writing the test as a sum avoids the unsigned wrap
    // that size() - n would give there.
    for (std::size_t i = 0; i + size <= sentence.tokens.size(); ++i) {
      // The empty braces zero the ids past n, which comparison and lookup of whole arrays depend
      // on.
      WeightedGram item{{}, sentence.weight};
      std::copy_n(sentence.tokens.begin() + static_cast<long>(i), size, item.gram.begin());
      all.push_back(item);
    }
  }
  return Merge(std::move(all));
}

// Drops the oldest id and leaves a zero at the end, so the suffix of an order-n gram has exactly
// the layout of a stored order n - 1 gram.
Gram Suffix(const Gram& gram) {
  Gram out{};
  std::copy(gram.begin() + 1, gram.end(), out.begin());
  return out;
}

// The position of `gram` in a sorted list, or the list's size.
std::size_t Position(const std::vector<Gram>& grams, const Gram& gram) {
  auto found = std::lower_bound(grams.begin(), grams.end(), gram);
  return found != grams.end() && *found == gram ? static_cast<std::size_t>(found - grams.begin())
                                                : grams.size();
}

// Estimates the amounts taken from counts of 1, 2 and 3 or more, using n[k], the number of grams
// counted exactly k times. With n = 100, 40, 20, 12 for k = 1 to 4, y is 100 / 180 = 0.556 and the
// discounts are 0.556, 1.167 and 1.667 before scaling.
std::array<double, 4> Discounts(const GramCounts& counts, double scale, bool skipStart) {
  std::array<double, 5> n{};
  for (std::size_t i = 0; i < counts.counts.size(); ++i) {
    if (skipStart && counts.grams[i][0] == kStartToken) {
      continue;
    }
    if (counts.counts[i] >= 1 && counts.counts[i] <= 4) {
      n[counts.counts[i]] += 1;
    }
  }
  // These fixed values stand when one of the four tallies is zero, as the formulas divide by the
  // first three.
  std::array<double, 4> d = {0, 0.5, 1.0, 1.5};
  if (n[1] > 0 && n[2] > 0 && n[3] > 0 && n[4] > 0) {
    double y = n[1] / (n[1] + 2 * n[2]);
    d = {0, 1 - 2 * y * n[2] / n[1], 2 - 3 * y * n[3] / n[2], 3 - 4 * y * n[4] / n[3]};
  }
  for (std::size_t k = 1; k <= 3; ++k) {
    // The clamp leaves something of each nonzero count after discounting and always frees some
    // mass for the lower order, whatever the scale.
    d[k] = std::clamp(d[k] * scale, 0.05, static_cast<double>(k) - 0.05);
  }
  return d;
}

double Discount(const std::array<double, 4>& d, std::uint64_t count) {
  return d[std::min<std::uint64_t>(count, 3)];
}

// Interpolated probabilities of every adjusted gram of every order.
struct Interpolated {
  std::array<std::vector<double>, kModelOrder> probabilities;
  std::vector<double> unigrams;  // by id, <unk> and unseen tokens included
};

// The interpolated unigram probabilities: discounted counts plus an even share of the mass.
void InterpolateUnigrams(const NgramCounts& counts, BackoffModel& model, double scale,
                         Interpolated& out) {
  const std::size_t vocabulary = counts.VocabularySize();
  const GramCounts& unigram = counts.Adjusted(1);
  auto d = Discounts(unigram, scale, true);
  model.discounts[0] = d;
  double total = 0;
  double mass = 0;
  for (std::size_t i = 0; i < unigram.grams.size(); ++i) {
    if (unigram.grams[i][0] != kStartToken) {
      total += static_cast<double>(unigram.counts[i]);
      mass += Discount(d, unigram.counts[i]);
    }
  }
  const double gamma = mass / total;
  // The start token is never predicted, so the freed mass is divided among the other vocabulary -
  // 1 ids. Ids without a count keep just this share, which makes them possible but unlikely.
  out.unigrams.assign(vocabulary, gamma / static_cast<double>(vocabulary - 1));
  out.probabilities[0].resize(unigram.grams.size());
  for (std::size_t i = 0; i < unigram.grams.size(); ++i) {
    std::uint16_t id = unigram.grams[i][0];
    if (id != kStartToken) {
      out.unigrams[id] +=
          (static_cast<double>(unigram.counts[i]) - Discount(d, unigram.counts[i])) / total;
    }
    out.probabilities[0][i] = out.unigrams[id];
  }
  // The even share above was assigned to every id, so the start token's has to be cleared for the
  // rest to sum to one.
  out.unigrams[kStartToken] = 0;
}

// The interpolated order-n probabilities, over those of order n - 1 already in `out`.
void InterpolateOrder(const NgramCounts& counts, BackoffModel& model, double scale, int n,
                      Interpolated& out) {
  const GramCounts& order = counts.Adjusted(n);
  const GramCounts& lower = counts.Adjusted(n - 1);
  auto d = Discounts(order, scale, false);
  model.discounts[static_cast<std::size_t>(n - 1)] = d;
  std::vector<double>& p = out.probabilities[static_cast<std::size_t>(n - 1)];
  p.resize(order.grams.size());
  const auto contextSize = static_cast<std::size_t>(n - 1);
  std::size_t begin = 0;
  // Each pass handles one run of grams with the same first n - 1 ids. With counts 3 and 1 and
  // discounts 1.5 and 0.5, total is 4, mass is 2 and gamma is 0.5, so the first gram gets 1.5 / 4
  // plus half its lower-order probability.
  while (begin < order.grams.size()) {
    std::size_t end = begin;
    double total = 0;
    double mass = 0;
    while (end < order.grams.size() &&
           std::equal(order.grams[begin].begin(),
                      order.grams[begin].begin() + static_cast<long>(contextSize),
                      order.grams[end].begin())) {
      total += static_cast<double>(order.counts[end]);
      mass += Discount(d, order.counts[end]);
      ++end;
    }
    const double gamma = mass / total;
    for (std::size_t i = begin; i < end; ++i) {
      std::size_t at = Position(lower.grams, Suffix(order.grams[i]));
      double lowerP = at < lower.grams.size()
                          ? out.probabilities[static_cast<std::size_t>(n - 2)][at]
                          : out.unigrams[order.grams[i][contextSize]];
      p[i] = (static_cast<double>(order.counts[i]) - Discount(d, order.counts[i])) / total +
             gamma * lowerP;
    }
    begin = end;
  }
}

Interpolated Interpolate(const NgramCounts& counts, BackoffModel& model, double scale) {
  Interpolated out;
  InterpolateUnigrams(counts, model, scale, out);
  for (int n = 2; n <= kModelOrder; ++n) {
    InterpolateOrder(counts, model, scale, n, out);
  }
  return out;
}

// Queries the back-off model while it is being built, in linear probabilities.
class StoredModel {
 public:
  explicit StoredModel(const BackoffModel& model) : model_(model) {}

  // P(w | the k ids of `context` starting at `from`).
  double Probability(const Gram& context, std::size_t from, std::size_t k, std::uint16_t w) const {
    double weight = 1;
    for (; k > 0; --k, ++from) {
      const auto& groups = model_.groups[k - 1];
      Gram key{};
      std::copy_n(context.begin() + static_cast<long>(from), k, key.begin());
      auto group =
          std::lower_bound(groups.begin(), groups.end(), key,
                           [](const BackoffGroup& g, const Gram& c) { return g.context < c; });
      if (group == groups.end() || group->context != key) {
        // A context that was not stored costs nothing: the weight stays as it is and the loop
        // moves to the shorter context.
        continue;
      }
      auto entry = std::lower_bound(group->entries.begin(), group->entries.end(), w,
                                    [](const auto& e, std::uint16_t id) { return e.first < id; });
      if (entry != group->entries.end() && entry->first == w) {
        return weight * entry->second;
      }
      weight *= group->backoff;
    }
    return weight * model_.unigrams[w];
  }

 private:
  const BackoffModel& model_;
};

}  // namespace

NgramCounts::NgramCounts(const std::vector<TrainingSentence>& sentences, std::size_t vocabularySize)
    : vocabularySize_(vocabularySize) {
  for (int n = 1; n <= kModelOrder; ++n) {
    raw_[static_cast<std::size_t>(n - 1)] = CountOrder(sentences, n);
  }
  // No higher order exists to count predecessors from, so the top order keeps its raw counts.
  adjusted_[kModelOrder - 1] = raw_[kModelOrder - 1];
  // Below the top order a gram counts the distinct tokens seen before it, unless it begins the
  // sentence and has none.
  for (int n = kModelOrder - 1; n >= 1; --n) {
    const GramCounts& higher = raw_[static_cast<std::size_t>(n)];
    std::vector<Gram> suffixes;
    suffixes.reserve(higher.grams.size());
    for (const Gram& gram : higher.grams) {
      suffixes.push_back(Suffix(gram));
    }
    std::sort(suffixes.begin(), suffixes.end());
    const GramCounts& raw = raw_[static_cast<std::size_t>(n - 1)];
    GramCounts& adjusted = adjusted_[static_cast<std::size_t>(n - 1)];
    adjusted.grams = raw.grams;
    adjusted.counts.resize(raw.grams.size());
    std::size_t s = 0;
    for (std::size_t i = 0; i < raw.grams.size(); ++i) {
      while (s < suffixes.size() && suffixes[s] < raw.grams[i]) {
        ++s;
      }
      std::uint64_t continuations = 0;
      // The higher-order grams are distinct, so each repeat of a suffix stands for a different
      // preceding token. A gram seen 7 times after one token and twice after another counts 2, not
      // 9. Both lists are sorted, so one forward pass serves all grams.
      while (s < suffixes.size() && suffixes[s] == raw.grams[i]) {
        ++continuations;
        ++s;
      }
      adjusted.counts[i] = raw.grams[i][0] == kStartToken ? raw.counts[i] : continuations;
    }
  }
}

BackoffModel EstimateKneserNey(const NgramCounts& counts, const KneserNeyOptions& options) {
  BackoffModel model;
  Interpolated interpolated = Interpolate(counts, model, options.discountScale);
  model.unigrams = interpolated.unigrams;
  // Holds a reference, so it sees each order's groups as soon as they are filled in below.
  StoredModel stored(model);
  // Orders must rise: the weights of order n query the finished groups and weights of the orders
  // below. Unigrams are not pruned.
  for (int n = 2; n <= kModelOrder; ++n) {
    const GramCounts& order = counts.Adjusted(n);
    const std::vector<double>& p = interpolated.probabilities[static_cast<std::size_t>(n - 1)];
    const auto contextSize = static_cast<std::size_t>(n - 1);
    const std::uint64_t minimum = options.minimumCount[static_cast<std::size_t>(n - 1)];
    std::vector<BackoffGroup>& groups = model.groups[static_cast<std::size_t>(n - 2)];
    for (std::size_t i = 0; i < order.grams.size(); ++i) {
      if (order.counts[i] < minimum) {
        continue;
      }
      Gram context{};
      std::copy_n(order.grams[i].begin(), contextSize, context.begin());
      // A group is opened only for a kept gram, so a context whose grams are all pruned has none.
      // Sorted input leaves groups and entries sorted for the binary searches.
      if (groups.empty() || groups.back().context != context) {
        groups.push_back({context, 1, {}});
      }
      groups.back().entries.emplace_back(order.grams[i][contextSize], p[i]);
    }
    // Renormalise: the mass left by the kept entries over what the shorter context gives them.
    for (BackoffGroup& group : groups) {
      double kept = 0;
      double lower = 0;
      for (const auto& [w, probability] : group.entries) {
        kept += probability;
        lower += stored.Probability(group.context, 1, contextSize - 1, w);
      }
      // If the kept entries hold 0.7 and the shorter context gives the same tokens 0.4, the weight
      // is 0.3 / 0.6 = 0.5, and the remaining tokens share exactly the missing 0.3. The floors
      // keep the ratio finite and positive, so its logarithm exists.
      group.backoff = std::max(1 - kept, 1e-12) / std::max(1 - lower, 1e-12);
    }
  }
  // Logarithms come last because the queries above multiply linear values. The floor gives the
  // start token, whose probability is 0, a finite -30.
  for (double& u : model.unigrams) {
    u = std::log10(std::max(u, 1e-30));
  }
  for (auto& groups : model.groups) {
    for (BackoffGroup& group : groups) {
      group.backoff = std::log10(group.backoff);
      for (auto& entry : group.entries) {
        entry.second = std::log10(entry.second);
      }
    }
  }
  return model;
}

}  // namespace tolvane::tools
