#pragma once

// Interpolated modified Kneser–Ney estimation of a five-gram character model, pruned by count
// and turned into a back-off model whose back-off weights are renormalised after pruning.

#include <array>
#include <cstdint>
#include <vector>

#include "tools/fivegram_trainer/training_corpus.h"

namespace tolvane::tools {

inline constexpr int kModelOrder = 5;

// Token ids oldest first; the ids past the order are 0.
using Gram = std::array<std::uint16_t, kModelOrder>;

// The n-grams of one order with their (adjusted) counts, sorted by ids.
struct GramCounts {
  std::vector<Gram> grams;
  std::vector<std::uint64_t> counts;
};

// Raw weighted counts of every order, and the adjusted counts Kneser–Ney estimates from.
class NgramCounts {
 public:
  NgramCounts(const std::vector<TrainingSentence>& sentences, std::size_t vocabularySize);

  const GramCounts& Adjusted(int order) const { return adjusted_[order - 1]; }
  const GramCounts& Raw(int order) const { return raw_[order - 1]; }
  std::size_t VocabularySize() const { return vocabularySize_; }

 private:
  std::array<GramCounts, kModelOrder> raw_;
  std::array<GramCounts, kModelOrder> adjusted_;
  std::size_t vocabularySize_;
};

struct KneserNeyOptions {
  double discountScale = 1.0;  // > 1 makes the model less confident
  // Smallest adjusted count kept at each order (index order − 1).
  std::array<std::uint64_t, kModelOrder> minimumCount = {1, 1, 2, 2, 2};
};

// One context of an order-n table: its n−1 ids, base-10 log back-off weight and entries.
struct BackoffGroup {
  Gram context{};
  double backoff = 0;
  std::vector<std::pair<std::uint16_t, double>> entries;  // next id, base-10 log-probability
};

struct BackoffModel {
  std::vector<double> unigrams;                     // base-10 log-probability by id
  std::array<std::vector<BackoffGroup>, 4> groups;  // orders 2 … 5, sorted by context
  std::array<std::array<double, 4>, kModelOrder> discounts{};
};

BackoffModel EstimateKneserNey(const NgramCounts& counts, const KneserNeyOptions& options);

}  // namespace tolvane::tools
