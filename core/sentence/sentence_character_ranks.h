#pragma once

// Frequency ranks of characters (1 for the most frequent), from a text of one character a line.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tolvane::core {

class SentenceCharacterRanks {
 public:
  // The rank of every text without one, whatever the size of the list.
  static constexpr std::int32_t kUnranked = 20001;

  // Lines end at LF, CR or CR LF; lines are trimmed, and empty lines and lines starting with "#"
  // skipped. A repeated text keeps its first rank. Throws std::length_error
  // "Too many sentence character ranks" past 2,147,483,646 distinct texts.
  static SentenceCharacterRanks FromText(std::u16string_view text);

  // The process-wide ranks over the rank text compiled into the program.
  static const SentenceCharacterRanks& Default();

  std::int32_t GetRank(std::u16string_view text) const;
  // Every text of rank 1 … n; empty when n is below 1.
  std::unordered_set<std::u16string> TakeTop(int n) const;
  std::size_t Size() const { return ranks_.size(); }

 private:
  std::vector<std::pair<std::u16string, std::int32_t>> ranks_;  // sorted by text
  // The ranks of the one-unit texts, which most are, by unit; 0 when the unit has none.
  std::vector<std::int32_t> unitRanks_;
};

}  // namespace tolvane::core
