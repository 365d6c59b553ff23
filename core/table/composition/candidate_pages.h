#pragma once

// Candidate paging: the page keys of each page-key setting, the page a composition remembers
// while the user types, pages and edits, and reading one page from a lexicon. Page sizes are
// clamped to 1..kMaxCandidatePageSize; paging stops at either end and never wraps.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::core {

class CompactLexicon;

inline constexpr std::int32_t kMaxCandidatePageSize = 10;

// Candidate-list sources a tracker tells apart.
inline constexpr std::int32_t kPageSourceNone = 1;    // the composition's code is empty
inline constexpr std::int32_t kPageSourceTable = 2;   // table-code candidates
inline constexpr std::int32_t kPageSourcePinyin = 4;  // pinyin reverse-lookup candidates

struct CandidatePage {
  bool found = false;                      // the normalised code is in the lexicon
  std::uint32_t total = 0;                 // the code's candidate count
  std::int32_t page = 0;                   // the page index actually read
  std::vector<std::u16string> candidates;  // entry tokens of the page, in lexicon order
};

// -1 for the previous-page key, +1 for the next-page key, 0 for any other key, under the
// page-key setting (trimmed, case-sensitive): "[ ]", "PageUp/PageDown", "Shift Tab/Tab", or
// "-" and "=" for any other text. Only "Shift Tab/Tab" pages with Shift held.
std::int32_t CandidatePageKeyDelta(std::u16string_view pageKeys, std::int32_t virtualKey,
                                   bool shift);

// The current page of one composition. A change of code or source returns to the first page.
struct CandidatePageTracker {
  std::u16string code;
  std::int32_t source = kPageSourceNone;
  std::int32_t page = 0;

  // Moves one page when the key is a page key and returns true; otherwise changes nothing.
  bool MoveKey(std::u16string_view code, std::int32_t source, std::uint32_t candidateCount,
               std::int32_t pageSize, std::u16string_view pageKeys, std::int32_t virtualKey,
               bool shift);

  // Moves by `delta` pages, clamped to the list; a zero delta does nothing at all.
  void Move(std::u16string_view code, std::int32_t source, std::uint32_t candidateCount,
            std::int32_t pageSize, std::int32_t delta);

  // The page to show now: shrinks with the candidate list, never grows by itself.
  std::uint32_t Resolve(std::u16string_view code, std::int32_t source, std::uint32_t candidateCount,
                        std::int32_t pageSize);

  void Reset();
};

// One page of the normalised code's candidates, the index clamped to the existing pages. An
// empty or absent code gives the empty page.
CandidatePage ReadCandidatePage(const CompactLexicon& lexicon, std::u16string_view code,
                                std::int64_t page, std::int32_t pageSize);

}  // namespace tolvane::core
