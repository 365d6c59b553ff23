#include "core/sentence/sentence_lexicon.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "core/table/lexicon/shared_tables.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

constexpr char16_t kBackquote = u'`';

// The codes of one character, each the shortest met so far (first in row order on a tie).
struct CharacterCodes {
  std::optional<std::u16string> shortest;
  std::optional<std::u16string> shortestLong;
  std::optional<std::u16string> shortestFirst;

  // The shortest first-place code, else the shortest long code; empty when it has neither.
  std::u16string_view Optimal() const {
    if (shortestFirst)
      return *shortestFirst;
    if (shortestLong)
      return *shortestLong;
    return {};
  }
};

void KeepShorter(std::optional<std::u16string>& held, const std::u16string& code) {
  if (!held || code.size() < held->size())
    held = code;
}

bool IsOneCluster(std::u16string_view text) {
  return TextElementCount(text) == 1;
}

// The start of every cluster after the first, and the end.
std::vector<std::uint64_t> ClusterEnds(std::u16string_view text) {
  std::vector<std::uint64_t> ends = TextElementStarts(text);
  if (!ends.empty())
    ends.erase(ends.begin());
  ends.push_back(text.size());
  return ends;
}

// Non-empty texts, each at its first occurrence.
std::vector<std::u16string> DistinctTexts(const std::vector<std::u16string>& texts) {
  std::vector<std::u16string> kept;
  std::set<std::u16string_view> seen;
  for (const std::u16string& text : texts) {
    if (!text.empty() && seen.insert(text).second)
      kept.push_back(text);
  }
  return kept;
}

// Normalised rows; a later row of an equal folded code replaces the texts in place.
std::vector<SentenceLexiconRow> TakeRows(std::span<const SentenceLexiconRow> rows) {
  std::vector<SentenceLexiconRow> taken;
  std::unordered_map<std::u16string, std::size_t> positions;
  for (const SentenceLexiconRow& row : rows) {
    std::u16string code = NormalizeCode(row.code);
    if (code.empty())
      continue;
    std::vector<std::u16string> texts = DistinctTexts(row.texts);
    if (texts.empty())
      continue;
    const auto [it, added] = positions.emplace(FoldOrdinalCode(code), taken.size());
    if (added) {
      taken.push_back({std::move(code), std::move(texts)});
    } else {
      taken[it->second].texts = std::move(texts);
    }
  }
  return taken;
}

std::unordered_map<std::u16string, CharacterCodes> CollectCharacterCodes(
    const std::vector<SentenceLexiconRow>& rows) {
  std::unordered_map<std::u16string, CharacterCodes> codes;
  for (const SentenceLexiconRow& row : rows) {
    for (std::size_t j = 0; j < row.texts.size(); ++j) {
      if (!IsOneCluster(row.texts[j]))
        continue;
      CharacterCodes& held = codes[row.texts[j]];
      KeepShorter(held.shortest, row.code);
      if (row.code.size() < 2)
        continue;
      KeepShorter(held.shortestLong, row.code);
      if (j == 0)
        KeepShorter(held.shortestFirst, row.code);
    }
  }
  return codes;
}

bool SameFolded(std::u16string_view foldedCode, std::u16string_view other) {
  return !other.empty() && FoldOrdinalCode(other) == foldedCode;
}

// Makes a part code by code: the candidates go into one list, the clusters of longer words into
// one token list, and the views into both are made once neither moves any more.
class PartBuilder {
 public:
  SentenceLexiconCandidate& Add(std::u16string_view text, std::uint64_t rank) {
    SentenceLexiconCandidate& candidate = part_.candidates.emplace_back();
    candidate.text = std::u16string(text);
    candidate.rank = rank;
    candidate.lexicalCost = std::log(static_cast<double>(rank));
    const std::vector<std::uint64_t> ends = ClusterEnds(text);
    TokenRange range{part_.tokens.size(), 0};
    if (ends.size() > 1) {
      std::uint64_t start = 0;
      for (const std::uint64_t end : ends) {
        part_.tokens.emplace_back(text.substr(start, end - start));
        start = end;
      }
      range.count = ends.size();
    }
    tokenRanges_.push_back(range);
    return candidate;
  }

  // Ends a code's candidates: a code with none is left out, an earlier one of the same key is
  // replaced. False for a code with none.
  bool EndCode(std::u16string folded) {
    const std::size_t begin = codeBegin_;
    codeBegin_ = part_.candidates.size();
    if (begin == codeBegin_)
      return false;
    codes_.insert_or_assign(std::move(folded), CodeRange{begin, codeBegin_ - begin});
    return true;
  }

  SentenceLexicon::CodeSet& prefixes() { return part_.prefixes; }

  SentenceLexicon::Part Finish() && {
    part_.candidates.shrink_to_fit();
    part_.tokens.shrink_to_fit();
    for (std::size_t i = 0; i < part_.candidates.size(); ++i) {
      SentenceLexiconCandidate& candidate = part_.candidates[i];
      const TokenRange range = tokenRanges_[i];
      candidate.tokens = SentenceTokens::View(
          range.count == 0
              ? std::span<const std::u16string>(&candidate.text, 1)
              : std::span<const std::u16string>(part_.tokens).subspan(range.begin, range.count));
    }
    part_.entries.reserve(codes_.size());
    for (auto& [folded, range] : codes_) {
      part_.entries.emplace(
          folded, SentenceLexiconCandidates(part_.candidates).subspan(range.begin, range.count));
    }
    return std::move(part_);
  }

 private:
  struct TokenRange {
    std::size_t begin;
    std::size_t count;  // 0 for a one-cluster word, whose token is its text
  };
  struct CodeRange {
    std::size_t begin;
    std::size_t count;
  };

  SentenceLexicon::Part part_;
  std::vector<TokenRange> tokenRanges_;
  std::unordered_map<std::u16string, CodeRange> codes_;
  std::size_t codeBegin_ = 0;
};

void AddPrefixes(SentenceLexicon::CodeSet& prefixes, std::u16string_view code) {
  for (std::size_t length = 1; length < code.size(); ++length) {
    prefixes.insert(FoldOrdinalCode(code.substr(0, length)));
  }
}

// The pooled part equal to `part`, so that lexicons of equal rows hold one copy.
std::shared_ptr<const SentenceLexicon::Part> SharePart(SentenceLexicon::Part part) {
  return ShareEqualTable(std::make_shared<const SentenceLexicon::Part>(std::move(part)));
}

const SentenceLexiconCandidates* FindIn(const std::shared_ptr<const SentenceLexicon::Part>& part,
                                        std::u16string_view foldedCode) {
  if (!part)
    return nullptr;
  const auto it = part->entries.find(foldedCode);
  return it == part->entries.end() ? nullptr : &it->second;
}

const SentenceLexicon::CandidateMap& EntriesOf(
    const std::shared_ptr<const SentenceLexicon::Part>& part) {
  static const SentenceLexicon::CandidateMap kNone;
  return part ? part->entries : kNone;
}

void SortDistinct(std::vector<std::uint64_t>& lengths) {
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
}

}  // namespace

SentenceLexicon SentenceLexicon::Build(std::span<const SentenceLexiconRow> rows,
                                       const std::unordered_set<std::u16string>& frequent,
                                       const std::unordered_set<std::u16string>& whitelist,
                                       const CharacterSet* filter) {
  const std::vector<SentenceLexiconRow> taken = TakeRows(rows);
  const std::unordered_map<std::u16string, CharacterCodes> characterCodes =
      CollectCharacterCodes(taken);
  SentenceLexicon lexicon;
  PartBuilder table;
  for (const SentenceLexiconRow& row : taken) {
    std::u16string folded = FoldOrdinalCode(row.code);
    std::uint64_t rank = 0;
    for (const std::u16string& text : row.texts) {
      if (filter != nullptr && !filter->Allows(text, false))
        continue;
      ++rank;
      const bool single = IsOneCluster(text);
      const bool restricted = single && frequent.contains(text) && !whitelist.contains(text);
      const CharacterCodes* codes = nullptr;
      if (single)
        codes = &characterCodes.at(text);
      const bool optimal = single && SameFolded(folded, codes->Optimal());
      if (row.code.size() != 1 && restricted && !optimal)
        continue;
      SentenceLexiconCandidate& candidate = table.Add(text, rank);
      candidate.shortestCode = single && SameFolded(folded, *codes->shortest);
      candidate.optimalCode = optimal;
      candidate.frequentSingle = restricted;
    }
    if (!table.EndCode(std::move(folded)))
      continue;
    lexicon.codeLengths.push_back(row.code.size());
    AddPrefixes(table.prefixes(), row.code);
  }
  lexicon.prefixes.table_ = SharePart(std::move(table).Finish());
  SortDistinct(lexicon.codeLengths);
  return lexicon;
}

void SentenceLexicon::AddPinyin(std::span<const SentenceLexiconRow> rows,
                                const CharacterSet* filter) {
  std::vector<std::uint64_t> lengths;
  PartBuilder pinyin;
  for (const SentenceLexiconRow& row : rows) {
    const std::u16string code = NormalizeCode(row.code);
    if (code.empty() || code.find(kBackquote) != std::u16string::npos)
      continue;
    const std::u16string key = kBackquote + code;
    lengths.push_back(key.size());
    std::set<std::u16string_view> seen;
    std::uint64_t count = 0;
    for (const std::u16string& text : row.texts) {
      if (text.empty() || !seen.insert(text).second)
        continue;
      if (filter != nullptr && !filter->Allows(text, false))
        continue;
      pinyin.Add(text, ++count);
    }
    if (pinyin.EndCode(FoldOrdinalCode(key)))
      AddPrefixes(pinyin.prefixes(), key);
  }
  prefixes.pinyin_ = SharePart(std::move(pinyin).Finish());
  SortDistinct(lengths);
  pinyinCodeLengths = std::move(lengths);
}

const SentenceLexiconCandidates* SentenceLexicon::Find(std::u16string_view foldedCode) const {
  if (foldedCode.starts_with(kBackquote)) {
    if (const auto* found = FindIn(prefixes.pinyin_, foldedCode))
      return found;
  }
  return FindIn(prefixes.table_, foldedCode);
}

const SentenceLexicon::CandidateMap& SentenceLexicon::TableEntries() const {
  return EntriesOf(prefixes.table_);
}

const SentenceLexicon::CandidateMap& SentenceLexicon::PinyinEntries() const {
  return EntriesOf(prefixes.pinyin_);
}

bool SentenceLexicon::Part::operator==(const Part& other) const {
  if (entries.size() != other.entries.size() || prefixes != other.prefixes)
    return false;
  return std::all_of(entries.begin(), entries.end(), [&other](const auto& entry) {
    const auto found = other.entries.find(entry.first);
    return found != other.entries.end() && std::equal(entry.second.begin(), entry.second.end(),
                                                      found->second.begin(), found->second.end());
  });
}

bool SentenceLexicon::Prefixes::contains(std::u16string_view folded) const {
  return (table_ && table_->prefixes.contains(folded)) ||
         (pinyin_ && folded.starts_with(kBackquote) && pinyin_->prefixes.contains(folded));
}

}  // namespace tolvane::core
