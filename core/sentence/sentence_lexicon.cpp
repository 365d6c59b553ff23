/*
 * Builds and searches the index from folded codes to candidate words. Build cleans the rows,
 * gathers each character's codes across them, and feeds PartBuilder one code at a time; AddPinyin
 * feeds a second builder with keys behind a backquote. Finish lays the result out in flat sorted
 * arrays, which are then shared with equal parts, and lookups binary-search them. Candidates point
 * into their own part's storage, so those arrays must stay put once the views are made.
 * SentenceTokens either views such storage or counts the holders of strings it owns.
 */
#include "core/sentence/sentence_lexicon.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>

#include "core/table/lexicon/shared_tables.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

constexpr char16_t kBackquote = u'`';

// The codes of one character, each the shortest met so far (first in row order on a tie).
struct CharacterCodes {
  // Counts codes of any length, while the next two fields take codes of two or more units.
  std::optional<std::u16string> shortest;
  std::optional<std::u16string> shortestLong;
  std::optional<std::u16string> shortestFirst;

  // The shortest first-place code, else the shortest long code; empty when it has neither.
  std::u16string_view Optimal() const {
    // First place beats length: a character first under abcd and second under ab has abcd as its
    // optimal code.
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
  // Dropping the leading start and adding the size turns starts 0, 1, 3 of a five-unit text into
  // ends 1, 3, 5.
  if (!ends.empty())
    ends.erase(ends.begin());
  ends.push_back(text.size());
  return ends;
}

// Non-empty texts, each at its first occurrence.
std::vector<std::u16string> DistinctTexts(const std::vector<std::u16string>& texts) {
  std::vector<std::u16string> kept;
  // These views point into the argument, not into the kept list, whose strings move when it grows.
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
    // Skipping before the lookup means a row without usable texts does not wipe out an earlier row
    // of the same code.
    if (texts.empty())
      continue;
    // The current size is the slot a new code will get; for a repeated code the stored slot stays
    // as it was.
    const auto [it, added] = positions.emplace(FoldOrdinalCode(code), taken.size());
    if (added) {
      taken.push_back({std::move(code), std::move(texts)});
    } else {
      // The position and the spelling of the first row stay; just the texts change.
      taken[it->second].texts = std::move(texts);
    }
  }
  return taken;
}

// Runs on the rows before the character filter, so first place here means first in the cleaned
// row, even if Build then rejects that text or others around it.
std::unordered_map<std::u16string, CharacterCodes> CollectCharacterCodes(
    const std::vector<SentenceLexiconRow>& rows) {
  std::unordered_map<std::u16string, CharacterCodes> codes;
  for (const SentenceLexiconRow& row : rows) {
    for (std::size_t j = 0; j < row.texts.size(); ++j) {
      if (!IsOneCluster(row.texts[j]))
        continue;
      CharacterCodes& held = codes[row.texts[j]];
      KeepShorter(held.shortest, row.code);
      // A one-unit code can be the shortest code but never the optimal one.
      if (row.code.size() < 2)
        continue;
      KeepShorter(held.shortestLong, row.code);
      if (j == 0)
        KeepShorter(held.shortestFirst, row.code);
    }
  }
  return codes;
}

// Held codes keep their own case, so they are folded before comparing. An empty code stands for
// "none" and matches nothing.
bool SameFolded(std::u16string_view foldedCode, std::u16string_view other) {
  return !other.empty() && FoldOrdinalCode(other) == foldedCode;
}

// Makes a part code by code: the candidates go into one list, the clusters of longer words into
// one token list, and the views into both are made once neither moves any more.
class PartBuilder {
 public:
  // Appends to the code in progress. The returned reference is good until the next Add, which may
  // move the list; for the same reason tokens are noted as positions and not yet as views.
  SentenceLexiconCandidate& Add(std::u16string_view text, std::uint64_t rank) {
    SentenceLexiconCandidate& candidate = part_.candidates.emplace_back();
    candidate.text = std::u16string(text);
    candidate.rank = rank;
    const std::vector<std::uint64_t> ends = ClusterEnds(text);
    // With ten ids already stored, a word of three clusters gets the range 10, 3; a one-cluster
    // word keeps the count 0 and stores no id.
    TokenRange range{part_.tokens.size(), 0};
    if (ends.size() > 1) {
      std::uint64_t start = 0;
      for (const std::uint64_t end : ends) {
        part_.tokens.push_back(ClusterId(text.substr(start, end - start)));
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
    // Build's codes are already distinct, so replacement matters for AddPinyin. The replaced
    // candidates stay in the list, but no range leads to them any more.
    codes_.insert_or_assign(std::move(folded), CodeRange{begin, codeBegin_ - begin});
    return true;
  }

  // The codes sorted into one pool, and the candidates moved into the order of their codes
  // (those of a replaced code are left behind); the views into both are made once neither
  // moves any more.
  SentenceLexicon::Part Finish() && {
    const std::vector<const CodeEntry*> sorted = SortedCodes();
    // The old list is moved aside so that the part's list can be refilled in code order while the
    // old one is read.
    std::vector<SentenceLexiconCandidate> added = std::move(part_.candidates);
    std::vector<TokenRange> ranges;
    std::size_t units = 0;
    std::size_t count = 0;
    // Counting first lets the arrays be reserved once at their final size, with one extra start
    // for the closing entry.
    for (const CodeEntry* code : sorted) {
      units += code->first.size();
      count += code->second.count;
    }
    part_.codes.reserve(units);
    part_.starts.reserve(sorted.size() + 1);
    part_.candidates.reserve(count);
    ranges.reserve(count);
    for (const CodeEntry* code : sorted) {
      const auto& [folded, range] = *code;
      part_.starts.push_back(StartHere());
      part_.codes.insert(part_.codes.end(), folded.begin(), folded.end());
      for (std::size_t i = range.begin; i < range.begin + range.count; ++i) {
        part_.candidates.push_back(std::move(added[i]));
        ranges.push_back(tokenRanges_[i]);
      }
    }
    // The closing entry gives the last code its end. Codes ab and abc with two and one candidates
    // yield starts (0, 0), (2, 2), (5, 3); with no codes this single entry remains and the size is
    // 0.
    part_.starts.push_back(StartHere());
    // Shrinking may move the strings and ids, so it has to come before the views are made.
    part_.clusters.shrink_to_fit();
    part_.tokens.shrink_to_fit();
    ViewTokens(ranges);
    // Moving a vector hands over its buffer, so the views made above still point to the right
    // elements; a copy would leave them pointing into the old part.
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
  using CodeEntry = std::pair<const std::u16string, CodeRange>;

  std::vector<const CodeEntry*> SortedCodes() const {
    std::vector<const CodeEntry*> sorted;
    sorted.reserve(codes_.size());
    for (const CodeEntry& code : codes_)
      sorted.push_back(&code);
    // Order is by UTF-16 unit, the same comparison LowerBound uses; the two must stay in step or
    // lookups miss codes.
    std::sort(sorted.begin(), sorted.end(),
              [](const CodeEntry* a, const CodeEntry* b) { return a->first < b->first; });
    return sorted;
  }

  // Offsets are 32-bit, so both pools must stay below 2^32 elements.
  SentenceLexicon::Part::Start StartHere() const {
    return {static_cast<std::uint32_t>(part_.codes.size()),
            static_cast<std::uint32_t>(part_.candidates.size())};
  }

  // Each candidate's tokens: its own text for one cluster, else its range of cluster ids.
  void ViewTokens(const std::vector<TokenRange>& ranges) {
    for (std::size_t i = 0; i < part_.candidates.size(); ++i) {
      SentenceLexiconCandidate& candidate = part_.candidates[i];
      const TokenRange range = ranges[i];
      // A one-cluster view holds the address of the candidate's own text, which is why the list
      // must have its final order by now.
      candidate.tokens =
          range.count == 0
              ? SentenceTokens::View(std::span<const std::u16string>(&candidate.text, 1))
              : SentenceTokens::View(
                    part_.clusters.data(),
                    std::span<const std::uint32_t>(part_.tokens).subspan(range.begin, range.count));
    }
  }

  std::uint32_t ClusterId(std::u16string_view cluster) {
    // The id is the cluster's index in the part's list: a new cluster takes the next index, a
    // known one keeps its old id.
    const auto [it, added] =
        clusterIds_.try_emplace(std::u16string(cluster), part_.clusters.size());
    if (added)
      part_.clusters.emplace_back(cluster);
    return it->second;
  }

  SentenceLexicon::Part part_;
  std::vector<TokenRange> tokenRanges_;
  std::unordered_map<std::u16string, CodeRange> codes_;
  std::unordered_map<std::u16string, std::uint32_t> clusterIds_;
  std::size_t codeBegin_ = 0;
};

// The pooled part equal to `part`, so that lexicons of equal rows hold one copy.
std::shared_ptr<const SentenceLexicon::Part> SharePart(SentenceLexicon::Part part) {
  return ShareEqualTable(std::make_shared<const SentenceLexicon::Part>(std::move(part)));
}

std::optional<SentenceLexiconCandidates> FindIn(
    const std::shared_ptr<const SentenceLexicon::Part>& part, std::u16string_view foldedCode) {
  // A part is null until it has been built, as the pinyin part is before AddPinyin.
  return part ? part->Find(foldedCode) : std::nullopt;
}

const SentenceLexicon::Entries& EntriesOf(
    const std::shared_ptr<const SentenceLexicon::Part>& part) {
  static const SentenceLexicon::Entries kNone;
  return part ? *part : kNone;
}

// Sorted, each once, and holding no more than that: a length was added for every row.
void SortDistinct(std::vector<std::uint64_t>& lengths) {
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  lengths.shrink_to_fit();
}

}  // namespace

// The count starts at one for the object that creates it; each copy adds one and the last to go
// deletes the strings.
struct SentenceTokens::Owned {
  std::atomic<std::uint32_t> holders{1};
  std::vector<std::u16string> strings;
};

// The top bit of the size marks ownership, so the number of tokens must stay below 2^31. An empty
// list is owned too.
SentenceTokens::SentenceTokens(std::vector<std::u16string> tokens)
    : size_(static_cast<std::uint32_t>(tokens.size()) | kOwnedFlag) {
  owned_ = new Owned{.strings = std::move(tokens)};
  // Keeping the data pointer here lets reads treat owned and viewed strings alike.
  strings_ = owned_->strings.data();
}

// The flag tells which union member is live, so it is checked before either is read. No move
// constructor exists, so moving tokens also copies and counts.
SentenceTokens::SentenceTokens(const SentenceTokens& other)
    : strings_(other.strings_), size_(other.size_) {
  if (other.IsOwned())
    owned_ = other.owned_;
  else
    ids_ = other.ids_;
  Hold();
}

SentenceTokens& SentenceTokens::operator=(const SentenceTokens& other) {
  if (this == &other)
    return *this;
  other.Hold();
  // Let reads this object's old flag and holder, so it must run before they are overwritten.
  Let();
  strings_ = other.strings_;
  size_ = other.size_;
  if (other.IsOwned())
    owned_ = other.owned_;
  else
    ids_ = other.ids_;
  return *this;
}

SentenceTokens::~SentenceTokens() {
  Let();
}

void SentenceTokens::Hold() const {
  // Relaxed order is enough, as the caller already has a holder that keeps the count above zero.
  if (IsOwned())
    owned_->holders.fetch_add(1, std::memory_order_relaxed);
}

void SentenceTokens::Let() const {
  // The thread that drops the last holder must see the other threads' use as finished before it
  // deletes, hence acquire and release.
  if (IsOwned() && owned_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
    delete owned_;
}

SentenceLexicon SentenceLexicon::Build(std::span<const SentenceLexiconRow> rows,
                                       const std::unordered_set<std::u16string>& frequent,
                                       const std::unordered_set<std::u16string>& whitelist,
                                       const CharacterSet* filter) {
  // Two passes are needed: whether a code is a character's optimal one is known only after the
  // whole table has been read.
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
      // Rises before the drop below. If A is rejected by the filter, B is dropped as restricted
      // and C is kept, C has rank 2.
      ++rank;
      const bool single = IsOneCluster(text);
      const bool restricted = single && frequent.contains(text) && !whitelist.contains(text);
      const CharacterCodes* codes = nullptr;
      // The lookup cannot fail, since the map was filled from these same rows with the same
      // one-cluster test.
      if (single)
        codes = &characterCodes.at(text);
      const bool optimal = single && SameFolded(folded, codes->Optimal());
      if (row.code.size() != 1 && restricted && !optimal)
        continue;
      SentenceLexiconCandidate& candidate = table.Add(text, rank);
      // The comparison is with one held code, so of two equally short codes just the earlier gets
      // the flag.
      candidate.shortestCode = single && SameFolded(folded, *codes->shortest);
      candidate.optimalCode = optimal;
      candidate.frequentSingle = restricted;
    }
    // A code whose texts were all dropped has no entry, so it adds no length either.
    if (table.EndCode(std::move(folded)))
      lexicon.codeLengths.push_back(row.code.size());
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
      // Counted after the duplicate and filter tests, so pinyin ranks run 1, 2, 3 without gaps.
      pinyin.Add(text, ++count);
    }
    // A row left with no candidates does not replace an earlier row of the same key.
    pinyin.EndCode(FoldOrdinalCode(key));
  }
  // Assigns the part whole, so another call replaces the earlier pinyin codes and does not extend
  // them.
  prefixes.pinyin_ = SharePart(std::move(pinyin).Finish());
  SortDistinct(lengths);
  pinyinCodeLengths = std::move(lengths);
}

std::optional<SentenceLexiconCandidates> SentenceLexicon::Find(
    std::u16string_view foldedCode) const {
  // Pinyin is asked first so that it hides a table code of the same key; a miss still falls
  // through to the table.
  if (foldedCode.starts_with(kBackquote)) {
    if (auto found = FindIn(prefixes.pinyin_, foldedCode))
      return found;
  }
  return FindIn(prefixes.table_, foldedCode);
}

const SentenceLexicon::Entries& SentenceLexicon::TableEntries() const {
  return EntriesOf(prefixes.table_);
}

const SentenceLexicon::Entries& SentenceLexicon::PinyinEntries() const {
  return EntriesOf(prefixes.pinyin_);
}

SentenceLexiconEntry SentenceLexicon::Part::At(std::size_t index) const {
  const std::uint32_t begin = starts[index].candidate;
  return {
      CodeAt(index),
      SentenceLexiconCandidates(candidates).subspan(begin, starts[index + 1].candidate - begin)};
}

std::u16string_view SentenceLexicon::Part::CodeAt(std::size_t index) const {
  const std::uint32_t begin = starts[index].code;
  return {codes.data() + begin, starts[index + 1].code - begin};
}

// Codes before low are less than the key, and those from low + count on are not. For ab among a,
// ab, b the middle entry is not less, a is, and the result is 1.
std::size_t SentenceLexicon::Part::LowerBound(std::u16string_view folded) const {
  std::size_t low = 0;
  std::size_t count = size();
  while (count > 0) {
    const std::size_t half = count / 2;
    if (CodeAt(low + half) < folded) {
      low += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return low;
}

std::optional<SentenceLexiconCandidates> SentenceLexicon::Part::Find(
    std::u16string_view folded) const {
  const std::size_t at = LowerBound(folded);
  // The end test must come first, as CodeAt reads the start after its index.
  if (at == size() || CodeAt(at) != folded)
    return std::nullopt;
  // The span points into the part, so it is valid while something still holds that part.
  return At(at).candidates;
}

// The codes that start with `folded` follow it in the sorted list.
bool SentenceLexicon::Part::Extends(std::u16string_view folded) const {
  // Codes are distinct, so stepping over one exact match is enough. Among ab, abc, b the key ab
  // steps to abc and is extended; abc steps to b and is not.
  std::size_t at = LowerBound(folded);
  if (at < size() && CodeAt(at) == folded)
    ++at;
  return at < size() && CodeAt(at).starts_with(folded);
}

bool SentenceLexicon::Part::operator==(const Part& other) const {
  // Clusters and token ids need no comparison of their own, since comparing candidates already
  // compares their tokens as strings.
  return codes == other.codes && starts == other.starts && candidates == other.candidates;
}

bool SentenceLexicon::Prefixes::contains(std::u16string_view folded) const {
  // Pinyin keys begin with a backquote, so for other prefixes that search is skipped.
  return (table_ && table_->Extends(folded)) ||
         (pinyin_ && folded.starts_with(kBackquote) && pinyin_->Extends(folded));
}

}  // namespace tolvane::core
