#pragma once

// Phrases that whole-sentence decoding favours ("补充语料.txt": "phrase [weight]" a line, "#"
// comments), and the automaton over grapheme clusters that scores them inside a sentence.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tolvane::core {

struct SentenceSupplementEntry {
  std::u16string text;
  std::int64_t weight = 0;  // 1 ... 1,000,000,000; 1000 when the line gives none
  double score = 0;         // 2 ln(weight / 1000) + 9, limited to 0 ... 16

  bool operator==(const SentenceSupplementEntry&) const = default;
};

// Reads one file's lines. A repeated phrase keeps its first position and takes the last weight;
// malformed lines (three fields, a weight that is not a positive integer) are skipped.
struct SentenceSupplementParser {
  void Consume(std::u16string_view line);

  std::vector<SentenceSupplementEntry> entries;
  std::unordered_map<std::u16string, std::size_t> positions;
};

// The supplements of a schema folder; empty when the folder or its "补充语料.txt" is missing or
// not a regular file. Read errors propagate.
std::vector<SentenceSupplementEntry> LoadSentenceSupplements(const std::filesystem::path& folder);

// An Aho-Corasick automaton whose symbols are grapheme-cluster texts. Immutable once built and
// safe to share between decode threads.
class SentenceSupplementMatcher {
 public:
  struct Node {
    std::map<std::u16string, std::int32_t, std::less<>> next;
    std::int32_t fail = 0;
    double score = 0;  // best score of a phrase ending here or along the fail chain
  };

  // Phrases with score 0 are remembered as phrases but add no state. Throws std::length_error
  // "Too many sentence supplement states" past 2,147,483,647 states.
  static SentenceSupplementMatcher Build(std::span<const SentenceSupplementEntry> entries);

  // Feeds one cluster from `state` (an unknown state restarts at the root): the next state and
  // the score of the phrases ending there. Allocates nothing.
  std::pair<std::int32_t, double> Advance(std::int32_t state, std::u16string_view token) const;

  // Whether `text` is exactly one of the supplement phrases.
  bool IsPhrase(std::u16string_view text) const { return phrases_.contains(text); }
  const std::set<std::u16string, std::less<>>& Phrases() const { return phrases_; }
  const std::vector<Node>& Nodes() const { return nodes_; }

 private:
  void LinkFailures();  // breadth first, children in key order

  std::vector<Node> nodes_;
  std::set<std::u16string, std::less<>> phrases_;
};

}  // namespace tolvane::core
