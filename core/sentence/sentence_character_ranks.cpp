/*
 * Ranks texts by the order of their lines, from 1 up, and looks them up again. FromText builds two
 * views of the same ranks: a list sorted by text for binary search, and a direct table for texts
 * of one UTF-16 unit, which GetRank tries first.
 */
#include "core/sentence/sentence_character_ranks.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "core/sentence/embedded_sentence_data.h"
#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {

namespace {

constexpr std::size_t kMostRanks = 2147483646;

// Calls `line` for each line; a line ends at LF, CR or CR LF.
template <typename Visit>
void ForEachLine(std::u16string_view text, Visit&& line) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) {
      line(text.substr(start));
      return;
    }
    line(text.substr(start, end - start));
    // CR LF is skipped as one end, so it does not yield an extra empty line.
    start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
  }
}

}  // namespace

SentenceCharacterRanks SentenceCharacterRanks::FromText(std::u16string_view text) {
  SentenceCharacterRanks result;
  std::unordered_map<std::u16string, std::int32_t> seen;
  ForEachLine(text, [&](std::u16string_view raw) {
    std::u16string_view line = TrimText(raw);
    if (line.empty() || line.front() == u'#') {
      return;
    }
    std::u16string key(line);
    // A repeat keeps its first rank and uses up no number: A, B, A, C rank 1, 2 and 3.
    if (seen.contains(key)) {
      return;
    }
    // The last size let through gives rank 2147483647, the largest std::int32_t.
    if (seen.size() > kMostRanks) {
      throw std::length_error("Too many sentence character ranks");
    }
    auto rank = static_cast<std::int32_t>(seen.size() + 1);
    seen.emplace(key, rank);
    result.ranks_.emplace_back(std::move(key), rank);
  });
  std::sort(result.ranks_.begin(), result.ranks_.end());
  // One entry for every char16_t value, so GetRank can index it unchecked; 0 marks a unit without
  // a rank.
  result.unitRanks_.assign(std::size_t{1} << 16, 0);
  for (const auto& [key, rank] : result.ranks_) {
    if (key.size() == 1) {
      result.unitRanks_[key[0]] = rank;
    }
  }
  return result;
}

const SentenceCharacterRanks& SentenceCharacterRanks::Default() {
  // Built on the first call and shared by later ones.
  static const SentenceCharacterRanks ranks =
      FromText(DecodeLexiconBytes(EmbeddedCharacterRankText(), TextBomPolicy::Utf32Aware));
  return ranks;
}

std::int32_t SentenceCharacterRanks::GetRank(std::u16string_view text) const {
  if (text.size() == 1 && !unitRanks_.empty()) {
    const std::int32_t rank = unitRanks_[text[0]];
    return rank == 0 ? kUnranked : rank;
  }
  auto found = std::lower_bound(
      ranks_.begin(), ranks_.end(), text,
      [](const auto& entry, std::u16string_view wanted) { return entry.first < wanted; });
  if (found == ranks_.end() || found->first != text) {
    return kUnranked;
  }
  return found->second;
}

std::unordered_set<std::u16string> SentenceCharacterRanks::TakeTop(int n) const {
  std::unordered_set<std::u16string> top;
  // The list is in text order, not rank order, so all of it is scanned. An n below 1 gives an
  // empty set.
  for (const auto& [text, rank] : ranks_) {
    if (rank <= n) {
      top.insert(text);
    }
  }
  return top;
}

}  // namespace tolvane::core
