#pragma once

// The document an input controller writes into. Ranges and lengths count UTF-16 units, as the
// controller's text does; implementations convert to what their application speaks. The
// marked text (composition) is tracked by the client object itself, never asked back from the
// application, so a commit can always clear exactly what was shown.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::platform {

struct InputMenu;

inline constexpr std::size_t kTextNotFound = SIZE_MAX;

struct TextRange {
  std::size_t location = kTextNotFound;
  std::size_t length = 0;
  bool operator==(const TextRange&) const = default;
};

// A rectangle on the desktop in device pixels, origin at the top left, y growing downward.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// Text around the caret as the application reported it; not every application does.
struct SurroundingText {
  std::u16string text;
  std::size_t caret = 0;   // UTF-16 units into `text`
  std::size_t anchor = 0;  // other end of the selection; equal to caret without one
};

class TextClient {
 public:
  virtual ~TextClient() = default;

  // Ends the composition: the marked text is cleared first, then `text` is inserted. A
  // replacement range relative to the caret's surrounding text deletes that text first;
  // {kTextNotFound, 0} replaces only the marked text.
  virtual void insertText(std::u16string_view text, TextRange replacementRange) = 0;

  // Shows `text` as the composition with the caret at selectionRange.location; empty text
  // ends the composition without inserting anything.
  virtual void setMarkedText(std::u16string_view text, TextRange selectionRange,
                             TextRange replacementRange) = 0;

  // {kTextNotFound, 0} without marked text; the location is the caret's offset into the
  // surrounding text when that is known, else 0.
  virtual TextRange markedRange() const = 0;
  virtual TextRange selectedRange() const = 0;
  virtual std::u16string markedText() const = 0;

  // The caret rectangle the application last reported; it arrives after the key that moved it.
  virtual std::optional<ScreenRect> caretRect() const = 0;

  virtual std::optional<SurroundingText> surroundingText() const = 0;

  // Deletes `text`, which the caller knows stands right before the caret: through the
  // surrounding text when the application reports it (false, deleting nothing, when the text
  // there differs), else by forwarding one BackSpace per character.
  virtual bool deleteBackward(std::u16string_view text) = 0;

  // A password or PIN field: compositions must not be shown there.
  virtual bool isSecure() const = 0;

  // Replaces the input menu the desktop shows for this document.
  virtual void publishInputMenu(const InputMenu& menu) = 0;

  // Identifies the client document for the life of its input context.
  virtual std::uint64_t identifier() const = 0;
};

}  // namespace tolvane::platform
