#pragma once

// Test support for the input sessions: a text client that records what a session writes and can
// be told to fail, key events as a US keyboard gives them, and the bundle's built-in tables.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/table/lexicon/schema_lexicon.h"
#include "platform/input_menu_properties.h"
#include "platform/key_event.h"
#include "platform/text_client.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::frontend {
class TolvaneDocumentSession;
}

namespace tolvane::frontend::testing {

// A document that keeps its committed text and its marked text as an application would.
class FakeTextClient : public platform::TextClient {
 public:
  struct Call {
    enum Kind { kInsert, kMark } kind;
    std::u16string text;
    platform::TextRange replacement;
  };

  void insertText(std::u16string_view text, platform::TextRange replacementRange) override;
  void setMarkedText(std::u16string_view text, platform::TextRange selectionRange,
                     platform::TextRange replacementRange) override;
  platform::TextRange markedRange() const override;
  platform::TextRange selectedRange() const override;
  std::u16string markedText() const override { return marked_; }
  std::optional<platform::ScreenRect> caretRect() const override { return caret_; }
  std::optional<platform::SurroundingText> surroundingText() const override;
  bool deleteBackward(std::u16string_view text) override;
  bool isSecure() const override { return false; }
  void publishInputMenu(const platform::InputMenu&) override {}
  std::uint64_t identifier() const override { return 1; }

  // The next `count` writes (insertText or setMarkedText) throw TextClientFailure.
  void failNextWrites(int count) { failures_ = count; }
  // Runs at the start of every write.
  void setWriteObserver(std::function<void()> observer) { observer_ = std::move(observer); }

  const std::u16string& committed() const { return committed_; }
  const std::vector<Call>& calls() const { return calls_; }
  // Keeps no list of writes from now on, so that a long run holds only the document itself.
  void stopRecordingCalls();
  std::size_t insertCount() const;
  void setCaret(platform::ScreenRect rect) { caret_ = rect; }

 private:
  void maybeFail();

  std::u16string committed_;
  std::u16string marked_;
  std::vector<Call> calls_;
  bool recording_ = true;
  std::optional<platform::ScreenRect> caret_;
  int failures_ = 0;
  std::function<void()> observer_;
};

using TempFolder = test_support::TemporaryFolder;

// A key-down of one character of a US keyboard ("a", "A", "1", "!", ",", ...) with its macOS key
// code, Shift set for upper-case letters and shifted symbols; `extraFlags` adds modifiers.
platform::KeyEvent CharacterKey(char16_t character, std::uint32_t extraFlags = 0);
// A key-down of a key without a character (Return, Tab, Space, Delete, Escape, Page Up and Down,
// the arrows), by its macOS key code (platform/key_codes.h).
platform::KeyEvent CodeKey(std::uint16_t keyCode, std::uint32_t flags = 0);
// The matching key-up.
platform::KeyEvent KeyUp(const platform::KeyEvent& down);
// A modifier-flags change of a side-specific modifier key (macOS key code 54 to 62), with the
// flags after the event.
platform::KeyEvent FlagsKey(std::uint16_t keyCode, std::uint32_t flags);
// The left Shift pressed (`down`) or released with no other modifier held.
platform::KeyEvent LeftShift(bool down);

// Sends CharacterKey of each character of `typed` to the session; the number of keys consumed.
int Type(TolvaneDocumentSession& session, platform::TextClient& client, std::u16string_view typed);

// A built-in table schema of the bundle ("五笔86", "桐码单字", ...), loaded once per program.
std::shared_ptr<const core::SchemaLexicon> BundledSchema(const std::string& name);

// A schema from rows in memory: {code, {entries...}} with metadata.
std::shared_ptr<const core::SchemaLexicon> MakeSchema(std::vector<core::AssembledRow> rows);

}  // namespace tolvane::frontend::testing
