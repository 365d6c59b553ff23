/*
 * Maps page keys to a step of -1, 0 or 1, applies the step to a remembered page, and reads a page
 * of candidates from the lexicon. The tracker ties its page to a code and source, and both Move
 * and Resolve return to page 0 when either differs, so whichever is called first after a change
 * sees it. Zero-based page indexes and the limits from LastPage are shared by the tracker and the
 * reader, which keeps them agreeing on where the list ends.
 */
#include "core/table/composition/candidate_pages.h"

#include <algorithm>

#include "core/table/keys/virtual_keys.h"
#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

// The lower bound of 1 also keeps LastPage from dividing by zero.
std::int64_t ClampPageSize(std::int32_t pageSize) {
  return std::clamp(pageSize, 1, kMaxCandidatePageSize);
}

// With a page size of 10, 20 candidates give 19 / 10 = 1 and 21 give 20 / 10 = 2. An empty list is
// handled apart, because its count minus one would be negative.
std::int64_t LastPage(std::uint32_t candidateCount, std::int32_t pageSize) {
  return candidateCount == 0 ? 0 : (std::int64_t(candidateCount) - 1) / ClampPageSize(pageSize);
}

std::int32_t PairDelta(std::int32_t virtualKey, std::int32_t previous, std::int32_t next) {
  return virtualKey == previous ? -1 : virtualKey == next ? 1 : 0;
}

}  // namespace

std::int32_t CandidatePageKeyDelta(std::u16string_view pageKeys, std::int32_t virtualKey,
                                   bool shift) {
  pageKeys = TrimText(pageKeys);
  // Tested before the general Shift check, since here Shift selects the direction instead of
  // disabling paging.
  if (pageKeys == u"Shift Tab/Tab") {
    return virtualKey == kVirtualKeyTab ? (shift ? -1 : 1) : 0;
  }
  if (shift) {
    return 0;
  }
  if (pageKeys == u"[ ]") {
    return PairDelta(virtualKey, kVirtualKeyLeftBracket, kVirtualKeyRightBracket);
  }
  if (pageKeys == u"PageUp/PageDown") {
    return PairDelta(virtualKey, kVirtualKeyPageUp, kVirtualKeyPageDown);
  }
  return PairDelta(virtualKey, kVirtualKeyMinus, kVirtualKeyEquals);
}

bool CandidatePageTracker::MoveKey(std::u16string_view newCode, std::int32_t newSource,
                                   std::uint32_t candidateCount, std::int32_t pageSize,
                                   std::u16string_view pageKeys, std::int32_t virtualKey,
                                   bool shift) {
  const std::int32_t delta = CandidatePageKeyDelta(pageKeys, virtualKey, shift);
  // Returns before Move, so an ordinary key leaves even the remembered code and source alone. A
  // page key returns true even when the page is already at an end or the list is empty.
  if (delta == 0) {
    return false;
  }
  Move(newCode, newSource, candidateCount, pageSize, delta);
  return true;
}

void CandidatePageTracker::Move(std::u16string_view newCode, std::int32_t newSource,
                                std::uint32_t candidateCount, std::int32_t pageSize,
                                std::int32_t delta) {
  if (delta == 0) {
    return;
  }
  if (newCode != code || newSource != source) {
    code = newCode;
    source = newSource;
    page = 0;
  }
  if (candidateCount == 0) {
    page = 0;
    return;
  }
  const std::int64_t last = LastPage(candidateCount, pageSize);
  // The remembered page is cut to the current list before the step. With page 5 remembered and a
  // last page of 2, stepping back gives 1; adding first would give 4, clamped to 2, and the key
  // would seem to do nothing. The sum is 64-bit so that a large delta cannot overflow.
  const std::int64_t moved = std::min<std::int64_t>(page, last) + delta;
  page = std::int32_t(std::clamp<std::int64_t>(moved, 0, last));
}

std::uint32_t CandidatePageTracker::Resolve(std::u16string_view newCode, std::int32_t newSource,
                                            std::uint32_t candidateCount, std::int32_t pageSize) {
  if (newCode != code || newSource != source) {
    code = newCode;
    source = newSource;
    page = 0;
  }
  // The reduced page is stored, so a list that shrinks and then grows again stays on the lower
  // page.
  page = std::int32_t(std::clamp<std::int64_t>(page, 0, LastPage(candidateCount, pageSize)));
  return std::uint32_t(page);
}

void CandidatePageTracker::Reset() {
  code.clear();
  source = kPageSourceNone;
  page = 0;
}

CandidatePage ReadCandidatePage(const CompactLexicon& lexicon, std::u16string_view code,
                                std::int64_t page, std::int32_t pageSize) {
  CandidatePage result;
  const std::u16string normalized = NormalizeCode(code);
  if (normalized.empty()) {
    return result;
  }
  const auto found = lexicon.Find(normalized);
  if (!found) {
    return result;
  }
  // Set before the count is examined, so a code present without candidates is reported as found
  // with a total of 0.
  result.found = true;
  result.total = lexicon.CandidateCount(*found);
  if (result.total == 0) {
    return result;
  }
  const std::int64_t size = ClampPageSize(pageSize);
  const std::int64_t index = std::clamp<std::int64_t>(page, 0, LastPage(result.total, pageSize));
  result.page = std::int32_t(index);
  const std::int64_t first = index * size;
  // The last page may be short: 23 candidates at size 10 make page 2 run from rank 20 up to, but
  // not including, 23.
  const std::int64_t end = std::min<std::int64_t>(first + size, result.total);
  result.candidates.reserve(std::size_t(end - first));
  for (std::int64_t rank = first; rank < end; ++rank) {
    result.candidates.emplace_back(lexicon.CandidateView(*found, std::uint32_t(rank)));
  }
  return result;
}

}  // namespace tolvane::core
