// Keys of whole-sentence input: typing, deletion, control and page keys, selection digits,
// punctuation and the commits they make.

#include <algorithm>
#include <stdexcept>

#include "core/sentence/input/runtime_sentence_input.h"
#include "core/sentence/sentence_early_evidence.h"
#include "core/table/composition/candidate_pages.h"
#include "core/table/keys/virtual_keys.h"
#include "core/table/output/chinese_punctuation.h"

namespace tolvane::core {
namespace {

constexpr char16_t kBackquote = u'`';

const SentenceControlResult kHandled{true, false, std::nullopt};

bool IsAsciiLetter(char16_t u) {
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

std::u16string SpacesForUnderscores(std::u16string text) {
  std::replace(text.begin(), text.end(), u'_', u' ');
  return text;
}

}  // namespace

bool RuntimeSentenceInput::BackquoteLookup() const {
  return settings.backquotePinyin && !decoder.Lexicon().pinyinCodeLengths.empty();
}

void RuntimeSentenceInput::ScheduleWhenChanged(std::uint64_t before) {
  if (session.generation != before)
    Schedule();
}

SentenceControlResult RuntimeSentenceInput::Backspace() {
  const std::uint64_t before = session.generation;
  if (settings.backspaceUnit != 1 && settings.backspaceUnit != 2) {
    session.Backspace(false);
    ScheduleWhenChanged(before);
    return kHandled;
  }
  EnsureCurrent();
  const bool codeFirst = settings.backspaceUnit == 2;
  if (session.Echoing()) {
    if (!codeFirst) {
      backspaceBudget.reset();
    } else if (backspaceBudget && *backspaceBudget > 0) {
      --*backspaceBudget;
    }
    session.Backspace(false);
  } else {
    if (!codeFirst) {
      session.Backspace(true);
    } else {
      // The last character's code goes unit by unit, then the next key takes a whole segment.
      if (!backspaceBudget)
        backspaceBudget = session.LastCharacterCodeLength();
      if (*backspaceBudget == 0) {
        session.Backspace(true);
      } else {
        --*backspaceBudget;
        session.Backspace(false);
      }
    }
    if (session.context.raw.empty())
      backspaceBudget.reset();
  }
  Schedule();
  return kHandled;
}

std::optional<char16_t> RuntimeSentenceInput::TypedUnit(int key, bool shift) const {
  if (key == kVirtualKeyGrave && !shift && BackquoteLookup())
    return kBackquote;
  if (IsLetterVirtualKey(key))
    return LetterOfVirtualKey(key);
  if (shift)
    return std::nullopt;
  if (IsDigitVirtualKey(key))
    return static_cast<char16_t>(key);
  if (IsNumpadDigitVirtualKey(key))
    return static_cast<char16_t>(u'0' + key - kVirtualKeyNumpad0);
  if (key == kVirtualKeySemicolon && settings.secondSemicolon)
    return u';';
  if (key == kVirtualKeyQuote && settings.thirdQuote)
    return u'\'';
  return std::nullopt;
}

SentenceControlResult RuntimeSentenceInput::FinishBarePinyinGuide() {
  decodeWorker.Cancel();
  CancelNeural();
  session.PrepareBarePinyinGuide();
  EnsureCurrent();
  auto commit = session.FinishSelected(u"\u00B7");
  Schedule();
  return {true, false, std::move(commit)};
}

SentenceControlResult RuntimeSentenceInput::OneCodeSpace() {
  const auto unlocked = session.context.Unlocked();
  if (unlocked.empty() || unlocked.size() >= kSentenceUnlockedCodeLimit)
    return kHandled;
  if (IsAsciiLetter(session.context.raw.back())) {
    session.Append(u'_');
    Schedule();
  }
  return kHandled;
}

SentenceControlResult RuntimeSentenceInput::OneCodeReturn() {
  EnsureCurrent();
  if (session.VisibleList().empty())
    return kHandled;
  auto commit = session.FinishSelected(u"");
  Schedule();
  return {true, false, std::move(commit)};
}

SentenceControlResult RuntimeSentenceInput::ControlKey(int key, bool shift) {
  auto r =
      session.ControlKey(key, shift, settings.pageSize, settings.enterClear, settings.tabClear);
  if (r.needsCurrent) {
    EnsureCurrent();
    r = session.ControlKey(key, shift, settings.pageSize, settings.enterClear, settings.tabClear);
  }
  return r;
}

std::optional<std::u16string> RuntimeSentenceInput::AppendTyped(char16_t unit) {
  const auto& lattice = decoder.Settings().lattice;
  const SentenceCommitHook hook =
      [this, &lattice](std::u16string_view code, std::u16string_view text,
                       std::optional<std::u16string_view> excluded, bool firstRankOnly) {
        const auto locked = session.ActiveLockedPrefix();
        return HasCompleteSentenceCandidate(decoder.Lexicon(), code, lattice.autoSelect, text,
                                            excluded, firstRankOnly, locked.get(),
                                            lattice.autoSelectMinimum, lattice.singleCodeSpace);
      };
  const SentenceProperPrefixTest properPrefix = [this](std::u16string_view code) {
    return decoder.IsProperCodePrefix(code);
  };
  const SentenceCodeTest isCode = [this](std::u16string_view code) {
    return decoder.IsSentenceCode(code);
  };
  return session.AppendWithAutoCommit(unit, settings.autoCommit, settings.minimumTail, hook,
                                      properPrefix, isCode);
}

SentenceControlResult RuntimeSentenceInput::KeyDown(int key, bool shift) {
  if (key != kVirtualKeyBackspace)
    backspaceBudget.reset();
  if (const int delta = CandidatePageKeyDelta(settings.pageKeys, key, shift); delta != 0) {
    if (session.MovePage(delta < 0, settings.pageSize))
      CancelNeural();
    return kHandled;
  }
  Pump();
  const std::uint64_t before = session.generation;
  if (!shift && !session.context.Unlocked().empty() && session.context.raw.back() == kBackquote &&
      (key == kVirtualKeySpace || (key == kVirtualKeyGrave && BackquoteLookup()))) {
    return FinishBarePinyinGuide();
  }
  if (key == kVirtualKeySpace && settings.oneCodeSpace)
    return OneCodeSpace();
  if (key == kVirtualKeyReturn && settings.oneCodeSpace)
    return OneCodeReturn();
  if (key == kVirtualKeyBackspace)
    return Backspace();
  if (auto r = ControlKey(key, shift); r.handled) {
    ScheduleWhenChanged(before);
    return r;
  }
  const auto unit = TypedUnit(key, shift);
  if (!unit)
    return {};
  if (*unit == kBackquote)
    EnsureCurrent();
  auto commit = AppendTyped(*unit);
  ScheduleWhenChanged(before);
  return {true, false, std::move(commit)};
}

SentenceControlResult RuntimeSentenceInput::ProcessEditingKey(
    int key, bool shift, const SelectionKeys& keys, const SentencePunctuation& punctuation) {
  int typed = key;
  if (!shift && IsAnyDigitVirtualKey(key)) {
    // A digit bound to a choice types that choice's digit ("0" for the tenth).
    if (const auto choice = keys.Number(key))
      typed = kVirtualKey0 + (*choice % 10);
  }
  auto r = KeyDown(typed, shift);
  if (r.handled || !IsChinesePunctuationKey(key, shift))
    return r;
  if (CancelEmptyPunctuation())
    return kHandled;
  const auto text = punctuation ? punctuation(key, shift) : std::nullopt;
  if (!text)
    return {};
  return {true, false, FinishWithPunctuation(*text)};
}

bool RuntimeSentenceInput::CommitKey(int key, bool shift) const {
  if (session.context.Unlocked().empty() ||
      CandidatePageKeyDelta(settings.pageKeys, key, shift) != 0 ||
      (key == kVirtualKeyGrave && !shift && BackquoteLookup())) {
    return false;
  }
  if (key == kVirtualKeySpace) {
    if (!shift && session.context.raw.back() == kBackquote)
      return false;
    return !settings.oneCodeSpace;
  }
  if (!shift && key == kVirtualKeyQuote && settings.thirdQuote)
    return false;
  if (!shift && key == kVirtualKeySemicolon && settings.secondSemicolon)
    return false;
  return IsChinesePunctuationKey(key, shift);
}

std::u16string RuntimeSentenceInput::SelectCandidate(std::uint64_t index) {
  if (!session.Current() || settings.pageSize < 0 ||
      index >= static_cast<std::uint64_t>(settings.pageSize)) {
    throw std::out_of_range("Native candidate index");
  }
  const auto size = static_cast<std::uint64_t>(std::clamp(settings.pageSize, 1, 10));
  if (!session.Select(session.page * size + index)) {
    throw std::out_of_range("Native candidate index");
  }
  auto text = session.FinishSelected(u"");
  if (!text)
    throw std::runtime_error("Native candidate is unavailable");
  decodeWorker.Cancel();
  CancelNeural();
  backspaceBudget.reset();
  return std::move(*text);
}

std::u16string RuntimeSentenceInput::FinishWithPunctuation(std::u16string_view punctuation) {
  backspaceBudget.reset();
  if (CancelEmptyPunctuation())
    return {};
  auto text = session.FinishSelected(punctuation);
  if (!text)
    throw std::logic_error("Current sentence completion was not applied");
  decodeWorker.Cancel();
  CancelNeural();
  return std::move(*text);
}

std::u16string RuntimeSentenceInput::FinishLiteral() {
  backspaceBudget.reset();
  std::u16string text = session.FinishLiteral();
  if (settings.oneCodeSpace)
    text = SpacesForUnderscores(std::move(text));
  decodeWorker.Cancel();
  CancelNeural();
  decodeError = nullptr;
  return text;
}

bool RuntimeSentenceInput::CancelEmptyPunctuation() {
  EnsureCurrent();
  if (session.context.Unlocked().empty() || !session.VisibleList().empty())
    return false;
  neuralDeadline.reset();
  backspaceBudget.reset();
  session.Cancel();
  decodeWorker.Cancel();
  CancelNeural();
  decodeError = nullptr;
  return true;
}

std::u16string RuntimeSentenceInput::ExportLiteralRaw() const {
  std::u16string text(session.context.Unlocked());
  return settings.oneCodeSpace ? SpacesForUnderscores(std::move(text)) : text;
}

}  // namespace tolvane::core
