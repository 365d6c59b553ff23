#include "core/table/output/send_history.h"

#include <algorithm>

#include "core/table/output/pass_through_text.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

constexpr std::u16string_view kDoubleOpen = u"“";
constexpr std::u16string_view kDoubleClose = u"”";
constexpr std::u16string_view kSingleOpen = u"‘";
constexpr std::u16string_view kSingleClose = u"’";

}  // namespace

void SendHistory::Append(std::u16string_view text) {
  const auto starts = TextElementStarts(text);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    entries.emplace_back(text.substr(starts[i], end - starts[i]));
  }
}

void SendHistory::AppendPassThrough(std::int32_t virtualKey, bool shift, bool control, bool alt,
                                    bool win, bool capsLock) {
  if (control || alt || win)
    return;
  if (const auto text = GuessPassThroughText(virtualKey, shift, capsLock))
    Append(*text);
}

void SendHistory::Backspace() {
  if (entries.empty())
    return;
  const std::u16string removed = std::move(entries.back());
  entries.pop_back();
  if (removed == kDoubleOpen || removed == kDoubleClose) {
    doubleClosed = !doubleClosed;
    doubleReverted = true;
  } else if (removed == kSingleOpen || removed == kSingleClose) {
    singleClosed = !singleClosed;
    singleReverted = true;
  } else {
    singleReverted = false;
    doubleReverted = false;
  }
}

std::u16string SendHistory::EmitQuote(bool doubleQuote) {
  bool& closed = doubleQuote ? doubleClosed : singleClosed;
  bool& reverted = doubleQuote ? doubleReverted : singleReverted;
  const std::u16string_view open = doubleQuote ? kDoubleOpen : kSingleOpen;
  const std::u16string_view close = doubleQuote ? kDoubleClose : kSingleClose;
  if (reverted) {
    // Right after a mark was deleted: the pairing was already taken back, so give the
    // opposite of the deleted mark without toggling again.
    reverted = false;
    return std::u16string(closed ? close : open);
  }
  if (!entries.empty() && (entries.back() == u":" || entries.back() == u"：")) {
    closed = false;
    return std::u16string(open);
  }
  closed = !closed;
  return std::u16string(closed ? close : open);
}

std::size_t SendHistory::VisibleCount() const {
  return std::min(entries.size(), kVisibleEntries);
}

std::u16string SendHistory::LastWord(std::int32_t count) const {
  if (count <= 0)
    return {};
  const std::size_t taken = std::min({std::size_t(count), entries.size(), kVisibleEntries});
  std::u16string word;
  for (std::size_t i = entries.size() - taken; i < entries.size(); ++i)
    word += entries[i];
  return word;
}

}  // namespace tolvane::core
