#pragma once

// The TextClient of one input context. The desktop attaches its one engine to whichever context
// has focus, so whatever this client writes while its context is not focused is held back and
// delivered when the focus returns: it can never land in another field. The marked text is
// ours: it is re-shown on focus-in and cleared before every commit.

#include <glib.h>

#include <deque>
#include <optional>
#include <string>

#include "platform/input_menu_properties.h"
#include "platform/linux/ibus/engine_object.h"
#include "platform/text_client.h"

namespace tolvane::platform::linux_ibus {

class IBusTextClient final : public TextClient {
 public:
  explicit IBusTextClient(std::uint64_t identifier) : identifier_(identifier) {}

  // Focus: `engine` now serves this context (not owned), or none.
  void attach(EngineObject* engine);
  void detach();
  bool attached() const { return engine_ != nullptr; }
  // Commits and deletions made so far, delivered or waiting.
  std::uint64_t writeCount() const { return writes_; }
  // Asks the application for the text around the caret, where it reports it. Asked once at each
  // focus, the application's input module then sends it again before every key that follows a
  // change, so that what the controller reads is the field's own.
  void requestSurroundingText();
  // While held (during one key), marked text is only recorded; the release shows the last of it,
  // if the application does not show that already: one update a key at most.
  void holdMarkedText() { holdingMarked_ = true; }
  void releaseMarkedText();
  // A dead-key or Compose sequence the engine holds (UTF-8), shown while no code is: "" ends it.
  void showSequence(std::string sequence);

  void setCaretRect(const ScreenRect& rect) { caret_ = rect; }
  void setSurroundingText(std::optional<SurroundingText> text) { surrounding_ = std::move(text); }
  void setSecure(bool secure) { secure_ = secure; }
  void setSurroundingSupported(bool supported) { surroundingSupported_ = supported; }

  void insertText(std::u16string_view text, TextRange replacementRange) override;
  void setMarkedText(std::u16string_view text, TextRange selectionRange,
                     TextRange replacementRange) override;
  TextRange markedRange() const override;
  TextRange selectedRange() const override;
  std::u16string markedText() const override { return marked_; }
  std::optional<ScreenRect> caretRect() const override { return caret_; }
  std::optional<SurroundingText> surroundingText() const override;
  bool deleteBackward(std::u16string_view text) override;
  bool isSecure() const override { return secure_; }
  void publishInputMenu(const InputMenu& menu) override;
  std::uint64_t identifier() const override { return identifier_; }

 private:
  // One write the application has not seen yet.
  struct Pending {
    enum class Kind { kCommit, kDeleteSurrounding, kBackSpaces } kind;
    std::u16string text;
    int offset = 0;
    std::size_t count = 0;
  };

  // What the application shows as the composition: its text and caret in code points.
  struct ShownMarked {
    std::string text;
    guint caret = 0;
    bool operator==(const ShownMarked&) const = default;
  };

  void deliver(const Pending& write);
  void showMarkedText();
  void updateShown(ShownMarked shown);

  std::uint64_t identifier_;
  EngineObject* engine_ = nullptr;
  std::deque<Pending> pending_;
  std::u16string marked_;
  std::string sequence_;
  std::size_t markedCaret_ = 0;
  ShownMarked shown_;
  bool holdingMarked_ = false;
  std::optional<ScreenRect> caret_;
  std::optional<SurroundingText> surrounding_;
  std::optional<InputMenu> menu_;
  bool secure_ = false;
  bool surroundingSupported_ = false;
  std::uint64_t writes_ = 0;
};

}  // namespace tolvane::platform::linux_ibus
