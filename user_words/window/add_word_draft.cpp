/*
 * Keeps the state of the add-word form and decides when a code is suggested, when the user's own
 * code is left alone and when the fields may be emptied. Edits, undo, redo and range changes all
 * end in wordChanged, which starts a delay; when it expires, generateCode asks the service and
 * accepts the answer only if the generation is unchanged. A save works on a copy of the fields, so
 * its result can be compared with what the user has typed since. Callbacks that may arrive late
 * hold a weak reference to alive_ and do nothing once the draft is gone.
 */
#include "user_words/window/add_word_draft.h"

#include <utility>

#include "core/table/text/text_primitives.h"

namespace tolvane::user_words {
namespace {

constexpr char kInitialMessage[] =
    "词条保存在独立用户词库，不改随包码表。保存后后台更新，当前输入完成后应用。";
constexpr char kDraftKept[] =
    "已保留当前加词草稿；没有覆盖为文档选中文字。保存并关闭窗口后可再次带入。";
constexpr char kRangeWithManualCode[] = "词条范围已调整，手动编码已保留，请确认后保存。";
constexpr char kTypeAWord[] = "输入词条后自动生成建议编码，也可手动填写。";
constexpr char kSuggesting[] = "正在按此方案的构词规则生成编码…";
constexpr char kSuggested[] =
    "已生成建议编码，可修改后保存。手动改码后，修改词条不会覆盖手动编码。";
constexpr char kNoSuggestion[] = "没有可用的构词编码，请手动填写。";
constexpr char kSchemaUnavailable[] = "原方案不可用，草稿保留。";
constexpr char kSaving[] = "正在保存词条…";
constexpr char kSaved[] = "词条已保存，正在后台更新码表；当前输入完成后应用。";
constexpr char kSaveFailed[] = "保存失败，输入已保留。";
constexpr char kReloaded[] = "用户词库已更新。正在组字的文档会在本次输入完成后使用新词条。";
constexpr char kSchemaRemoved[] = "原方案已移除，草稿保留。";

}  // namespace

void TLWordRange::Reset(std::u16string_view text) {
  elements.clear();
  const std::vector<std::uint64_t> starts = core::TextElementStarts(text);
  // Each element runs to the start of the next and the last one to the end of the text: starts 0,
  // 1, 3 in a text of 4 units give lengths 1, 2 and 1.
  for (std::size_t index = 0; index < starts.size(); ++index) {
    const std::size_t from = starts[index];
    const std::size_t to = index + 1 < starts.size() ? starts[index + 1] : text.size();
    elements.emplace_back(text.substr(from, to - from));
  }
  start = 0;
  end = elements.size();
}

std::u16string TLWordRange::Joined() const {
  std::u16string text;
  for (std::size_t index = start; index < end; ++index) {
    text += elements[index];
  }
  return text;
}

std::u16string TLTailTextElements(std::u16string_view text, std::size_t count) {
  if (text.empty() || count == 0) {
    return {};
  }
  const std::vector<std::uint64_t> starts = core::TextElementStarts(text);
  // With 25 elements and a count of 20, starts[5] is the cut, which drops the oldest five without
  // splitting a grapheme cluster.
  return std::u16string(starts.size() <= count ? text : text.substr(starts[starts.size() - count]));
}

TLAddWordDraft::TLAddWordDraft(AddWordServices services, std::function<void()> changed)
    : services_(std::move(services)), changed_(std::move(changed)), message_(kInitialMessage) {
  // Filling in the default here lets scheduleSuggestion call startTimer without a check.
  if (!services_.startTimer) {
    services_.startTimer = platform::Timer::OneShot;
  }
}

TLAddWordDraft::~TLAddWordDraft() {
  // Dropping the only strong reference makes every outstanding callback fail its lock, so a late
  // suggestion or save result cannot touch the destroyed draft.
  alive_.reset();
  timer_.Cancel();
}

// Fields equal to the last successful save do not count as unsaved, and neither does a schema with
// both word and code empty.
bool TLAddWordDraft::hasUnsavedDraft() const {
  return (!word_.empty() || !code_.empty()) &&
         !(word_ == savedWord_ && code_ == savedCode_ && schema_ == savedSchema_);
}

void TLAddWordDraft::resetRange() {
  range_.Reset(history_);
  // Proposes the last two elements: five elements give the range 3 to 5, a single one gives 0 to
  // 1, and the test prevents unsigned underflow.
  range_.start = range_.end < 2 ? 0 : range_.end - 2;
}

void TLAddWordDraft::stopTimer() {
  timer_.Cancel();
}

void TLAddWordDraft::prepare(const std::string& schema, const std::optional<std::u16string>& word,
                             const std::optional<std::u16string>& history, bool windowVisible) {
  refreshSchemas();
  if (windowVisible || hasUnsavedDraft()) {
    if (word && !word->empty()) {
      message_ = kDraftKept;
    }
    return;
  }
  schema_ = schema;
  history_ = TLTailTextElements(history.value_or(u""), kHistoryElements);
  resetRange();
  std::u16string taken = word.value_or(u"");
  // A word passed in wins; the history is the fallback.
  if (taken.empty() && !history_.empty()) {
    taken = range_.Joined();
  }
  // Nothing usable leaves word and code as they are, though the schema, history and range already
  // belong to the new request.
  if (taken.empty() || taken.size() > kMaxDraftWordLength) {
    return;
  }
  ++suggestGeneration_;
  stopTimer();
  manualCode_ = false;
  word_ = std::move(taken);
  forgetWordSteps();
  scheduleSuggestion();
}

void TLAddWordDraft::wordEdited(std::u16string word) {
  if (word != word_) {
    // Undo and redo together never exceed the cap, because each only moves steps to the other;
    // testing for equality is therefore enough. The oldest step goes first.
    if (wordUndo_.size() == kWordUndoSteps) {
      wordUndo_.erase(wordUndo_.begin());
    }
    wordUndo_.push_back(std::exchange(word_, std::move(word)));
    wordRedo_.clear();
  }
  wordChanged();
}

void TLAddWordDraft::wordChanged() {
  // The generation moves even when the code is manual, so an answer still on its way cannot
  // overwrite it.
  ++suggestGeneration_;
  stopTimer();
  if (!manualCode_) {
    scheduleSuggestion();
  }
}

bool TLAddWordDraft::undoWord() {
  if (wordUndo_.empty()) {
    return false;
  }
  wordRedo_.push_back(std::exchange(word_, std::move(wordUndo_.back())));
  wordUndo_.pop_back();
  wordChanged();
  return true;
}

bool TLAddWordDraft::redoWord() {
  if (wordRedo_.empty()) {
    return false;
  }
  wordUndo_.push_back(std::exchange(word_, std::move(wordRedo_.back())));
  wordRedo_.pop_back();
  wordChanged();
  return true;
}

void TLAddWordDraft::forgetWordSteps() {
  wordUndo_.clear();
  wordRedo_.clear();
}

void TLAddWordDraft::codeEdited(std::u16string code) {
  code_ = std::move(code);
  ++suggestGeneration_;
  stopTimer();
  // Emptying the field hands the code back to the suggestions, but the next one waits for a word
  // change or an explicit request.
  manualCode_ = !code_.empty();
}

bool TLAddWordDraft::adjustRange(bool more) {
  if (more ? !canTakeMore() : !canTakeFewer()) {
    return false;
  }
  // Only the start moves; the range stays anchored at the end of the history. For "abcde" at 3 to
  // 5, more gives "cde" and fewer gives "e". The result replaces whatever is in the word field, as
  // one undoable step.
  range_.start = more ? range_.start - 1 : range_.start + 1;
  wordEdited(range_.Joined());
  if (manualCode_) {
    message_ = kRangeWithManualCode;
  }
  return true;
}

void TLAddWordDraft::scheduleSuggestion() {
  // The old code goes at once, so it cannot be saved with the new word during the delay.
  code_.clear();
  if (word_.empty()) {
    message_ = kTypeAWord;
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  timer_ = services_.startTimer(kSuggestionDelay, [this, alive] {
    if (alive.lock()) {
      generateCode();
      if (changed_) {
        changed_();
      }
    }
  });
}

void TLAddWordDraft::generateCode() {
  stopTimer();
  manualCode_ = false;
  // The generation and message are set before the service is called, so even an immediate answer
  // is accepted and its message is not overwritten.
  const std::uint64_t generation = ++suggestGeneration_;
  code_.clear();
  message_ = kSuggesting;
  if (!services_.suggestCode) {
    message_ = kNoSuggestion;
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  services_.suggestCode(word_, schema_,
                        [this, alive, generation](const std::u16string& code,
                                                  const std::optional<std::string>& message) {
                          if (!alive.lock() || generation != suggestGeneration_) {
                            return;
                          }
                          code_ = code;
                          message_ = message ? *message : code.empty() ? kNoSuggestion : kSuggested;
                          if (changed_) {
                            changed_();
                          }
                        });
}

bool TLAddWordDraft::save(std::function<void()> saved) {
  if (saving_) {
    return false;  // the buttons wait for the save under way
  }
  if (!services_.nativeSchema || !services_.nativeSchema(schema_)) {
    message_ = kSchemaUnavailable;
    return false;
  }
  platform::Error error;
  // Cleared so that an empty message after a refusal means the service gave no reason, and the
  // general text is shown.
  error.message.clear();
  const auto finished = [alive = std::weak_ptr<bool>(alive_), this,
                         saved = std::move(saved)](const std::optional<platform::Error>& failure) {
    if (alive.lock()) {
      saveFinished(failure, saved);
    }
  };
  if (!services_.addWord || !services_.addWord(word_, code_, schema_, &error, finished)) {
    message_ = error.message.empty() ? kSaveFailed : error.message;
    return false;
  }
  // The flag and the copied fields are set after addWord returns, so the completion must not run
  // inside that call.
  saving_ = true;
  savingWord_ = word_;
  savingCode_ = code_;
  savingSchema_ = schema_;
  message_ = kSaving;
  return true;
}

void TLAddWordDraft::saveFinished(const std::optional<platform::Error>& failure,
                                  const std::function<void()>& saved) {
  saving_ = false;
  if (failure) {
    message_ = failure->message.empty() ? kSaveFailed : failure->message;
  } else {
    savedWord_ = savingWord_;
    savedCode_ = savingCode_;
    savedSchema_ = savingSchema_;
    message_ = kSaved;
    // A word the user began while the save was under way is theirs to keep.
    if (word_ == savedWord_ && code_ == savedCode_ && schema_ == savedSchema_) {
      // Invalidates a suggestion still pending for the saved word; otherwise it could put a code
      // into the emptied form.
      ++suggestGeneration_;
      stopTimer();
      clearSavedFields();
    }
  }
  // The window is refreshed before `saved` runs, so it already shows the result when it is hidden
  // or gets the focus.
  if (changed_) {
    changed_();
  }
  if (!failure && saved) {
    saved();
  }
}

void TLAddWordDraft::clearSavedFields() {
  word_.clear();
  // The history survives a save, so characters can be taken from it again for the next word.
  resetRange();
  code_.clear();
  manualCode_ = false;
  forgetWordSteps();
}

void TLAddWordDraft::reloaded(const std::string& schema, const std::optional<std::string>& error) {
  if (schema == schema_) {
    message_ = error.value_or(kReloaded);
  }
}

void TLAddWordDraft::refreshSchemas() {
  // Only the message changes; the schema and fields stay, and save repeats this check before it
  // writes.
  if (!schema_.empty() && (!services_.nativeSchema || !services_.nativeSchema(schema_))) {
    message_ = kSchemaRemoved;
  }
}

void TLAddWordDraft::becameKey() {
  refreshSchemas();
  if (services_.refreshNativeSchemas) {
    services_.refreshNativeSchemas();
  }
}

}  // namespace tolvane::user_words
