// What the sentence composition shows: the marked text split at the highlighted sentence's word
// ends, and one page of candidates with their annotation targets.

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "core/sentence/input/sentence_composition_session.h"

namespace tolvane::core {
namespace {

constexpr char16_t kSpace = u' ';

// Index just after the n-th non-space unit (n ≥ 1), or npos when there are fewer.
std::size_t AfterNonSpace(std::u16string_view text, std::uint64_t n) {
  // Spaces are passed over without being counted, so n refers to typed units: in "ab cd" with n =
  // 3 the third unit is c at index 3, and 4 is returned.
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kSpace && ++seen == n)
      return i + 1;
  }
  return std::u16string_view::npos;
}

}  // namespace

// The boundary chain leads from the last word back to the first, so the ends are collected
// backwards and reversed. Code "abcdef" with ends 2 and 5 gives "ab cde": whatever lies after the
// last end is left out, and a null chain gives an empty string.
std::u16string SegmentedSentenceCode(std::u16string_view code,
                                     const std::shared_ptr<const SentenceBoundary>& last) {
  std::vector<std::uint64_t> ends;
  for (const SentenceBoundary* b = last.get(); b; b = b->previous.get())
    ends.push_back(b->codeEnd);
  std::reverse(ends.begin(), ends.end());
  std::u16string segmented;
  std::uint64_t prev = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    // Tested before the subtraction below, which is unsigned and would wrap for a decreasing end.
    if (ends[i] < prev || ends[i] > code.size()) {
      throw std::out_of_range("Invalid sentence boundary");
    }
    if (i > 0)
      segmented.push_back(kSpace);
    segmented.append(code.substr(prev, ends[i] - prev));
    prev = ends[i];
  }
  return segmented;
}

// The result covers the unlocked code only. With displayed code "abcd" split as "ab cd", typing on
// to "abcde" gives "ab cde" and deleting back to "abc" gives "ab c". Whenever the split cannot be
// carried over to the typed code, the unlocked code is returned without spacing.
std::u16string SentenceCompositionSession::DisplayCode() const {
  std::u16string unlocked(context.Unlocked());
  const auto& list = display.List();
  if (list.empty())
    return unlocked;
  const auto& shown = list[highlight < list.size() ? highlight : 0];
  std::u16string seg = SegmentedSentenceCode(display.code, shown.boundary);
  if (seg.empty())
    return unlocked;

  // The spacing comes from the displayed sentence, the letters from the code now typed.
  const std::u16string& r = context.raw;
  std::size_t next = 0;
  for (auto& unit : seg) {
    if (unit == kSpace)
      continue;
    // A shorter typed code leaves the later letters of the displayed code in place here; the
    // shrinking branch below cuts them off.
    if (next >= r.size())
      break;
    unit = r[next++];
  }
  const std::u16string& d = display.code;
  if (r == d) {
    // Kept as it is.
  } else if (r.size() > d.size() && r.starts_with(d)) {
    seg.append(r, d.size());
  } else if (r.size() < d.size() && d.starts_with(r)) {
    if (r.empty()) {
      seg.clear();
    } else {
      const std::size_t cut = AfterNonSpace(seg, r.size());
      if (cut == std::u16string::npos)
        return unlocked;
      seg.resize(cut);
      std::u16string letters;
      for (char16_t unit : seg) {
        if (unit != kSpace)
          letters.push_back(unit);
      }
      // The collected letters hold no space, so a typed code that itself contains one fails this
      // comparison and is shown unsplit.
      if (letters != r)
        return unlocked;
    }
  } else {
    return unlocked;
  }

  // The locked length counts code units without separators. For "ab cd e" and 2 locked units the
  // cut falls at 2, moves past the space to 3, and leaves "cd e".
  if (context.lockedLength > 0) {
    std::size_t cut = AfterNonSpace(seg, context.lockedLength);
    if (cut == std::u16string::npos)
      cut = seg.size();
    while (cut < seg.size() && seg[cut] == kSpace)
      ++cut;
    seg.erase(0, cut);
  }
  if (seg.empty() && !unlocked.empty())
    return unlocked;
  return seg;
}

// Each text is published without the part already committed. Candidates that do not extend the
// committed text are skipped, so a position in the returned vector can differ from the position in
// the visible list.
std::vector<std::u16string> SentenceCompositionSession::PublishedCandidates(
    std::uint64_t start, std::uint64_t count) const {
  const auto& list = VisibleList();
  const auto& committed = context.committedText;
  std::vector<std::u16string> texts;
  if (start >= list.size())
    return texts;
  // Clamping the count to what remains keeps the sum from overflowing: 12 candidates, start 10 and
  // count 5 end at 12.
  const std::uint64_t end = start + std::min<std::uint64_t>(count, list.size() - start);
  for (std::uint64_t i = start; i < end; ++i) {
    const auto& text = list[i].text;
    if (text.size() > committed.size() && text.starts_with(committed)) {
      texts.emplace_back(text.substr(committed.size()));
    }
  }
  return texts;
}

std::vector<std::pair<std::u16string, std::u16string>>
SentenceCompositionSession::PublishedAnnotationTargets(std::uint64_t start,
                                                       std::uint64_t count) const {
  const bool echoing = Echoing();
  const auto& list = VisibleList();
  // Boundary offsets count units of the code their list was decoded from, so the echo list has to
  // be read against its own shorter code.
  const std::u16string& code = echoing ? echo.code : display.code;
  const auto& committed = context.committedText;
  std::vector<std::pair<std::u16string, std::u16string>> targets;
  if (start >= list.size())
    return targets;
  const std::uint64_t end = start + std::min<std::uint64_t>(count, list.size() - start);
  for (std::uint64_t i = start; i < end; ++i) {
    const auto& c = list[i];
    // The same filter as in PublishedCandidates: for equal arguments, entry i here belongs to text
    // i there. Changing one without the other would attach annotations to the wrong candidates.
    if (c.text.size() <= committed.size() || !c.text.starts_with(committed))
      continue;
    // The pair is added before the boundary is examined, so a candidate without one still takes
    // its place, with two empty strings.
    auto& [first, second] = targets.emplace_back();
    const SentenceBoundary* last = c.boundary.get();
    if (!last)
      continue;
    if (Current() && !echoing && c.IsDirect()) {
      // The last word starts where the previous one ends, but never before the end of the
      // committed text: with 2 committed units and a word starting at 1, the target starts at 2.
      const std::uint64_t previousEnd = last->previous ? last->previous->textEnd : 0;
      const std::uint64_t from = std::max<std::uint64_t>(committed.size(), previousEnd);
      if (from < c.text.size())
        first = c.text.substr(from);
    }
    // Words typed as backquote codes, in text order.
    for (const SentenceBoundary* b = last; b; b = b->previous.get()) {
      const std::uint64_t codeStart = b->previous ? b->previous->codeEnd : 0;
      const std::uint64_t textStart = b->previous ? b->previous->textEnd : 0;
      // A word counts when its first code unit is a backquote. One that starts inside the
      // committed text is left out whole, not trimmed.
      if (codeStart < code.size() && code[codeStart] == u'`' && textStart >= committed.size() &&
          textStart < c.text.size()) {
        const std::uint64_t textEnd = std::min<std::uint64_t>(b->textEnd, c.text.size());
        // The walk runs from the last word to the first, so inserting at the front restores text
        // order.
        if (textEnd > textStart)
          second.insert(0, c.text.substr(textStart, textEnd - textStart));
      }
    }
  }
  return targets;
}

}  // namespace tolvane::core
