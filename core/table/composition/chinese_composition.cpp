/*
 * Routes each key, page request and text query to whichever of four compositions holds input.
 * Which one is active is not stored: it is worked out on each call from which buffer is not empty,
 * so a composition gives up control simply by being cleared. When none holds input, IdleKeyDown
 * picks the one to start or commits a symbol directly. Ending a code on a punctuation key goes
 * through CommitCandidateThenSymbol, which may start another composition in the same call. Mixed
 * input is optional and has to be bound before a setting or a long text calls for it.
 */
#include "core/table/composition/chinese_composition.h"

#include <algorithm>
#include <stdexcept>

#include "core/table/composition/candidate_transition.h"
#include "core/table/composition/composition_result.h"
#include "core/table/keys/virtual_keys.h"
#include "core/table/output/chinese_punctuation.h"

namespace tolvane::core {

ChineseComposition::ChineseComposition(UpperCaseServices services) : upper_(std::move(services)) {}

// Mixed input and table code both report kTyping, so the mode alone does not tell them apart.
std::int32_t ChineseComposition::Mode() const {
  if (!pinyin_.Code().empty()) {
    return kPinyin;
  }
  if (upper_.Active()) {
    return kUpperCase;
  }
  if (!ordinary_.Code().empty() || MixedHoldsInput()) {
    return kTyping;
  }
  return kIdle;
}

// For a mixed run of nine letters in groups of four, this gives all nine letters, ActiveCode gives
// the last one, and Surface gives the text of the first two groups followed by that letter.
const std::u16string& ChineseComposition::Raw() const {
  if (!pinyin_.Code().empty()) {
    return pinyin_.Code();
  }
  if (upper_.Active()) {
    return upper_.Buffer();
  }
  if (MixedHoldsInput()) {
    return mixed_->Raw();
  }
  return ordinary_.Code();
}

const std::u16string& ChineseComposition::ActiveCode() const {
  if (MixedHoldsInput()) {
    return mixed_->Decoded().openCode;
  }
  if (!pinyin_.Code().empty()) {
    return pinyin_.Code();
  }
  if (upper_.Active()) {
    return upper_.Buffer();
  }
  return ordinary_.Code();
}

std::u16string ChineseComposition::Surface() const {
  if (MixedHoldsInput()) {
    return mixed_->Decoded().surface;
  }
  if (!pinyin_.Code().empty()) {
    return pinyin_.Code();
  }
  if (upper_.Active()) {
    return upper_.Buffer();
  }
  return ordinary_.Code();
}

void ChineseComposition::Clear() {
  ordinary_.Clear();
  pinyin_.Clear();
  upper_.Clear();
  if (mixed_) {
    mixed_->Clear();
  }
}

void ChineseComposition::ResetPages() {
  ordinary_.ResetPage();
  pinyin_.ResetPage();
  if (mixed_) {
    mixed_->ResetPage();
  }
}

// Typed table or mixed text is decoded again under the new settings. A pinyin lookup or upper-case
// entry keeps its text and only goes back to its first page.
void ChineseComposition::RefreshAfterSchemaSwitch(const OrdinarySettings& settings) {
  const bool typing = !ordinary_.Code().empty() || MixedHoldsInput();
  if (pinyin_.Code().empty() && !upper_.Active() && typing) {
    // The text is copied because ImportRaw takes a view and replaces the whole aggregate that owns
    // it.
    const std::u16string raw = MixedHoldsInput() ? mixed_->Raw() : ordinary_.Code();
    ImportRaw(raw, settings);
    return;
  }
  ResetPages();
}

void ChineseComposition::ImportRaw(std::u16string_view raw, const OrdinarySettings& settings) {
  // With maxCodeLength 4, five letters go to mixed input even when that setting is off, while four
  // stay a table code. A length of 0 counts as 1.
  const auto limit = static_cast<std::size_t>(std::clamp(settings.maxCodeLength, 1, 99));
  const bool toMixed = settings.mixedInput || raw.size() > limit;
  if (!raw.empty() && toMixed && !mixed_) {
    throw std::logic_error("Schema migration requires a runtime-bound mixed decoder");
  }
  // The work is done on a copy that replaces this object only at the end, so a throw on the way
  // changes nothing. It also keeps `raw` readable when it views this object's own text.
  ChineseComposition next = *this;
  next.Clear();
  if (!raw.empty()) {
    if (toMixed) {
      next.mixed_->Import(raw, settings.maxCodeLength, settings.mixedDecoderEpoch);
    } else {
      next.ordinary_.Import(raw);
    }
  }
  next.ResetPages();
  *this = std::move(next);
}

// Requires mixed_ to be present; callers test MixedHoldsInput first. The check matters because a
// rebuild resets the page tracker, so rebuilding on each call would undo paging.
void ChineseComposition::RebuildMixedIfStale(const OrdinarySettings& settings) {
  if (mixed_->NeedsRebuild(settings.maxCodeLength, settings.mixedDecoderEpoch)) {
    mixed_->Rebuild(settings.maxCodeLength, settings.mixedDecoderEpoch);
  }
}

// Not const: a stale mixed run is decoded again here, so the page matches the current code length
// and epoch.
CandidatePage ChineseComposition::Page(const SchemaLexicon& schema,
                                       const CompactLexicon& pinyinLexicon,
                                       const OrdinarySettings& settings) {
  if (!pinyin_.Code().empty()) {
    return pinyin_.Page(pinyinLexicon, settings);
  }
  if (upper_.Active()) {
    return CandidatePage();
  }
  if (MixedHoldsInput()) {
    RebuildMixedIfStale(settings);
    return mixed_->Page(schema.lexicon, settings);
  }
  if (!ordinary_.Code().empty()) {
    return ordinary_.Page(schema, settings);
  }
  return CandidatePage();
}

PostProcessResult ChineseComposition::KeyDown(std::int32_t key, bool shift,
                                              const SchemaLexicon& schema,
                                              const CompactLexicon& pinyinLexicon,
                                              const OrdinarySettings& settings, bool reverseLookup,
                                              const SelectionKeys& keys, OutputState& state,
                                              SendHistory& history, const OutputContext& context) {
  if (!pinyin_.Code().empty()) {
    // Runs while pinyin_.KeyDown is still on the stack and clears pinyin_ through
    // CommitCandidateThenSymbol. With an empty prefix and the last flag false, a symbol key
    // without a candidate commits nothing.
    const PinyinSymbolHandler handler = [&](std::int32_t symbolKey, bool symbolShift,
                                            const std::u16string& candidate) {
      return CommitCandidateThenSymbol(symbolKey, symbolShift, candidate, ordinary_, pinyin_,
                                       schema, pinyinLexicon, settings, reverseLookup, state,
                                       context, u"", false);
    };
    return pinyin_.KeyDown(key, shift, reverseLookup, pinyinLexicon, settings, keys, state, history,
                           handler, context);
  }
  if (upper_.Active()) {
    return upper_.KeyDown(key, shift, settings.tabClear);
  }
  if (MixedHoldsInput()) {
    RebuildMixedIfStale(settings);
    // The mixed KeyDown gives nullopt only for an empty run, which the test above has ruled out.
    return mixed_
        ->KeyDown(key, shift, schema, pinyinLexicon, settings, settings.mixedDecoderEpoch, keys,
                  ordinary_, pinyin_, reverseLookup, state, history, context)
        .value_or(UnhandledResult());
  }
  if (!ordinary_.Code().empty()) {
    if (auto result =
            ordinary_.KeyDown(key, shift, schema, settings, keys, state, history, context)) {
      return std::move(*result);
    }
    // Of the keys that the table code leaves alone, the backquote alone goes on: it commits the
    // first candidate of the current page and may then open a pinyin lookup.
    if (key != kVirtualKeyGrave) {
      return UnhandledResult();
    }
    const CandidatePage page = ordinary_.Page(schema, settings);
    const std::u16string first =
        page.candidates.empty() ? std::u16string() : page.candidates.front();
    return CommitCandidateThenSymbol(192, shift, first, ordinary_, pinyin_, schema, pinyinLexicon,
                                     settings, reverseLookup, state, context, u"", false);
  }
  return IdleKeyDown(key, shift, schema, pinyinLexicon, settings, reverseLookup, state, history,
                     context);
}

// The order of the tests decides the outcome: a short-symbol code comes before the key's plain
// symbol, and letters are looked at only after both.
PostProcessResult ChineseComposition::IdleKeyDown(
    std::int32_t key, bool shift, const SchemaLexicon& schema, const CompactLexicon& pinyinLexicon,
    const OrdinarySettings& settings, bool reverseLookup, OutputState& state, SendHistory& history,
    const OutputContext& context) {
  if (key == kVirtualKeySpace) {
    return UnhandledResult();
  }
  if (auto started = ordinary_.StartShortSymbol(key, shift, schema, settings, context)) {
    return std::move(*started);
  }
  if (shift) {
    // A shifted key without a symbol of its own falls through to the tests below.
    if (auto symbol = ResolveShiftChineseSymbol(key, settings.englishPunctuation)) {
      return CommittedResult(std::move(*symbol));
    }
  } else if (key == kVirtualKeyGrave && reverseLookup && pinyinLexicon.CodeCount() > 0) {
    // When the pinyin lexicon has no codes, the backquote is resolved as an ordinary symbol
    // instead.
    return pinyin_.Start();
  }
  if (auto symbol =
          ResolveChineseSymbol(key, settings.englishPunctuation, settings.slashIsDunhao, state)) {
    return CommittedResult(std::move(*symbol));
  }
  if (key == kVirtualKeyQuote) {
    return CommittedResult(history.EmitQuote(shift));
  }
  if (IsLetterVirtualKey(key)) {
    if (shift) {
      // Letter virtual keys have the values of the capital letters, so key 65 becomes 'A' without
      // conversion.
      return upper_.Start(static_cast<char16_t>(key));
    }
    if (!settings.mixedInput) {
      return ordinary_.AppendLetter(LetterOfVirtualKey(key), schema, settings, context);
    }
    if (!mixed_) {
      throw std::logic_error(
          "Mixed input requires a decoder bound to the runtime lexicon and output services");
    }
    mixed_->Start(LetterOfVirtualKey(key), settings.maxCodeLength, settings.mixedDecoderEpoch);
    PostProcessResult result;
    result.handled = true;
    // One letter never completes a group, so the open code is exactly the letter just typed.
    result.composition = mixed_->Decoded().openCode;
    result.composing = true;
    return result;
  }
  if (key == kVirtualKeyReturn) {
    PostProcessResult result;
    // `handled` keeps its default, as in UnhandledResult, so the key is reported as not taken
    // although the commit holds a line break.
    result.commit = u"\n";
    return result;
  }
  return UnhandledResult();
}

}  // namespace tolvane::core
