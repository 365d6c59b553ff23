// How a sentence session routes each key event: to the host, to the application, or to the
// host after a short wait for the updates still on their way.

#include <algorithm>

#include "core/table/keys/virtual_keys.h"
#include "core/table/output/chinese_punctuation.h"
#include "core/table/output/output_state.h"
#include "frontend/sentence_session/sentence_session.h"
#include "frontend/session/native_input_key.h"
#include "frontend/session/selection_modifiers.h"
#include "platform/key_codes.h"
#include "platform/system_beep.h"

namespace tolvane::frontend {
namespace {

using platform::KeyEvent;

// Shift is left out because it is part of ordinary typing. With Caps Lock on, each key press
// therefore goes to the application.
constexpr std::uint32_t kHeldModifierMask = platform::kModifierCapsLock |
                                            platform::kModifierControl | platform::kModifierOption |
                                            platform::kModifierCommand;

constexpr auto kConfirmWait = std::chrono::seconds(1);
constexpr auto kSpaceWait = std::chrono::milliseconds(8);

bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Covers code units below U+0020, such as a carriage return, and U+007F.
bool HasControlCharacter(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

sentence_host::SentenceKey ObservedKey(std::int32_t virtualKey, bool shift) {
  sentence_host::SentenceKey key;
  key.virtualKey = virtualKey;
  key.shift = shift;
  key.observeOnly = true;
  return key;
}

}  // namespace

// True means the session consumed the event, false that the application should handle it. Caps
// Lock is tested before the Shift observer, as it is also a modifier change.
bool TolvaneSentenceSession::handleEvent(const KeyEvent& event, platform::TextClient& client) {
  if (!ownsClient(client) || !active_)
    return false;
  if (event.type == platform::KeyEventType::kFlagsChanged &&
      event.keyCode == platform::kKeyCodeCapsLock)
    return handleCapsLock(event);
  if (observeNativeShift(event, client))
    return false;
  if (event.type != platform::KeyEventType::kKeyDown)
    return false;
  return handleKeyDown(event);
}

// Caps Lock commits the composition as literal text; the key itself goes to the application.
bool TolvaneSentenceSession::handleCapsLock(const KeyEvent& event) {
  const bool on = (event.modifierFlags & platform::kModifierCapsLock) != 0;
  // activate clears capsKnown_, so the first Caps Lock event after it counts as a change whatever
  // its state.
  const bool changed = !capsKnown_ || on != capsOn_;
  capsOn_ = on;
  capsKnown_ = true;
  resetNativeShift();
  // The wait gives the literal text a chance to land before the keys that follow, which will go
  // straight to the application. The event is passed on even if the wait runs out.
  if (changed && requestedChinese_ && (!raw_.empty() || !idle())) {
    ensureHost();
    sentence_host::SentenceKey key;
    key.literal = true;
    if (push(std::move(key)))
      deliverPendingUntil(Clock::now() + kConfirmWait);
    else
      platform::SystemBeep();
  }
  return false;
}

bool TolvaneSentenceSession::handleKeyDown(const KeyEvent& event) {
  consumeTermination();
  // The flag serves one key press: it is read and cleared here even when the key is then passed
  // on.
  const bool afterCommit = std::exchange(afterTextCommit_, false);
  if ((event.modifierFlags & kHeldModifierMask) != 0) {
    if (requestedChinese_)
      observePassThrough(0, false);
    return false;
  }
  const bool confirming = event.keyCode == platform::kKeyCodeReturn ||
                          event.keyCode == platform::kKeyCodeKeypadEnter ||
                          event.keyCode == platform::kKeyCodeTab;
  const std::u16string& plain = event.charactersIgnoringModifiers;
  const bool shiftedLetter = (event.modifierFlags & platform::kModifierShift) != 0 &&
                             plain.size() == 1 && IsAsciiLetter(plain[0]);

  // While code or work is pending, or just after a commit, a shifted letter goes through the host
  // to keep its place in the typed order. If the push is refused the key is still swallowed, with
  // a beep, so that it cannot overtake earlier input.
  if (shiftedLetter && requestedChinese_ && !event.characters.empty() &&
      (afterCommit || !raw_.empty() || !idle())) {
    ensureHost();
    sentence_host::SentenceKey key;
    key.virtualKey = TLNativeInputKey(event);
    key.shift = true;
    key.characters = event.characters;
    if (push(std::move(key)))
      ++revision_;
    else
      platform::SystemBeep();
    return true;
  }
  if (confirming || shiftedLetter) {
    // Everything typed before must be in the document before this key decides anything.
    if (!deliverPendingUntil(Clock::now() + kConfirmWait) || !requestedChinese_)
      return false;
    // raw_ is read only after the wait, because receive may have changed it. If it is empty,
    // Return, Tab or the capital belongs to the application and the host merely observes a key.
    if (raw_.empty()) {
      observePassThrough(0, false);
      return false;
    }
    return handleChineseKey(event);
  }
  return requestedChinese_ ? handleChineseKey(event) : handleEnglishKey(event);
}

// English mode: keys go to the application, unless sentence work is pending; then they queue
// behind it so that they land in the order typed.
bool TolvaneSentenceSession::handleEnglishKey(const KeyEvent& event) {
  if (idle())
    return false;
  sentence_host::SentenceKey key;
  if (event.keyCode == platform::kKeyCodeDelete) {
    key.virtualKey = core::kVirtualKeyBackspace;
  } else {
    const std::u16string& text = event.characters;
    // Keys with no printable text, such as arrows, cannot be queued as text. Passing them on would
    // let them act before the pending text arrives, so they are refused with a beep.
    if (text.empty() || HasControlCharacter(text) ||
        std::any_of(text.begin(), text.end(), platform::IsFunctionKeyCharacter)) {
      platform::SystemBeep();
      return true;
    }
    key.englishText = text;
  }
  ensureHost();
  if (push(std::move(key)))
    ++revision_;
  else
    platform::SystemBeep();
  return true;
}

// A series of filters returns false for keys the application should handle; what is left goes to
// the host as a virtual key or as plain text.
bool TolvaneSentenceSession::handleChineseKey(const KeyEvent& event) {
  const std::uint16_t code = event.keyCode;
  const bool arrow = code == platform::kKeyCodeDownArrow || code == platform::kKeyCodeUpArrow;
  // Up and Down belong to the host only while a sentence page with candidates is showing;
  // otherwise they move the application's caret.
  const bool pagingArrow = arrow && sentencePage_ && !candidates_.empty();
  if (code == platform::kKeyCodeHome || code == platform::kKeyCodeForwardDelete ||
      code == platform::kKeyCodeEnd || code == platform::kKeyCodeLeftArrow ||
      code == platform::kKeyCodeRightArrow || (arrow && !pagingArrow)) {
    observePassThrough(0, false);
    return false;
  }
  const std::u16string& plain = event.charactersIgnoringModifiers;
  // Page Up and Page Down are let past this filter because the page-key setting decides about them
  // below.
  if (plain.size() == 1 && platform::IsFunctionKeyCharacter(plain[0]) &&
      code != platform::kKeyCodePageUp && code != platform::kKeyCodePageDown && !pagingArrow) {
    return false;
  }
  std::int32_t virtualKey =
      pagingArrow
          ? (code == platform::kKeyCodeDownArrow ? core::kVirtualKeyDown : core::kVirtualKeyUp)
          : TLNativeInputKey(event);
  // A numpad digit replaces the virtual key found above, while a numpad operator goes to the
  // application.
  const std::int32_t selectionKey = TLNativeSelectionVirtualKey(code, 0);
  if (core::IsNumpadDigitVirtualKey(selectionKey)) {
    virtualKey = selectionKey;
  } else if (core::IsNumpadOperatorVirtualKey(selectionKey)) {
    observePassThrough(0, false);
    return false;
  }
  if ((virtualKey == core::kVirtualKeyPageUp || virtualKey == core::kVirtualKeyPageDown) &&
      pageKeys_ != u"PageUp/PageDown")
    return false;
  const bool shift = (event.modifierFlags & platform::kModifierShift) != 0;
  const bool punctuation = core::IsChinesePunctuationKey(virtualKey, shift);

  // With nothing composed or pending, only an unshifted letter or a Chinese punctuation key starts
  // work. Other keys go to the application, and those with a virtual key are also reported to the
  // host.
  if (raw_.empty() && idle()) {
    if (virtualKey == 0)
      return false;
    if ((shift || !core::IsLetterVirtualKey(virtualKey)) && !punctuation) {
      observePassThrough(virtualKey, shift);
      return false;
    }
  }
  // Beyond this point a key without a virtual key can still carry characters, so it joins the
  // composition as text.
  if (virtualKey == 0)
    return pushTextKey(event);
  return pushTypedKey(event, virtualKey, shift, punctuation);
}

bool TolvaneSentenceSession::pushTypedKey(const KeyEvent& event, std::int32_t virtualKey,
                                          bool shift, bool punctuation) {
  ensureHost();
  // Escape first tries to call back a commit that is still waiting. If that works the key is used
  // up, and no Escape is queued to drop the code as well. ensureHost has just made sure that host_
  // is set.
  if (virtualKey == core::kVirtualKeyEscape && host_->CancelPendingCommit()) {
    ++revision_;
    clearCandidates();
    return true;
  }
  // Taken before the push, since the pushed key itself can make the host busy.
  const bool working = !raw_.empty() || !idle();
  const bool letter = !shift && core::IsLetterVirtualKey(virtualKey);
  // The early mark is only for the first character. When code is already shown, the worker's
  // update must replace the mark.
  const bool mayMarkAtOnce = (letter || punctuation) && raw().empty() && !writingDocument_;
  bool quiet = false;
  sentence_host::SentenceKey key;
  key.virtualKey = virtualKey;
  key.shift = shift;
  key.punctuation = punctuation;
  if (!push(std::move(key), mayMarkAtOnce ? &quiet : nullptr)) {
    platform::SystemBeep();
    return true;
  }
  ++revision_;
  // On a sentence page the old candidates stay visible until the next update, except after Escape,
  // which clears them at once.
  if (virtualKey == core::kVirtualKeyEscape || !sentencePage_)
    clearCandidates();
  if (mayMarkAtOnce && quiet) {
    // Letter virtual keys count from 'A', so 'N' (78) gives 78 - 65 + 97 = 110, which is 'n'.
    // Punctuation shows the event's own character.
    markFirstInput(letter ? std::u16string(1, static_cast<char16_t>(virtualKey - 'A' + 'a'))
                          : event.charactersIgnoringModifiers);
  }
  // Space often commits, so a short wait lets the text land within this event. A timeout does no
  // harm: the host's notification delivers the update later.
  if (virtualKey == core::kVirtualKeySpace && working)
    deliverPendingUntil(Clock::now() + kSpaceWait);
  return true;
}

// Text that is empty or holds control characters is swallowed with a beep, because a composition
// or pending work exists at this point.
bool TolvaneSentenceSession::pushTextKey(const KeyEvent& event) {
  ensureHost();
  if (event.characters.empty() || HasControlCharacter(event.characters)) {
    platform::SystemBeep();
    return true;
  }
  sentence_host::SentenceKey key;
  key.text = event.characters;
  if (!push(std::move(key)))
    platform::SystemBeep();
  ++revision_;
  clearCandidates();
  return true;
}

bool TolvaneSentenceSession::deliverPendingUntil(Clock::time_point deadline) {
  // host_ is read afresh on each turn, because receive can end or replace the host. The write flag
  // is tested before waiting, so a call made from inside a document write returns instead of
  // nesting another.
  for (;;) {
    if (!host_ || host_->Idle()) {
      consumeTermination();
      return true;
    }
    if (writingDocument_ || Clock::now() >= deadline)
      return false;
    if (!host_->WaitForDelivery(deadline))
      return false;
    receive();
    // Writing to the client can deactivate or retire the session, and later updates must not be
    // applied for it.
    if (!active_ || retired_)
      return false;
  }
}

void TolvaneSentenceSession::markFirstInput(const std::u16string& text) {
  firstMark_ = text;
  // The copy keeps the host alive through the client call and lets the end of the method see
  // whether it was replaced meanwhile.
  const std::shared_ptr<sentence_host::SentenceHost> host = host_;
  bool settingMark = false;
  writingDocument_ = true;
  try {
    TLSettingsInputScope scope;
    platform::TextRange replacement{};
    if (preserveRemainingMark_) {
      const platform::TextRange marked = client_->markedRange();
      // If a mark the client would not give up sits at 10 with length 2, the new mark goes to
      // position 12 with length 0, after it and not over it.
      if (marked.location != platform::kTextNotFound && marked.length > 0)
        replacement = {marked.location + marked.length, 0};
    }
    // Separates the two failures: if reading the range fails, nothing was written and the host
    // carries on; if setting the mark fails, the host's current event is ended.
    settingMark = true;
    client_->setMarkedText(text, {text.size(), 0}, replacement);
  } catch (const TextClientFailure&) {
    writingDocument_ = false;
    firstMark_.reset();
    if (settingMark && host_) {
      host_->EndCurrentEvent();
      consumeTermination();
    }
    return;
  } catch (...) {
    writingDocument_ = false;
    throw;
  }
  writingDocument_ = false;
  // With the same host still in place, the new mark supersedes the preserved one, and receive
  // picks up an update that became ready during the write.
  if (host_ == host && !retired_) {
    preserveRemainingMark_ = false;
    receive();
  }
}

void TolvaneSentenceSession::observePassThrough(std::int32_t virtualKey, bool shift) {
  // A digit that counts as output is worth creating a host for; other keys are reported only if
  // one exists.
  if (core::IsPassThroughOutputDigit(virtualKey, shift, false, false, false))
    ensureHost();
  if (host_)
    host_->Push(ObservedKey(virtualKey, shift));
}

}  // namespace tolvane::frontend
