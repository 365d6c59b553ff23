// The key pipeline of the table session: one event becomes a selection by key, modifier or mouse
// button, a candidate adjustment, a Shift tap or a key for the table compositions, and the
// outcome is written to the client.
#include <stdexcept>

#include "catalog/schema_catalog/schema_catalog.h"
#include "core/table/composition/candidate_output.h"
#include "core/table/composition/candidate_transition.h"
#include "core/table/keys/virtual_keys.h"
#include "core/table/output/chinese_punctuation.h"
#include "core/table/text/text_primitives.h"
#include "frontend/session/document_session.h"
#include "frontend/session/document_session_state.h"
#include "frontend/session/native_input_key.h"
#include "frontend/session/native_output_clock.h"
#include "frontend/session/timer_reminder.h"
#include "platform/key_codes.h"

namespace tolvane::frontend {
namespace {

// Control, Option and Command shortcuts, and anything pressed under Caps Lock, belong to the
// application. handleKeyDown lets them through once the candidate adjustment has had its chance.
constexpr std::uint32_t kHeldModifiers = platform::kModifierCapsLock | platform::kModifierControl |
                                         platform::kModifierOption | platform::kModifierCommand;

// An empty text still counts as handled: the key is consumed and the composition republished, but
// nothing is inserted.
core::PostProcessResult handledWith(std::u16string text) {
  core::PostProcessResult result;
  result.handled = true;
  result.commit = std::move(text);
  return result;
}

// The send history reads only its last entries, but keeps every one; a long session would copy
// an ever longer list on every key. Keeping the newest few hundred leaves what can be read
// (even after a run of Backspaces) and bounds the cost.
constexpr std::size_t kHistoryKept = 256;

// Trimming waits until the list passes twice the limit, so the erase is rare. At 513 entries the
// oldest 257 go and 256 stay, and the next trim comes 257 entries later.
void boundHistory(core::SendHistory& history) {
  if (history.entries.size() > 2 * kHistoryKept) {
    history.entries.erase(history.entries.begin(),
                          history.entries.end() - static_cast<std::ptrdiff_t>(kHistoryKept));
  }
}

// The virtual key of a mouse button (0 left, 1 right, 2 middle, then the next two); 0 for others.
int mouseButtonKey(int button) {
  switch (button) {
    case 0:
      return core::kVirtualKeyLeftButton;
    case 1:
      return core::kVirtualKeyRightButton;
    case 2:
      return core::kVirtualKeyMiddleButton;
    case 3:
      return core::kVirtualKeyXButton1;
    case 4:
      return core::kVirtualKeyXButton2;
    default:
      return 0;
  }
}

}  // namespace

// Caps Lock is routed by its on/off state, not as a held modifier, so its flag changes never reach
// the modifier tracking or the Shift-tap detector.
bool TolvaneDocumentSession::handleEvent(const platform::KeyEvent& event,
                                         platform::TextClient& client) {
  if (!active_ || !ownsClient(client)) {
    return false;
  }
  if (event.type == platform::KeyEventType::kFlagsChanged &&
      event.keyCode == platform::kKeyCodeCapsLock) {
    return handleCapsLock(event);
  }
  return handleModifierOrKey(event, client);
}

bool TolvaneDocumentSession::handleMouseButton(int button, bool down,
                                               platform::TextClient& client) {
  TableState& t = *table_;
  const int key = mouseButtonKey(button);
  if (!active_ || !ownsClient(client) || key == 0) {
    return false;
  }
  // A release is consumed only when its press was, so the application sees either both halves of a
  // click or neither.
  if (!down) {
    return t.selectedMouseButtons.erase(key) > 0;
  }
  // Any press ends a pending Shift tap, even when the button selects nothing: a click made while
  // Shift is held must not toggle the language on release.
  cancelModifierGesture();
  if (t.selectedMouseButtons.count(key) > 0) {
    return true;
  }
  // processKey stands last because it has effects; the cheaper conditions must hold first. The
  // button is remembered only after a successful selection, so a click that picks no candidate
  // goes to the document whole.
  if (chinese() && !raw().empty() && !t.work.upperActive() &&
      t.explicitSelectionKeys.count(key) > 0 && processKey(key, false, true)) {
    t.selectedMouseButtons.insert(key);
    return true;
  }
  return false;
}

bool TolvaneDocumentSession::handleCapsLock(const platform::KeyEvent& event) {
  TableState& t = *table_;
  const bool on = (event.modifierFlags & platform::kModifierCapsLock) != 0;
  // Only a change of state acts. The first event has nothing to compare with, so it counts as a
  // change.
  if (t.capsKnown && t.capsOn == on) {
    return false;
  }
  t.capsKnown = true;
  t.capsOn = on;
  cancelModifierGesture();
  if (raw().empty()) {
    return false;
  }
  // With Caps Lock bound as a selection key, the key picks its candidate. Otherwise processKey
  // gets the plain key and commitOnCapsLock commits the first candidate or the code.
  const bool selects = chinese() && !t.work.upperActive() &&
                       t.selection.Number(core::kVirtualKeyCapsLock).has_value();
  return processKey(core::kVirtualKeyCapsLock, false, selects);
}

// Sorts an event in a fixed order: the release of a modifier that selected, a modifier that
// selects now, the Shift-tap detector, then ordinary keys. A modifier that selects returns before
// observeNativeShift, so one press cannot both choose a candidate and toggle the language.
bool TolvaneDocumentSession::handleModifierOrKey(const platform::KeyEvent& event,
                                                 platform::TextClient& client) {
  TableState& t = *table_;
  TLNativeShift& shift = t.nativeShift;
  const ModifierEvent modifier = shift.modifiers_.Observe(event);
  if (core::IsShiftVirtualKey(modifier.otherSide)) {
    shift.state_.Clear();
  }
  if (modifier.otherSide != 0) {
    t.selectedModifiers.erase(modifier.otherSide);
  }
  if (modifier.code != 0) {
    // The release belongs to a press that was used for selection, so it is swallowed too and does
    // not reach the Shift-tap detector as the end of a tap.
    if (!modifier.pressed) {
      if (t.selectedModifiers.erase(modifier.code) > 0) {
        if (core::IsShiftVirtualKey(modifier.code) && (shift.modifiers_.Held() & 0x3u) == 0) {
          shift.state_.skipOnce = false;
        }
        return true;
      }
    } else {
      if (t.selectedModifiers.count(modifier.code) > 0) {
        return true;
      }
      // A modifier selects only on a real change, in Chinese mode, with a code typed and no
      // upper-case buffer active. The right Windows key must in addition be among the explicitly
      // bound keys; having a selection number is not enough for it.
      const bool selects = modifier.changed && chinese() && !raw().empty() &&
                           !t.work.upperActive() && t.selection.Number(modifier.code) &&
                           (modifier.code != core::kVirtualKeyRightWindows ||
                            t.explicitSelectionKeys.count(core::kVirtualKeyRightWindows) > 0);
      if (selects) {
        // Recorded before processKey runs, so the matching release is recognised above.
        t.selectedModifiers.insert(modifier.code);
        if (core::IsShiftVirtualKey(modifier.code)) {
          shift.state_.skipOnce = true;
        } else {
          TLNativeShift::Observe(shift.state_, event, modifier, false);
        }
        return processKey(modifier.code, false, true);
      }
    }
  }
  observeNativeShift(event, modifier, client);
  // Modifiers that did not select are passed on, after the Shift-tap detector has seen them.
  if (modifier.code != 0) {
    return false;
  }
  switch (event.type) {
    case platform::KeyEventType::kKeyUp:
      // The key-up of an adjustment digit is consumed like its key-down, and removing it lets the
      // next press adjust again.
      return t.heldAdjustments.erase(event.keyCode) > 0;
    case platform::KeyEventType::kKeyDown:
      return handleKeyDown(event);
    default:
      return false;
  }
}

// Applies one adjustment per physical press. The digit is consumed even when the page has no such
// candidate or no handler is installed, so that the shortcut does not leak into the application
// while a code is typed.
bool TolvaneDocumentSession::adjustCandidate(const platform::KeyEvent& event, std::int32_t key) {
  TableState& t = *table_;
  // Auto-repeat is swallowed without a second adjustment; the key code stays in heldAdjustments
  // until its key-up.
  if (event.isRepeat || !t.heldAdjustments.insert(event.keyCode).second) {
    return true;
  }
  const core::CandidatePage page = currentPage();
  // Digits count from 1 and '0' stands for the tenth candidate: '3' gives index 2, '0' gives index
  // 9.
  const std::size_t index = key == '0' ? 9 : static_cast<std::size_t>(key - '1');
  if (index < page.candidates.size() && candidateAdjustmentHandler_) {
    const std::uint32_t flags = event.modifierFlags;
    // The caller admits Option alone, or Control with or without Shift. Option+2 therefore moves
    // the second candidate forward, Control+Shift+2 deletes it and Control+2 puts it on top.
    const std::u16string operation = (flags & platform::kModifierOption) != 0  ? u"{前移}"
                                     : (flags & platform::kModifierShift) != 0 ? u"{删除}"
                                                                               : u"{置顶}";
    const std::u16string code =
        t.work.mixedActive() ? t.work.mixed->Decoded().openCode : t.work.composition.Code();
    candidateAdjustmentHandler_(operation, code,
                                std::u16string(core::CandidateCommitText(page.candidates[index])));
  }
  return true;
}

bool TolvaneDocumentSession::handleKeyDown(const platform::KeyEvent& event) {
  TableState& t = *table_;
  // A message from an earlier adjustment lasts until the next key-down.
  adjustmentError_.clear();
  const std::int32_t key = TLNativeInputKey(event);
  const std::uint32_t flags = event.modifierFlags;
  const bool shifted = (flags & platform::kModifierShift) != 0;
  const bool control = (flags & platform::kModifierControl) != 0;
  const bool option = (flags & platform::kModifierOption) != 0;
  // Must come before the test for held modifiers below, which would hand every Control or Option
  // digit to the application. Pinyin and upper-case input are excluded.
  if ((flags & (platform::kModifierCapsLock | platform::kModifierCommand)) == 0 && chinese() &&
      !t.work.pinyinActive() && !t.work.upperActive() && !raw().empty() && key >= '0' &&
      key <= '9' && ((control && !option) || (option && !shifted && !control))) {
    return adjustCandidate(event, key);
  }
  if ((flags & kHeldModifiers) != 0) {
    // After a shortcut the text before the caret may no longer end with the digit last seen, so
    // punctuation must not be chosen as if it followed one.
    t.work.output.endsWithDigit = false;
    return false;
  }
  const char16_t character =
      event.charactersIgnoringModifiers.size() == 1 ? event.charactersIgnoringModifiers[0] : 0;
  std::int32_t virtualKey = TLNativeSelectionVirtualKey(event.keyCode, character);
  // The physical key counts only when it is configured as a selection key; in all other cases the
  // ordinary translation of the event is used.
  if (virtualKey == 0 || !t.selection.Number(virtualKey)) {
    virtualKey = key;
  }
  if (virtualKey == 0) {
    t.work.output.endsWithDigit = false;
    return false;
  }
  // In English mode the application inserts the character itself. The output state and send
  // history are still updated, so that Chinese punctuation and quotes continue from the right
  // context after switching back.
  if (t.english) {
    t.work.output.Observe(virtualKey, true, false, u"", shifted, false, false, false);
    if (virtualKey == core::kVirtualKeyBackspace) {
      t.work.history.Backspace();
    } else {
      t.work.history.AppendPassThrough(virtualKey, shifted, false, false, false, false);
    }
    boundHistory(t.work.history);
    return false;
  }
  return processKey(virtualKey, shifted, false);
}

// Runs one key as a transaction: the steps change a copy of the working state, and
// finishHandledKey or passKeyThrough decides which parts reach t.work. `modifierSelection` marks a
// selection by modifier, mouse button or candidate index; a negative key is such an index. Returns
// true when the key is consumed.
bool TolvaneDocumentSession::processKey(int key, bool shifted, bool modifierSelection) {
  // Declared first, so it is released last: input options cannot change between reading the
  // candidates and writing the text.
  TLSettingsInputScope scope;
  TableState& t = *table_;
  if (!t.schema) {
    return false;
  }
  // The pinyin lexicon is fetched from the catalog on each key but left alone while pinyin is
  // being typed, so a reload cannot change the candidates under a half-typed code.
  if (!t.work.pinyinActive() && catalog::TLCatalog && catalog::TLCatalog->pinyinLexicon()) {
    setPinyinLexicon(catalog::TLCatalog->pinyinLexicon());
  }
  // Copied after the lexicon update above, so the copy includes whatever that changed.
  Working work = t.work;
  // Commands left by an earlier key whose write failed must not be scheduled with this one.
  t.pendingTimers->clear();
  // Only Backspace and the quote key keep the reverted-quote marks; after any other key EmitQuote
  // must not rely on them.
  if (key != core::kVirtualKeyBackspace && key != core::kVirtualKeyQuote) {
    work.history.singleReverted = false;
    work.history.doubleReverted = false;
  }
  core::OutputContext context = keyOutputContext(work);
  // Taken before the steps below can end the composition; finishHandledKey needs it to remove
  // marked text that is no longer wanted.
  const bool wasComposing = work.composing();

  std::optional<core::PostProcessResult> result;
  if (modifierSelection) {
    result = selectByModifier(key, work, context);
    if (!result) {
      // A selection that found nothing drops the copy, so the typed code and the history stay as
      // they were.
      return false;
    }
  } else if (key == core::kVirtualKeyCapsLock) {
    result = commitOnCapsLock(work, context);
  } else {
    result = composeKey(key, shifted, work, context);
  }
  // Punctuation is tried only when no composition took the key and none is open, so a symbol
  // cannot slip in beside an unfinished code.
  if ((!result || !result->handled) && !work.composing()) {
    if (std::optional<std::u16string> symbol = chineseSymbol(key, shifted, work)) {
      result = handledWith(std::move(*symbol));
    }
  }
  if (!result || !result->handled) {
    return passKeyThrough(key, shifted, work);
  }
  return finishHandledKey(key, shifted, work, result->commit, wasComposing);
}

core::OutputContext TolvaneDocumentSession::keyOutputContext(Working& work) {
  core::OutputContext context;
  context.afterDigit = work.output.endsWithDigit;
  context.lastText = work.output.lastText;
  // The callback refers to `work`, so the context must not outlive the working copy; processKey
  // keeps both as locals.
  context.random = [&work](std::size_t count) -> std::size_t {
    return count == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, count - 1)(work.random);
  };
  context.clock = TLNativeOutputClock;
  return context;
}

// A selection by modifier key or mouse button: the chosen candidate of the page, or none.
std::optional<core::PostProcessResult> TolvaneDocumentSession::selectByModifier(
    int key, Working& work, core::OutputContext& context) {
  TableState& t = *table_;
  const core::CandidatePage page = work.page(t.schema.get(), *t.pinyinLexicon, t.settings);
  std::u16string text;
  if (key < 0) {
    // selectCandidate passes a candidate index as its complement.
    const std::size_t index = ~static_cast<std::size_t>(key);
    if (index < page.candidates.size()) {
      text = core::CandidateOutputText(page.candidates[index], context);
    }
  } else {
    const core::SelectionOutcome outcome = t.selection.Select(key, page.candidates, context);
    if (outcome.handled) {
      text = outcome.text;
    }
  }
  // No candidate, or one with empty output, is a refusal. It must be detected before clearTyped,
  // which would lose the code.
  if (text.empty()) {
    return std::nullopt;
  }
  if (work.mixedActive()) {
    text = work.mixed->Decoded().ComposeChinese(text, u"");
  }
  work.clearTyped();
  return handledWith(std::move(text));
}

// Caps Lock commits the first candidate of what is typed, or the typed code itself.
std::optional<core::PostProcessResult> TolvaneDocumentSession::commitOnCapsLock(
    Working& work, core::OutputContext& context) {
  TableState& t = *table_;
  // The order matches the priority in composeKey: upper-case buffer, mixed input, pinyin, then the
  // table code.
  std::u16string source = work.upperActive()    ? work.upper->Buffer()
                          : work.mixedActive()  ? work.mixed->Decoded().openCode
                          : work.pinyinActive() ? work.pinyin.Code()
                                                : work.composition.Code();
  const bool pinyin = !work.upperActive() && !work.mixedActive() && work.pinyinActive();
  std::u16string_view code = source;
  // The marker is removed only for the lookup. `source` keeps it, so if no candidate is found the
  // text is committed as typed, marker included.
  if (pinyin && !code.empty() && code.front() == core::PinyinComposition::kMarker) {
    code.remove_prefix(1);
  }
  const core::CandidatePage first =
      core::ReadCandidatePage(pinyin ? *t.pinyinLexicon : t.schema->lexicon, code, 0, 1);
  std::u16string text =
      first.candidates.empty() ? source : core::CandidateOutputText(first.candidates[0], context);
  if (work.mixedActive()) {
    text = work.mixed->Decoded().ComposeChinese(text, u"");
  }
  work.clearTyped();
  work.upper->Clear();
  return handledWith(std::move(text));
}

// The key for the composition that is active, or the one it starts.
std::optional<core::PostProcessResult> TolvaneDocumentSession::composeKey(
    int key, bool shifted, Working& work, core::OutputContext& context) {
  TableState& t = *table_;
  const core::SchemaLexicon& schema = *t.schema;
  const core::CompactLexicon& pinyinLexicon = *t.pinyinLexicon;
  const core::OrdinarySettings& settings = t.settings;
  auto commitThenSymbol = [&](std::int32_t symbolKey, bool symbolShift,
                              const std::u16string& candidate) {
    return core::CommitCandidateThenSymbol(symbolKey, symbolShift, candidate, work.composition,
                                           work.pinyin, schema, pinyinLexicon, settings,
                                           t.backQuery, work.output, context, u"", false);
  };
  if (work.upperActive()) {
    return work.upper->KeyDown(key, shifted, settings.tabClear);
  }
  // A shifted letter starts upper-case input only when nothing is typed; within a code the active
  // composition decides what it means.
  if (!work.typed() && shifted && core::IsLetterVirtualKey(key)) {
    return work.upper->Start(static_cast<char16_t>(key));
  }
  if (work.mixedActive()) {
    return work.mixed->KeyDown(key, shifted, schema, pinyinLexicon, settings,
                               settings.mixedDecoderEpoch, t.selection, work.composition,
                               work.pinyin, t.backQuery, work.output, work.history, context);
  }
  if (work.composition.Code().empty() && !work.pinyinActive() && settings.mixedInput && !shifted &&
      core::IsLetterVirtualKey(key)) {
    // Letter keys carry the code of the capital, so 'B' (66) becomes 'b' (98) here.
    work.mixed->Start(static_cast<char16_t>(key - 'A' + 'a'), settings.maxCodeLength,
                      settings.mixedDecoderEpoch);
    return handledWith(u"");
  }
  if (work.pinyinActive()) {
    return work.pinyin.KeyDown(key, shifted, t.backQuery, pinyinLexicon, settings, t.selection,
                               work.output, work.history, commitThenSymbol, context);
  }
  // With an empty code the grave key can open a short symbol or a pinyin lookup. The schema's
  // short symbol goes first, and pinyin starts only when the schema declines.
  if (key == core::kVirtualKeyGrave && work.composition.Code().empty() && !shifted && t.backQuery &&
      pinyinLexicon.CodeCount() > 0) {
    std::optional<core::PostProcessResult> result =
        work.composition.StartShortSymbol(key, false, schema, settings, context);
    if (!result) {
      result = work.pinyin.Start();
    }
    return result;
  }
  std::optional<core::PostProcessResult> result = work.composition.KeyDown(
      key, shifted, schema, settings, t.selection, work.output, work.history, context);
  // A grave key the table composition declined ends the code: the first candidate is committed,
  // followed by the symbol. Without candidates the candidate text is empty.
  if (!result && key == core::kVirtualKeyGrave && !work.composition.Code().empty()) {
    const core::CandidatePage page = work.composition.Page(schema, settings);
    result = commitThenSymbol(core::kVirtualKeyGrave, shifted,
                              page.candidates.empty() ? u"" : page.candidates[0]);
  }
  return result;
}

// The punctuation a key no composition took stands for, when nothing is typed.
std::optional<std::u16string> TolvaneDocumentSession::chineseSymbol(int key, bool shifted,
                                                                    Working& work) {
  const core::OrdinarySettings& settings = table_->settings;
  // Quotes come from the send history, which tracks whether an opening or a closing one is due.
  if (key == core::kVirtualKeyQuote) {
    return work.history.EmitQuote(shifted);
  }
  if (shifted) {
    return core::ResolveShiftChineseSymbol(key, settings.englishPunctuation);
  }
  return core::ResolveChineseSymbol(key, settings.englishPunctuation, settings.slashIsDunhao,
                                    work.output);
}

// A key no one took goes to the application; the output state and send history still see it.
bool TolvaneDocumentSession::passKeyThrough(int key, bool shifted, Working& work) {
  TableState& t = *table_;
  work.output.Observe(key, true, false, u"", shifted, false, false, false);
  if (key == core::kVirtualKeyBackspace) {
    work.history.Backspace();
  } else {
    work.history.AppendPassThrough(key, shifted, false, false, false, false);
  }
  boundHistory(work.history);
  // Only output state and history are kept. Other changes to the copy are dropped, since the key
  // was not handled.
  t.work.output = std::move(work.output);
  t.work.history = std::move(work.history);
  return false;
}

// Writes the outcome and then moves the copy into t.work. Insertion comes first, so when the
// client refuses the text the new compositions have not replaced the old ones.
bool TolvaneDocumentSession::finishHandledKey(std::int32_t key, bool shifted, Working& work,
                                              const std::u16string& text, bool wasComposing) {
  TableState& t = *table_;
  // Raised before the write, so a candidate action quoting the earlier revision is refused from
  // here on.
  ++revision_;
  const bool action = core::IsOutputActionMacro(text);
  writingDocument_ = true;
  try {
    // An action word such as "{添加}" is not inserted and leaves no trace in output state or
    // history; it goes to the action handler below.
    if (!action && !text.empty()) {
      client_->insertText(text, nextDocumentReplacementRange(*client_));
      work.history.Append(text);
    }
    if (!action) {
      work.output.Observe(key, true, true, text, shifted, false, false, false);
    }
    t.work.composition = std::move(work.composition);
    t.work.pinyin = std::move(work.pinyin);
    t.work.mixed = std::move(work.mixed);
    t.work.upper = std::move(work.upper);
    // publishMarked takes no argument and reads the session, so the compositions must be in place
    // by now. It also runs when a composition has just ended, to clear its marked text.
    if (wasComposing || t.work.composing()) {
      publishMarked();
    }
    // Storing the advanced generator keeps the next key from repeating the same random choices.
    t.work.random = work.random;
    if (!action) {
      boundHistory(work.history);
      t.work.output = std::move(work.output);
      t.work.history = std::move(work.history);
      recordCommittedText(text);
    }
  } catch (const TextClientFailure&) {
    abandonDocumentEvent();
    writingDocument_ = false;
    // The key stays consumed after a failed write; the application would otherwise insert it as
    // plain text on top of the abandoned composition.
    return true;
  } catch (...) {
    writingDocument_ = false;
    throw;
  }
  if (key == core::kVirtualKeyCapsLock) {
    t.english = false;
  }
  // Reached only after a successful write, so a timer never starts for text that was not
  // delivered. The list is emptied before the commands run.
  const std::vector<std::u16string> timers = std::move(*t.pendingTimers);
  t.pendingTimers->clear();
  for (const std::u16string& command : timers) {
    TLScheduleTimerCommand(command);
  }
  // Called after the new state is stored, so the handler sees the session as the key left it.
  if (action && actionHandler_) {
    actionHandler_(text);
  }
  writingDocument_ = false;
  return true;
}

}  // namespace tolvane::frontend
