#pragma once

// The index the whole-sentence search cuts a raw code with: from a folded code to the words it
// can stand for inside a sentence, each with its rank, lexical cost, model tokens and flags on how
// the code relates to the character. Built once per schema and settings, then immutable and read
// by any number of decode threads without locks.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/table/lexicon/character_set.h"

namespace tolvane::core {

// One table row: a code and its commit texts in rank order.
struct SentenceLexiconRow {
  std::u16string code;
  std::vector<std::u16string> texts;
};

// A word's grapheme clusters, as the language model scores them: a range of strings. The
// candidates of a lexicon view tokens the lexicon keeps (a one-cluster word's token is its own
// text), so they cost no allocation each; tokens made elsewhere own their strings.
class SentenceTokens {
 public:
  SentenceTokens() = default;
  SentenceTokens(std::initializer_list<std::u16string> tokens)
      : SentenceTokens(std::vector<std::u16string>(tokens)) {}
  SentenceTokens(std::vector<std::u16string> tokens)  // NOLINT(google-explicit-constructor)
      : owned_(std::make_shared<const std::vector<std::u16string>>(std::move(tokens))),
        view_(*owned_) {}
  // Strings that outlive every copy of the result.
  static SentenceTokens View(std::span<const std::u16string> tokens) {
    SentenceTokens view;
    view.view_ = tokens;
    return view;
  }

  const std::u16string* begin() const { return view_.data(); }
  const std::u16string* end() const { return view_.data() + view_.size(); }
  std::size_t size() const { return view_.size(); }
  bool empty() const { return view_.empty(); }
  const std::u16string& operator[](std::size_t index) const { return view_[index]; }
  bool operator==(const SentenceTokens& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }

 private:
  std::shared_ptr<const std::vector<std::u16string>> owned_;
  std::span<const std::u16string> view_;
};

struct SentenceLexiconCandidate {
  std::u16string text;
  std::uint64_t rank = 1;       // place under its code, 1 for the first
  double lexicalCost = 0;       // ln(rank)
  SentenceTokens tokens;        // grapheme clusters, as the language model scores them
  bool shortestCode = false;    // one cluster, and this code is its shortest code
  bool optimalCode = false;     // one cluster, and this code is its optimal code
  bool frequentSingle = false;  // one cluster, frequent and not whitelisted

  bool operator==(const SentenceLexiconCandidate&) const = default;
};

// The candidates of one code, in the lexicon's flat list.
using SentenceLexiconCandidates = std::span<const SentenceLexiconCandidate>;

// Hashes views and strings alike, so lookups by view never copy.
struct SentenceTextHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view text) const {
    return std::hash<std::u16string_view>{}(text);
  }
};

class SentenceLexicon {
 public:
  using CandidateMap = std::unordered_map<std::u16string, SentenceLexiconCandidates,
                                          SentenceTextHash, std::equal_to<>>;
  using CodeSet = std::unordered_set<std::u16string, SentenceTextHash, std::equal_to<>>;

  // Codes with their candidates and the folded proper prefixes of those codes. The table codes
  // and the pinyin codes are a part each; parts are immutable, and lexicons built from equal rows
  // share equal parts, so schemas of one table and one pinyin table hold them once. The
  // candidates of all codes lie in one list and view the part's tokens, so a part is moved,
  // never copied.
  struct Part {
    Part() = default;
    Part(Part&&) = default;
    Part& operator=(Part&&) = default;
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    CandidateMap entries;
    CodeSet prefixes;
    std::vector<SentenceLexiconCandidate> candidates;  // code after code
    std::vector<std::u16string> tokens;                // the clusters of the words of more than one

    std::size_t size() const { return entries.size(); }
    // Equal codes, prefixes and candidates.
    bool operator==(const Part& other) const;
  };

  // Folded proper prefixes of every code, table and pinyin alike; it holds the lexicon's parts.
  class Prefixes {
   public:
    bool contains(std::u16string_view folded) const;

   private:
    friend class SentenceLexicon;
    std::shared_ptr<const Part> table_;
    std::shared_ptr<const Part> pinyin_;
  };

  // Codes are normalised and compared folded; a later row of an equal code replaces the texts of
  // the earlier one in its place. Texts rejected by `filter` use no rank; a `frequent` character
  // that is not in `whitelist` is dropped under every code of two or more units but its optimal
  // code (its rank stays used). Throws std::runtime_error "Invalid surrogate" from the filter.
  static SentenceLexicon Build(std::span<const SentenceLexiconRow> rows,
                               const std::unordered_set<std::u16string>& frequent,
                               const std::unordered_set<std::u16string>& whitelist,
                               const CharacterSet* filter);

  // Adds the pinyin codes of reverse-lookup rows behind a backquote; a pinyin code hides a table
  // code of the same key. Codes that hold a backquote are ignored; pinyin candidates carry no
  // code flags.
  void AddPinyin(std::span<const SentenceLexiconRow> rows, const CharacterSet* filter);

  // The candidates of a folded code; null when it is no code.
  const SentenceLexiconCandidates* Find(std::u16string_view foldedCode) const;

  // The table codes' part (folded code -> candidates in row order), and the pinyin codes' part;
  // the latter is empty before AddPinyin.
  const CandidateMap& TableEntries() const;
  const CandidateMap& PinyinEntries() const;

  Prefixes prefixes;
  std::vector<std::uint64_t> codeLengths;        // distinct table code lengths, ascending
  std::vector<std::uint64_t> pinyinCodeLengths;  // distinct pinyin code lengths with backquote
};

}  // namespace tolvane::core
