/*
 * Carries the text edits of one input context to the engine attached to it. Commits and deletions
 * go out at once when an engine is there and nothing waits; otherwise they join pending_, which
 * attach empties in order. Composition text takes another path: showMarkedText picks what should
 * be visible and updateShown sends it if it differs from shown_. Stored text is counted in UTF-16
 * units but the engine's offsets in code points, so positions are converted on the way out.
 */
#include "platform/linux/ibus/ibus_text_client.h"

#include <linux/input-event-codes.h>

#include <algorithm>

#include "platform/key_symbols.h"
#include "platform/key_trace.h"
#include "platform/key_translation.h"
#include "platform/linux/ibus/code_point_offsets.h"
#include "platform/linux/ibus/ibus_property_list.h"
#include "platform/text/utf8.h"

namespace tolvane::platform::linux_ibus {
void IBusTextClient::attach(EngineObject* engine) {
  engine_ = engine;
  shown_ = ShownMarked{};  // the application cleared its copy when the focus left
  // A write leaves the queue only after its delivery, so one made meanwhile finds the queue
  // non-empty and joins its end instead of overtaking.
  while (!pending_.empty() && engine_ != nullptr) {
    deliver(pending_.front());
    pending_.pop_front();
  }
  if (menu_)
    engine_->registerProperties(PropertyListForMenu(*menu_));
  if (!marked_.empty())
    showMarkedText();
  requestSurroundingText();
}

void IBusTextClient::requestSurroundingText() {
  if (engine_ != nullptr && surroundingSupported_)
    engine_->requireSurroundingText();
}

// pending_, marked_ and menu_ are kept, so the next attach can send them.
void IBusTextClient::detach() {
  engine_ = nullptr;
  shown_ = ShownMarked{};
}

void IBusTextClient::deliver(const Pending& write) {
  switch (write.kind) {
    case Pending::Kind::kCommit:
      engine_->commitText(Utf8String(write.text));
      break;
    case Pending::Kind::kDeleteSurrounding:
      engine_->deleteSurroundingText(write.offset, static_cast<guint>(write.count));
      break;
    case Pending::Kind::kBackSpaces:
      for (std::size_t i = 0; i < write.count; ++i) {
        engine_->forwardKeyEvent(kKeySymBackSpace, KEY_BACKSPACE, 0);
        engine_->forwardKeyEvent(kKeySymBackSpace, KEY_BACKSPACE, kDesktopReleaseMask);
      }
      break;
  }
}

void IBusTextClient::showMarkedText() {
  if (engine_ == nullptr || holdingMarked_)
    return;
  // A secure field shows neither marked text nor sequence. Otherwise the sequence stands in for
  // the missing marked text, with the caret at its end.
  if (marked_.empty() || secure_) {
    const auto points = static_cast<guint>(g_utf8_strlen(sequence_.c_str(), -1));
    updateShown(secure_ || sequence_.empty() ? ShownMarked{} : ShownMarked{sequence_, points});
    return;
  }
  // For a letter, an emoji of two units and another letter, markedCaret_ 3 becomes caret 2 in a
  // length of 3.
  const auto caret = CodePointsForUnits(marked_, std::min(markedCaret_, marked_.size()));
  const auto length = static_cast<guint>(CountCodePoints(marked_));
  updateShown({Utf8String(marked_), static_cast<guint>(caret.value_or(length))});
}

// Needs an attached engine, which callers check. Empty text is sent as not visible, which hides
// the composition.
void IBusTextClient::updateShown(ShownMarked shown) {
  if (shown_ == shown)
    return;
  engine_->updatePreeditText(shown.text, shown.caret, !shown.text.empty());
  shown_ = std::move(shown);
}

void IBusTextClient::showSequence(std::string sequence) {
  sequence_ = std::move(sequence);
  showMarkedText();
}

void IBusTextClient::releaseMarkedText() {
  holdingMarked_ = false;
  showMarkedText();
}

void IBusTextClient::insertText(std::u16string_view text, TextRange replacementRange) {
  const KeyTraceStep trace("commit", text);
  // The shown composition is cleared below through updateShown directly, because showMarkedText
  // would return early while holdingMarked_ is set and could put up sequence_ instead.
  marked_.clear();
  markedCaret_ = 0;
  // The composition the application shows goes before the text arrives, never after it.
  if (engine_ != nullptr && !shown_.text.empty())
    updateShown({});
  if (replacementRange.location != kTextNotFound && surrounding_) {
    const std::u16string& around = surrounding_->text;
    const std::size_t end = replacementRange.location + replacementRange.length;
    const auto from = CodePointsForUnits(around, replacementRange.location);
    const auto to = CodePointsForUnits(around, end);
    const auto caret = CodePointsForUnits(around, surrounding_->caret);
    // The offset is counted from the caret: for an emoji followed by "ab", caret 4 and range {2,
    // 2} give from 1, to 3 and caret 3, so offset -2 and count 2. An empty or unconvertible range
    // erases nothing, yet the text is still committed.
    if (from && to && caret && *to > *from) {
      Pending erase{Pending::Kind::kDeleteSurrounding,
                    {},
                    static_cast<int>(*from) - static_cast<int>(*caret),
                    *to - *from};
      if (engine_ != nullptr && pending_.empty())
        deliver(erase);
      else
        pending_.push_back(erase);
    }
  }
  if (text.empty())
    return;
  ++writes_;
  Pending commit{Pending::Kind::kCommit, std::u16string(text), 0, 0};
  if (engine_ != nullptr && pending_.empty())
    deliver(commit);
  else
    pending_.push_back(std::move(commit));
}

void IBusTextClient::setMarkedText(std::u16string_view text, TextRange selectionRange,
                                   TextRange /*replacementRange*/) {
  const KeyTraceStep trace("preedit", text);
  marked_ = std::u16string(text);
  markedCaret_ = selectionRange.location == kTextNotFound
                     ? marked_.size()
                     : std::min(selectionRange.location, marked_.size());
  showMarkedText();
}

TextRange IBusTextClient::markedRange() const {
  if (marked_.empty())
    return {};
  return {surrounding_ ? surrounding_->caret : 0, marked_.size()};
}

TextRange IBusTextClient::selectedRange() const {
  // The marked text is taken to start at the surrounding caret: caret 5 and markedCaret_ 2 give
  // {7, 0}.
  if (!marked_.empty())
    return {markedRange().location + markedCaret_, 0};
  if (!surrounding_)
    return {};
  const std::size_t start = std::min(surrounding_->caret, surrounding_->anchor);
  const std::size_t end = std::max(surrounding_->caret, surrounding_->anchor);
  return {start, end - start};
}

std::optional<SurroundingText> IBusTextClient::surroundingText() const {
  if (!surroundingSupported_)
    return std::nullopt;
  return surrounding_;
}

bool IBusTextClient::deleteBackward(std::u16string_view text) {
  const KeyTraceStep trace("delete before the caret", text);
  if (text.empty())
    return true;
  Pending erase;
  if (surroundingSupported_ && surrounding_) {
    const std::u16string_view before =
        std::u16string_view(surrounding_->text).substr(0, surrounding_->caret);
    // Refused, with nothing changed, when the text before the caret does not end in the text to
    // delete.
    if (before.size() < text.size() || before.substr(before.size() - text.size()) != text)
      return false;
    const std::size_t points = CountCodePoints(text);
    erase = {Pending::Kind::kDeleteSurrounding, {}, -static_cast<int>(points), points};
    // The stored copy is cut at once, so a second call sees the result before the application
    // reports again: "abc" with caret 3, less "bc", leaves "a" and caret 1.
    surrounding_->text.erase(surrounding_->caret - text.size(), text.size());
    surrounding_->caret -= text.size();
    surrounding_->anchor = surrounding_->caret;
  } else {
    // Without surrounding text there is nothing to compare, so one BackSpace goes out per code
    // point.
    erase = {Pending::Kind::kBackSpaces, {}, 0, CountCodePoints(text)};
  }
  ++writes_;
  if (engine_ != nullptr && pending_.empty())
    deliver(erase);
  else
    pending_.push_back(std::move(erase));
  return true;
}

void IBusTextClient::publishInputMenu(const InputMenu& menu) {
  InputMenuKeys(menu);  // a menu with repeated keys is refused before anything changes
  menu_ = menu;
  if (engine_ != nullptr)
    engine_->registerProperties(PropertyListForMenu(menu));
}

}  // namespace tolvane::platform::linux_ibus
