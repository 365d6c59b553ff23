#include "core/table/composition/pinyin_composition.h"

#include <stdexcept>

#include "core/table/composition/candidate_output.h"
#include "core/table/composition/composition_result.h"
#include "core/table/keys/virtual_keys.h"
#include "core/table/output/chinese_punctuation.h"

namespace tolvane::core {
namespace {

std::u16string_view LookupCode(std::u16string_view code) {
  return code.empty() ? code : code.substr(1);
}

}  // namespace

PostProcessResult PinyinComposition::Start() {
  Clear();
  code_.assign(1, kMarker);
  return State(std::u16string());
}

void PinyinComposition::Clear() {
  code_.clear();
  tracker_.Reset();
}

PostProcessResult PinyinComposition::State(std::u16string commit) const {
  return ShownResult(std::move(commit), code_);
}

PostProcessResult PinyinComposition::Complete(std::u16string commit) {
  Clear();
  return CommittedResult(std::move(commit));
}

CandidatePage PinyinComposition::Page(const CompactLexicon& pinyinLexicon,
                                      const OrdinarySettings& settings) {
  const std::u16string_view lookup = LookupCode(code_);
  CandidatePage first = ReadCandidatePage(pinyinLexicon, lookup, 0, settings.pageSize);
  const std::int32_t source = code_.empty() ? kPageSourceNone : kPageSourcePinyin;
  const auto page = tracker_.Resolve(code_, source, first.total, settings.pageSize);
  if (page == 0) {
    return first;
  }
  return ReadCandidatePage(pinyinLexicon, lookup, page, settings.pageSize);
}

PostProcessResult PinyinComposition::CommitNth(const CandidatePage& page, std::size_t index,
                                               std::u16string_view suffix,
                                               const OutputContext& context) {
  const std::u16string text = index < page.candidates.size()
                                  ? CandidateOutputText(page.candidates[index], context)
                                  : std::u16string();
  return Complete(JoinOutputTexts(text, suffix));
}

// Keys that end or edit the lookup rather than choose from it.
PostProcessResult PinyinComposition::EditKey(std::int32_t key, const OrdinarySettings& settings) {
  switch (key) {
    case kVirtualKeyBackspace:
      code_.pop_back();
      if (code_.size() > 1) {
        return State(std::u16string());
      }
      return Complete(std::u16string());
    case kVirtualKeyTab:
      if (settings.tabClear) {
        return Complete(std::u16string());
      }
      return UnhandledResult();
    case kVirtualKeyReturn:
      return Complete(settings.enterClear ? std::u16string() : std::u16string(code_));
    case kVirtualKeyEscape:
      return Complete(std::u16string());
    default:
      return UnhandledResult();
  }
}

// The unshifted keys that choose a candidate: the second and third choice keys, then the
// selection keys.
std::optional<PostProcessResult> PinyinComposition::ChoiceKey(std::int32_t key,
                                                              const CandidatePage& page,
                                                              const OrdinarySettings& settings,
                                                              const SelectionKeys& keys,
                                                              const OutputContext& context) {
  if (key == kVirtualKeySemicolon && settings.secondSemicolon && page.candidates.size() >= 2) {
    return CommitNth(page, 1, u"", context);
  }
  if (key == kVirtualKeyQuote && settings.thirdQuote && page.candidates.size() >= 3) {
    return CommitNth(page, 2, u"", context);
  }
  auto outcome = keys.Select(key, page.candidates, context);
  if (outcome.handled) {
    return Complete(std::move(outcome.text));
  }
  return std::nullopt;
}

// A Chinese symbol key ends the composition; the handler decides what its first candidate and
// the symbol become.
PostProcessResult PinyinComposition::HandOverToSymbol(std::int32_t key, bool shift,
                                                      const CandidatePage& page,
                                                      const PinyinSymbolHandler& handler) {
  if (!handler) {
    throw std::logic_error("Pinyin symbol transition handler is required");
  }
  std::u16string candidate = page.candidates.empty() ? std::u16string() : page.candidates.front();
  Clear();
  return handler(key, shift, std::move(candidate));
}

// Quotes, letters, digits and editing keys.
PostProcessResult PinyinComposition::TypingKey(std::int32_t key, bool shift,
                                               const CandidatePage& page,
                                               const OrdinarySettings& settings,
                                               SendHistory& history, const OutputContext& context) {
  if (key == kVirtualKeyQuote) {
    if (page.candidates.empty()) {
      return Complete(std::u16string());
    }
    return CommitNth(page, 0, history.EmitQuote(shift), context);
  }
  if (IsLetterVirtualKey(key)) {
    code_ += LetterOfVirtualKey(key);
    return State(std::u16string());
  }
  if (shift || !IsDigitVirtualKey(key)) {
    return EditKey(key, settings);
  }
  const char16_t digit = static_cast<char16_t>(key);
  return CommitNth(page, 0, std::u16string_view(&digit, 1), context);
}

PostProcessResult PinyinComposition::KeyDown(
    std::int32_t key, bool shift, bool reverseLookup, const CompactLexicon& pinyinLexicon,
    const OrdinarySettings& settings, const SelectionKeys& keys, OutputState& state,
    SendHistory& history, const PinyinSymbolHandler& handler, const OutputContext& context) {
  if (code_.empty()) {
    throw std::logic_error("Pinyin composition is not active");
  }
  const CandidatePage page = Page(pinyinLexicon, settings);
  if (shift) {
    if (auto symbol = ResolveShiftChineseSymbol(key, settings.englishPunctuation)) {
      if (page.candidates.empty()) {
        return Complete(std::u16string());
      }
      return CommitNth(page, 0, *symbol, context);
    }
  }
  if (tracker_.MoveKey(code_, kPageSourcePinyin, page.total, settings.pageSize, settings.pageKeys,
                       key, shift)) {
    return State(std::u16string());
  }
  const bool markerOnly = code_.size() == 1;
  if (reverseLookup && pinyinLexicon.CodeCount() > 0 && markerOnly && !shift &&
      (key == kVirtualKeyGrave || key == kVirtualKeySpace)) {
    return Complete(std::u16string(1, kMarker));
  }
  if (key == kVirtualKeySpace) {
    return CommitNth(page, 0, u"", context);
  }
  if (!shift) {
    if (auto chosen = ChoiceKey(key, page, settings, keys, context)) {
      return std::move(*chosen);
    }
  }
  if (ResolveChineseSymbol(key, settings.englishPunctuation, settings.slashIsDunhao, state)) {
    return HandOverToSymbol(key, shift, page, handler);
  }
  return TypingKey(key, shift, page, settings, history, context);
}

}  // namespace tolvane::core
