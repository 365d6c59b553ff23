#pragma once

// What the add-word window shows and does, without widgets: the schema, the word (which may
// hold line breaks and Tabs), the code suggested by the schema's word-code rules while the user
// types, the choice of more or fewer characters from the end of what was just typed, and the
// save through the catalog. The window mirrors the fields and forwards the user's edits.
//
// A suggestion is asked 0.2 s after the last edit of the word; every edit, range change, save
// or new request moves the generation on, so a late answer for an older word is dropped. A code
// typed by the user is kept until the user empties it or asks for a new suggestion.
// Main thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/timer.h"

namespace tolvane::user_words {

// Part of the recent commit history proposed as word, in whole text elements.
struct TLWordRange {
  std::vector<std::u16string> elements;  // one extended grapheme cluster each
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive

  // Splits `text` into text elements and takes all of them.
  void Reset(std::u16string_view text);
  std::u16string Joined() const;
  std::size_t Size() const { return end - start; }
};

// The last `count` text elements of `text`.
std::u16string TLTailTextElements(std::u16string_view text, std::size_t count);

// The catalog as the window uses it.
struct AddWordServices {
  using SuggestCompletion =
      std::function<void(const std::u16string& code, const std::optional<std::string>& message)>;
  // The schema is among the catalog's names and not a Rime schema.
  std::function<bool(const std::string& schema)> nativeSchema;
  std::function<void(std::u16string_view word, const std::string& schema, SuggestCompletion)>
      suggestCode;
  // Learns on the main queue whether a save that was taken reached the file.
  using SaveCompletion = std::function<void(const std::optional<platform::Error>& failure)>;
  // False with the message when the catalog refuses at once; otherwise the write is under way.
  std::function<bool(std::u16string_view word, std::u16string_view code, const std::string& schema,
                     platform::Error* error, SaveCompletion saved)>
      addWord;
  std::function<void()> refreshNativeSchemas;
  // A one-shot timer (platform::Timer::OneShot when empty).
  std::function<platform::Timer(std::chrono::milliseconds, std::function<void()>)> startTimer;
};

inline constexpr std::size_t kHistoryElements = 20;
inline constexpr std::size_t kMaxDraftWordLength = 4096;
inline constexpr std::chrono::milliseconds kSuggestionDelay{200};
inline constexpr std::size_t kWordUndoSteps = 100;

class TLAddWordDraft {
 public:
  // `changed` runs whenever a field, the message or a button state changed outside a call
  // (a suggestion that arrived).
  TLAddWordDraft(AddWordServices services, std::function<void()> changed);
  ~TLAddWordDraft();
  TLAddWordDraft(const TLAddWordDraft&) = delete;
  TLAddWordDraft& operator=(const TLAddWordDraft&) = delete;

  // A request to add a word; a visible window or an unsaved draft is never replaced.
  void prepare(const std::string& schema, const std::optional<std::u16string>& word,
               const std::optional<std::u16string>& history, bool windowVisible);
  void wordEdited(std::u16string word);
  void codeEdited(std::u16string code);
  // "多取一字" (`more`) or "少取一字"; false when the range cannot move that way.
  bool adjustRange(bool more);
  // Undo and redo of the word field: each edit and each range change is one step; a new
  // request and a save that empties the fields forget them. False when there is no step.
  bool undoWord();
  bool redoWord();
  // Asks for a suggestion now ("生成编码").
  void generateCode();
  // Saves the word: false when refused at once; true when the write is under way. Once it
  // reached the file the fields are emptied for the next word (unless the user has already
  // started one) and `saved` runs; a failed write keeps the fields and shows why.
  bool save(std::function<void()> saved = {});
  bool saving() const { return saving_; }
  void reloaded(const std::string& schema, const std::optional<std::string>& error);
  void refreshSchemas();
  void becameKey();

  const std::string& schema() const { return schema_; }
  const std::u16string& word() const { return word_; }
  const std::u16string& code() const { return code_; }
  const std::string& message() const { return message_; }
  bool canTakeMore() const { return range_.start > 0; }
  bool canTakeFewer() const { return range_.Size() >= 2; }
  bool suggestionScheduled() const { return timer_.IsActive(); }
  bool manualCode() const { return manualCode_; }

 private:
  bool hasUnsavedDraft() const;
  // After any change of the word: a suggestion is due unless the code is the user's.
  void wordChanged();
  void forgetWordSteps();
  void resetRange();
  void scheduleSuggestion();
  void stopTimer();
  void clearSavedFields();
  void saveFinished(const std::optional<platform::Error>& failure,
                    const std::function<void()>& saved);

  AddWordServices services_;
  std::function<void()> changed_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::string schema_;
  std::u16string word_;
  std::u16string code_;
  std::string message_;
  std::u16string savedWord_;
  std::u16string savedCode_;
  std::string savedSchema_;
  // The fields of the save under way.
  std::u16string savingWord_;
  std::u16string savingCode_;
  std::string savingSchema_;
  std::u16string history_;
  TLWordRange range_;
  std::vector<std::u16string> wordUndo_;  // earlier words, the latest last
  std::vector<std::u16string> wordRedo_;
  platform::Timer timer_;
  std::uint64_t suggestGeneration_ = 0;
  bool manualCode_ = false;
  bool saving_ = false;
};

}  // namespace tolvane::user_words
