/*
 * Plays the application and the keyboard for session tests, with no window or real input source.
 * Key builders turn characters or key codes into platform events, Type feeds them to a session,
 * and the session answers by writing to the fake client. That client keeps committed text with
 * marked text directly behind it, and the range queries are computed from those two strings. Both
 * kinds of write pass one gate first, which runs the observer and may throw, so a refused write
 * changes nothing. The schema helpers supply tables, either from the bundle through a cache shared
 * by all callers or from rows in memory.
 */
#include "session_fixture.h"

#include <map>
#include <mutex>

#include "core/table/lexicon/lexicon_metadata.h"
#include "frontend/session/document_session.h"
#include "platform/key_codes.h"

namespace tolvane::frontend::testing {

// The observer runs before the failure check, so refused writes are observed too. After
// failNextWrites(2) two writes throw and the third goes through.
void FakeTextClient::maybeFail() {
  if (observer_) {
    observer_();
  }
  if (failures_ > 0) {
    --failures_;
    throw TextClientFailure("client refused the write");
  }
}

void FakeTextClient::insertText(std::u16string_view text, platform::TextRange replacementRange) {
  // This has to come before any change: a throw then leaves the text, the mark and the list of
  // calls as they were.
  maybeFail();
  if (recording_)
    calls_.push_back({Call::kInsert, std::u16string(text), replacementRange});
  // An insert ends the composition and appends at the end of the document. The replacement range
  // is recorded for tests to inspect but does not move the text.
  marked_.clear();
  committed_ += text;
}

// The new mark replaces the old one whole, and an empty text clears it. The selection range is
// ignored.
void FakeTextClient::setMarkedText(std::u16string_view text, platform::TextRange,
                                   platform::TextRange replacementRange) {
  maybeFail();
  if (recording_)
    calls_.push_back({Call::kMark, std::u16string(text), replacementRange});
  marked_ = std::u16string(text);
}

// Offsets count UTF-16 units. With 工a committed and ab marked the range is {2, 2}; without a mark
// it is a default range.
platform::TextRange FakeTextClient::markedRange() const {
  if (marked_.empty()) {
    return {};
  }
  return {committed_.size(), marked_.size()};
}

// The caret always stands behind the marked text with nothing selected.
platform::TextRange FakeTextClient::selectedRange() const {
  return {committed_.size() + marked_.size(), 0};
}

// Marked text is left out, and both offsets sit at the end of the committed text.
std::optional<platform::SurroundingText> FakeTextClient::surroundingText() const {
  return platform::SurroundingText{committed_, committed_.size(), committed_.size()};
}

// Deletes only when the document ends with exactly this text, otherwise it reports false and
// changes nothing. An empty text always matches.
bool FakeTextClient::deleteBackward(std::u16string_view text) {
  if (!committed_.ends_with(text)) {
    return false;
  }
  committed_.resize(committed_.size() - text.size());
  return true;
}

void FakeTextClient::stopRecordingCalls() {
  recording_ = false;
  calls_.clear();
  calls_.shrink_to_fit();
}

// Counts recorded inserts only, so refused writes are left out and the result is 0 once recording
// has stopped.
std::size_t FakeTextClient::insertCount() const {
  std::size_t count = 0;
  for (const Call& call : calls_) {
    count += call.kind == Call::kInsert ? 1 : 0;
  }
  return count;
}

namespace {

// macOS key codes of the US layout, by unshifted character.
std::uint16_t keyCodeOf(char16_t plain) {
  static const std::map<char16_t, std::uint16_t> kCodes = {
      {u'a', 0},  {u's', 1},  {u'd', 2},   {u'f', 3},  {u'h', 4},  {u'g', 5},   {u'z', 6},
      {u'x', 7},  {u'c', 8},  {u'v', 9},   {u'b', 11}, {u'q', 12}, {u'w', 13},  {u'e', 14},
      {u'r', 15}, {u'y', 16}, {u't', 17},  {u'1', 18}, {u'2', 19}, {u'3', 20},  {u'4', 21},
      {u'6', 22}, {u'5', 23}, {u'=', 24},  {u'9', 25}, {u'7', 26}, {u'-', 27},  {u'8', 28},
      {u'0', 29}, {u']', 30}, {u'o', 31},  {u'u', 32}, {u'[', 33}, {u'i', 34},  {u'p', 35},
      {u'l', 37}, {u'j', 38}, {u'\'', 39}, {u'k', 40}, {u';', 41}, {u'\\', 42}, {u',', 43},
      {u'/', 44}, {u'n', 45}, {u'm', 46},  {u'.', 47}, {u'`', 50}, {u' ', 49}};
  const auto it = kCodes.find(plain);
  // A character outside the table gets 0, which is also the code of a; only the character fields
  // of the event tell the two apart.
  return it == kCodes.end() ? 0 : it->second;
}

// The two strings are parallel: a symbol's index in the first finds its unshifted key in the
// second, so they must keep equal length and order. For example ? is at index 18, where the second
// string has /.
char16_t unshifted(char16_t character, bool& shift) {
  constexpr std::u16string_view kShifted = u")!@#$%^&*(+<_>~{|}?:\"";
  constexpr std::u16string_view kPlain = u"0123456789=,-.`[\\]/;'";
  shift = false;
  if (character >= u'A' && character <= u'Z') {
    shift = true;
    return static_cast<char16_t>(character - u'A' + u'a');
  }
  const std::size_t at = kShifted.find(character);
  if (at != std::u16string_view::npos) {
    shift = true;
    return kPlain[at];
  }
  return character;
}

}  // namespace

platform::KeyEvent CharacterKey(char16_t character, std::uint32_t extraFlags) {
  bool shift = false;
  const char16_t plain = unshifted(character, shift);
  platform::KeyEvent event;
  event.type = platform::KeyEventType::kKeyDown;
  event.keyCode = keyCodeOf(plain);
  event.modifierFlags = extraFlags | (shift ? platform::kModifierShift : 0);
  // Both fields keep the character as typed, Shift included: ! gives "!" in each, with key code
  // 18, the code of 1.
  event.characters = std::u16string(1, character);
  event.charactersIgnoringModifiers = std::u16string(1, character);
  return event;
}

platform::KeyEvent CodeKey(std::uint16_t keyCode, std::uint32_t flags) {
  platform::KeyEvent event;
  event.type = platform::KeyEventType::kKeyDown;
  event.keyCode = keyCode;
  event.modifierFlags = flags;
  if (keyCode == platform::kKeyCodeSpace) {
    event.characters = event.charactersIgnoringModifiers = u" ";
  } else if (keyCode >= 123 && keyCode <= 126) {
    // The arrows carry the macOS function-key characters: 123 (left) gives F702, 124 (right) F703,
    // 125 (down) F701 and 126 (up) F700. Keys other than these and Space leave the fields empty.
    event.characters = event.charactersIgnoringModifiers =
        std::u16string(1, static_cast<char16_t>(0xF702 + (keyCode == 123   ? 0
                                                          : keyCode == 124 ? 1
                                                          : keyCode == 125 ? -1
                                                                           : -2)));
  }
  return event;
}

platform::KeyEvent KeyUp(const platform::KeyEvent& down) {
  platform::KeyEvent event = down;
  event.type = platform::KeyEventType::kKeyUp;
  return event;
}

platform::KeyEvent FlagsKey(std::uint16_t keyCode, std::uint32_t flags) {
  platform::KeyEvent event;
  event.type = platform::KeyEventType::kFlagsChanged;
  event.keyCode = keyCode;
  event.modifierFlags = flags;
  return event;
}

platform::KeyEvent LeftShift(bool down) {
  return FlagsKey(platform::kKeyCodeShift,
                  down ? platform::kModifierShift | platform::kDeviceLeftShift : 0);
}

// Goes on after a key the session does not consume, so the result can be smaller than the length
// of the text. No key-ups are sent.
int Type(TolvaneDocumentSession& session, platform::TextClient& client, std::u16string_view typed) {
  int consumed = 0;
  for (const char16_t character : typed) {
    consumed += session.handleEvent(CharacterKey(character), client) ? 1 : 0;
  }
  return consumed;
}

std::shared_ptr<const core::SchemaLexicon> BundledSchema(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const core::SchemaLexicon>> loaded;
  // Held during the load as well, so two threads asking for the same table load it once.
  std::lock_guard lock(mutex);
  // A new name starts as a null pointer. If loading throws, the entry stays null and the next call
  // tries again.
  auto& schema = loaded[name];
  if (!schema) {
    // The name's bytes are passed on as char8_t so that the path reads them as UTF-8 whatever the
    // narrow encoding is.
    schema = std::make_shared<const core::SchemaLexicon>(
        core::LoadSchemaLexicon(std::filesystem::path(TOLVANE_BUNDLE_RESOURCES) / "Tables" /
                                std::filesystem::path(std::u8string(name.begin(), name.end()))));
  }
  return schema;
}

std::shared_ptr<const core::SchemaLexicon> MakeSchema(std::vector<core::AssembledRow> rows) {
  // Lexicon and metadata are built from the same rows and so agree. The construct codes and
  // sentence supplements are empty objects, not null pointers.
  core::SchemaLexicon schema{core::CompactLexicon::Build(rows),
                             std::make_shared<const core::ConstructCodeMap>(),
                             core::BuildLexiconMetadata(rows),
                             std::make_shared<const std::vector<core::SentenceSupplementEntry>>()};
  return std::make_shared<const core::SchemaLexicon>(std::move(schema));
}

}  // namespace tolvane::frontend::testing
