#pragma once

// The index the whole-sentence search cuts a raw code with: from a folded code to the words it
// can stand for inside a sentence, each with its rank, lexical cost, model tokens and flags on how
// the code relates to the character. Built once per schema and settings, then immutable and read
// by any number of decode threads without locks.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
// candidates of a lexicon view strings the lexicon keeps (a one-cluster word's token is its own
// text, a longer word's tokens are ids into the lexicon's distinct clusters), so they cost no
// allocation each; tokens made elsewhere own their strings, shared by every copy. Three words
// in all, for the lexicons hold hundreds of thousands.
class SentenceTokens {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::u16string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::u16string*;
    using reference = const std::u16string&;

    Iterator() = default;
    Iterator(const std::u16string* strings, const std::uint32_t* ids, std::size_t index)
        : strings_(strings), ids_(ids), index_(index) {}
    reference operator*() const { return strings_[ids_ != nullptr ? ids_[index_] : index_]; }
    pointer operator->() const { return &**this; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const std::u16string* strings_ = nullptr;
    const std::uint32_t* ids_ = nullptr;  // null: the strings in order
    std::size_t index_ = 0;
  };

  SentenceTokens() = default;
  SentenceTokens(std::initializer_list<std::u16string> tokens)
      : SentenceTokens(std::vector<std::u16string>(tokens)) {}
  SentenceTokens(std::vector<std::u16string> tokens);  // NOLINT(google-explicit-constructor)
  SentenceTokens(const SentenceTokens& other);
  SentenceTokens& operator=(const SentenceTokens& other);
  ~SentenceTokens();

  // Strings that outlive every copy of the result.
  static SentenceTokens View(std::span<const std::u16string> tokens) {
    return SentenceTokens(tokens.data(), nullptr, tokens.size());
  }
  // The strings of `ids` among `strings`; both outlive every copy of the result.
  static SentenceTokens View(const std::u16string* strings, std::span<const std::uint32_t> ids) {
    return SentenceTokens(strings, ids.data(), ids.size());
  }

  Iterator begin() const { return Iterator(strings_, Ids(), 0); }
  Iterator end() const { return Iterator(strings_, Ids(), size()); }
  std::size_t size() const { return size_ & kSizeMask; }
  bool empty() const { return size() == 0; }
  const std::u16string& operator[](std::size_t index) const {
    const std::uint32_t* ids = Ids();
    return strings_[ids != nullptr ? ids[index] : index];
  }
  bool operator==(const SentenceTokens& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }

 private:
  struct Owned;
  static constexpr std::uint32_t kOwnedFlag = 0x80000000u;
  static constexpr std::uint32_t kSizeMask = ~kOwnedFlag;

  SentenceTokens(const std::u16string* strings, const std::uint32_t* ids, std::size_t size)
      : strings_(strings), ids_(ids), size_(static_cast<std::uint32_t>(size)) {}
  bool IsOwned() const { return (size_ & kOwnedFlag) != 0; }
  const std::uint32_t* Ids() const { return IsOwned() ? nullptr : ids_; }
  void Hold() const;
  void Let() const;

  const std::u16string* strings_ = nullptr;
  union {
    const std::uint32_t* ids_ = nullptr;  // viewed: null for the strings in order
    Owned* owned_;                        // owned: the strings' holder
  };
  std::uint32_t size_ = 0;  // the count, and kOwnedFlag for owned strings
};

// 64 bytes: the flags lie in the tail of the tokens, and the lexical cost is worked out from the
// rank, for the lexicons hold hundreds of thousands.
struct SentenceLexiconCandidate {
  std::u16string text;
  std::uint64_t rank = 1;  // place under its code, 1 for the first
  // Grapheme clusters, as the language model scores them.
  [[no_unique_address]] SentenceTokens tokens;
  bool shortestCode = false;    // one cluster, and this code is its shortest code
  bool optimalCode = false;     // one cluster, and this code is its optimal code
  bool frequentSingle = false;  // one cluster, frequent and not whitelisted

  double LexicalCost() const { return std::log(static_cast<double>(rank)); }
  bool operator==(const SentenceLexiconCandidate&) const = default;
};
static_assert(sizeof(SentenceLexiconCandidate) <= 64);

// The candidates of one code, in the lexicon's flat list.
using SentenceLexiconCandidates = std::span<const SentenceLexiconCandidate>;

// A folded code and its candidates.
struct SentenceLexiconEntry {
  std::u16string_view code;
  SentenceLexiconCandidates candidates;
};

class SentenceLexicon {
 public:
  // Codes with their candidates. The table codes and the pinyin codes are a part each; parts are
  // immutable, and lexicons built from equal rows share equal parts, so schemas of one table and
  // one pinyin table hold them once. A part is flat: its codes lie in one pool, sorted, and
  // answer the prefix queries too; the candidates lie in one list in the order of their codes,
  // so a code is found by where it and its candidates start, eight bytes a code; the candidates
  // view the part's tokens, so a part is moved, never copied.
  struct Part {
    // Where a code starts in `codes` and its candidates in `candidates`; the next start ends it.
    struct Start {
      std::uint32_t code = 0;
      std::uint32_t candidate = 0;
      bool operator==(const Start&) const = default;
    };

    // The entries in order of their codes.
    class Iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = SentenceLexiconEntry;
      using difference_type = std::ptrdiff_t;

      Iterator() = default;
      Iterator(const Part* part, std::size_t index) : part_(part), index_(index) {}
      SentenceLexiconEntry operator*() const { return part_->At(index_); }
      Iterator& operator++() {
        ++index_;
        return *this;
      }
      Iterator operator++(int) {
        Iterator before = *this;
        ++index_;
        return before;
      }
      bool operator==(const Iterator& other) const { return index_ == other.index_; }

     private:
      const Part* part_ = nullptr;
      std::size_t index_ = 0;
    };

    Part() = default;
    Part(Part&&) = default;
    Part& operator=(Part&&) = default;
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    std::vector<char16_t> codes;  // the folded codes one after another, ascending
    std::vector<Start> starts;    // code after code, and one more for the ends
    std::vector<SentenceLexiconCandidate> candidates;  // code after code
    std::vector<std::u16string> clusters;  // the distinct clusters of the words of more than one
    std::vector<std::uint32_t> tokens;     // their clusters' ids, word after word

    std::size_t size() const { return starts.empty() ? 0 : starts.size() - 1; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }
    SentenceLexiconEntry At(std::size_t index) const;
    // The candidates of `folded`; nullopt when it is no code.
    std::optional<SentenceLexiconCandidates> Find(std::u16string_view folded) const;
    // Whether `folded` is a proper prefix of a code.
    bool Extends(std::u16string_view folded) const;
    // Equal codes and candidates.
    bool operator==(const Part& other) const;

   private:
    std::u16string_view CodeAt(std::size_t index) const;
    // The index of the first code not less than `folded`.
    std::size_t LowerBound(std::u16string_view folded) const;
  };

  // Entries ascending by code, codes distinct.
  using Entries = Part;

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

  // The candidates of a folded code; nullopt when it is no code.
  std::optional<SentenceLexiconCandidates> Find(std::u16string_view foldedCode) const;

  // The table codes' part (folded code -> candidates in row order), and the pinyin codes' part;
  // the latter is empty before AddPinyin.
  const Entries& TableEntries() const;
  const Entries& PinyinEntries() const;

  Prefixes prefixes;
  std::vector<std::uint64_t> codeLengths;        // distinct table code lengths, ascending
  std::vector<std::uint64_t> pinyinCodeLengths;  // distinct pinyin code lengths with backquote
};

}  // namespace tolvane::core
