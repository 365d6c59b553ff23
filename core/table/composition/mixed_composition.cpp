/*
 * Keeps a run of letters longer than one code, its decoded form and the texts fixed for its closed
 * groups. Each change to the letters ends in Rebuild, which decodes the whole run again; Clear
 * empties the run and its decoded form together. Keys act on the open group's current page, and
 * most commits go through CompleteChinese, which puts the decoded text in front and empties the
 * run. A symbol key instead hands its text to CommitCandidateThenSymbol, which can start another
 * composition. Callers must rebuild after the code length or epoch changes, before asking for a
 * page or passing a key.
 */
#include "core/table/composition/mixed_composition.h"

#include <algorithm>

#include "core/table/composition/candidate_output.h"
#include "core/table/composition/candidate_transition.h"
#include "core/table/composition/composition_result.h"
#include "core/table/keys/virtual_keys.h"
#include "core/table/output/chinese_punctuation.h"

namespace tolvane::core {
namespace {

std::int32_t ClampedLength(std::int32_t maxCodeLength) {
  return std::clamp(maxCodeLength, 1, 99);
}

std::u16string NthOutput(const CandidatePage& page, std::size_t index,
                         const OutputContext& context) {
  return index < page.candidates.size() ? CandidateOutputText(page.candidates[index], context)
                                        : std::u16string();
}

}  // namespace

MixedComposition::MixedComposition(FixedLengthMixedDecoder decoder)
    : decoder_(std::move(decoder)) {}

// The clamped lengths are compared, so a change from 0 to 1 does not count as one.
bool MixedComposition::NeedsRebuild(std::int32_t maxCodeLength, std::int32_t epoch) const {
  return decodedLength_ != ClampedLength(maxCodeLength) || decodedEpoch_ != epoch;
}

// Keeps choices for closed groups only, and returns paging to the start because the open code may
// have changed.
void MixedComposition::Rebuild(std::int32_t maxCodeLength, std::int32_t epoch) {
  const std::int32_t length = ClampedLength(maxCodeLength);
  if (length != decodedLength_) {
    // Offsets chosen under another group length name other letters now.
    choices_.clear();
  }
  const std::size_t group = static_cast<std::size_t>(length);
  // Nine letters in groups of four open at offset 8. After a backspace, eight letters open at 4,
  // so the choice stored at 4 is dropped and that group shows its candidates again.
  const std::size_t openOffset = raw_.empty() ? 0 : group * ((raw_.size() - 1) / group);
  std::erase_if(choices_, [openOffset](const auto& choice) { return choice.first >= openOffset; });
  decoded_ = decoder_.Decode(raw_, length, epoch, choices_);
  decodedLength_ = length;
  decodedEpoch_ = epoch;
  tracker_.Reset();
  ++revision_;
}

void MixedComposition::Start(char16_t letter, std::int32_t maxCodeLength, std::int32_t epoch) {
  Clear();
  raw_.assign(1, letter);
  Rebuild(maxCodeLength, epoch);
}

// A choice is kept only when the open group is already full, since the new letter then closes it.
// With groups of four, a choice for the letters at offset 4 is stored as the run grows from eight
// to nine; while a group is still filling, it is ignored.
void MixedComposition::Append(char16_t letter, std::int32_t maxCodeLength, std::int32_t epoch,
                              std::optional<std::u16string> choice) {
  const std::int32_t length = ClampedLength(maxCodeLength);
  // A choice belongs to the open group of the current decode; under another length it would
  // land on other letters, so it is dropped.
  if (choice && length == decodedLength_ &&
      decoded_.openCode.size() == static_cast<std::size_t>(length)) {
    choices_[OpenOffset()] = std::move(*choice);
  }
  raw_ += letter;
  Rebuild(maxCodeLength, epoch);
}

void MixedComposition::Import(std::u16string_view raw, std::int32_t maxCodeLength,
                              std::int32_t epoch) {
  std::u16string text(raw);  // `raw` may view the input being replaced
  // Cached texts go even when the epoch is unchanged, so the imported run is resolved afresh.
  decoder_.ClearCache();
  Clear();
  raw_ = std::move(text);
  Rebuild(maxCodeLength, epoch);
}

// Swaps the source of the group texts without losing the user's page: Rebuild resets the tracker,
// so it is saved first and put back afterwards. Choices for closed groups survive if the length is
// the same.
void MixedComposition::ReplaceDecoder(FixedLengthMixedDecoder decoder, std::int32_t maxCodeLength,
                                      std::int32_t epoch) {
  const CandidatePageTracker saved = tracker_;
  decoder_ = std::move(decoder);
  if (!raw_.empty()) {
    Rebuild(maxCodeLength, epoch);
  }
  tracker_ = saved;
}

// The decoder with its cache and the last decoded length and epoch are kept; Rebuild sets the
// latter two again when a new run starts.
void MixedComposition::Clear() {
  raw_.clear();
  choices_.clear();
  decoded_ = MixedDecodeResult();
  tracker_.Reset();
}

PostProcessResult MixedComposition::AppendLetter(char16_t letter, const CompactLexicon& lexicon,
                                                 const OrdinarySettings& settings,
                                                 std::int32_t epoch, const OutputContext& context) {
  const CandidatePage page = Page(lexicon, settings);
  return AppendLetterOn(page, letter, settings, epoch, context);
}

PostProcessResult MixedComposition::AppendLetterOn(const CandidatePage& page, char16_t letter,
                                                   const OrdinarySettings& settings,
                                                   std::int32_t epoch,
                                                   const OutputContext& context) {
  std::optional<std::u16string> choice;
  if (!page.candidates.empty()) {
    // This is the first candidate of the page on show, so paging before typing on changes which
    // text is fixed for the group.
    choice = CandidateOutputText(page.candidates.front(), context);
  }
  Append(letter, settings.maxCodeLength, epoch, std::move(choice));
  return State(std::u16string());
}

CandidatePage MixedComposition::Page(const CompactLexicon& lexicon,
                                     const OrdinarySettings& settings) {
  const std::u16string& open = decoded_.openCode;
  // The first page is read in any case, because its total is needed to resolve the tracked page; a
  // second read follows only when that page is not the first.
  CandidatePage first = ReadCandidatePage(lexicon, open, 0, settings.pageSize);
  const std::int32_t source = raw_.empty() ? kPageSourceNone : kPageSourceTable;
  const auto page = tracker_.Resolve(open, source, first.total, settings.pageSize);
  if (page == 0) {
    return first;
  }
  return ReadCandidatePage(lexicon, open, page, settings.pageSize);
}

// Shows the open group alone, not the decoded text before it.
PostProcessResult MixedComposition::State(std::u16string commit) const {
  PostProcessResult result = ShownResult(std::move(commit), decoded_.openCode);
  result.composing = !raw_.empty();
  return result;
}

PostProcessResult MixedComposition::CompleteChinese(std::u16string_view candidate,
                                                    std::u16string_view suffix) {
  // Composed before Clear, which empties the decoded text that it reads.
  std::u16string text = decoded_.ComposeChinese(candidate, suffix);
  Clear();
  return CommittedResult(std::move(text));
}

std::u16string MixedComposition::Output(std::u16string_view entry, const OutputContext& context) {
  return CandidateOutputText(entry, context);
}

std::optional<PostProcessResult> MixedComposition::EditKey(
    std::int32_t key, bool shift, const CompactLexicon& lexicon, const OrdinarySettings& settings,
    std::int32_t epoch, const SelectionKeys& keys, const OutputContext& context) {
  if (raw_.empty()) {
    return std::nullopt;
  }
  const CandidatePage page = Page(lexicon, settings);
  return EditKeyOn(page, key, shift, settings, epoch, keys, context);
}

// Requires a run that is not empty, which both callers check. Selection comes before paging, and
// paging before the editing keys, so a key set up for two of these does the earlier one. Gives
// nullopt for a key that KeyDown still has to try.
std::optional<PostProcessResult> MixedComposition::EditKeyOn(
    const CandidatePage& page, std::int32_t key, bool shift, const OrdinarySettings& settings,
    std::int32_t epoch, const SelectionKeys& keys, const OutputContext& context) {
  // Without candidates a selection key selects nothing; it is typed after the letters below.
  if (!shift && !page.candidates.empty()) {
    auto outcome = keys.Select(key, page.candidates, context);
    if (outcome.handled) {
      return CompleteChinese(outcome.text, u"");
    }
  }
  if (tracker_.MoveKey(decoded_.openCode, kPageSourceTable, page.total, settings.pageSize,
                       settings.pageKeys, key, shift)) {
    return State(std::u16string());
  }
  switch (key) {
    case kVirtualKeyBackspace:
      // Removes one letter of the run, not a whole group. When the last letter goes, the state
      // reports that nothing is composing.
      raw_.pop_back();
      Rebuild(settings.maxCodeLength, epoch);
      return State(std::u16string());
    case kVirtualKeyTab:
      if (!settings.tabClear) {
        return UnhandledResult();
      }
      Clear();
      return State(std::u16string());
    case kVirtualKeyReturn: {
      // Commits the whole run as typed, including the letters of groups that were already decoded.
      std::u16string text = settings.enterClear ? std::u16string() : raw_;
      Clear();
      return CommittedResult(std::move(text));
    }
    case kVirtualKeyEscape:
      Clear();
      return CommittedResult(std::u16string());
    default:
      break;
  }
  const std::u16string& open = decoded_.openCode;
  // Space finishes a lone short-symbol code only when the lexicon has no candidates for it;
  // otherwise the general space step below commits the first candidate.
  const bool spaceOnEmpty = key == kVirtualKeySpace && page.candidates.empty();
  if (open == u";" && (key == kVirtualKeySemicolon || spaceOnEmpty)) {
    return CompleteChinese(u"；", u"");
  }
  if (open == u"/" && (key == kVirtualKeySlash || spaceOnEmpty)) {
    return CompleteChinese(settings.slashIsDunhao ? u"、" : u"/", u"");
  }
  if (open == u"[") {
    if (key == kVirtualKeyLeftBracket || spaceOnEmpty) {
      return CompleteChinese(u"【", u"");
    }
    if (key != kVirtualKeySpace) {
      return std::nullopt;
    }
  }
  if (key == kVirtualKeySpace) {
    return CompleteChinese(OpenText(page, context), u"");
  }
  return std::nullopt;
}

// The letters stand in when there is no candidate, so what the user typed is not lost.
std::u16string MixedComposition::OpenText(const CandidatePage& page,
                                          const OutputContext& context) const {
  return page.candidates.empty() ? decoded_.openCode : NthOutput(page, 0, context);
}

// One page is read up front and used by all the steps, so they agree on which candidates are on
// show. Shifted symbols are tried before editing and selection, letters and quotation marks last.
std::optional<PostProcessResult> MixedComposition::KeyDown(
    std::int32_t key, bool shift, const SchemaLexicon& schema, const CompactLexicon& pinyinLexicon,
    const OrdinarySettings& settings, std::int32_t epoch, const SelectionKeys& keys,
    OrdinaryComposition& ordinary, PinyinComposition& pinyin, bool reverseLookup,
    OutputState& state, SendHistory& history, const OutputContext& context) {
  if (raw_.empty()) {
    return std::nullopt;
  }
  const CandidatePage page = Page(schema.lexicon, settings);
  if (shift) {
    if (auto symbol = ResolveShiftChineseSymbol(key, settings.englishPunctuation)) {
      return CompleteChinese(OpenText(page, context), *symbol);
    }
  }
  if (auto edited = EditKeyOn(page, key, shift, settings, epoch, keys, context)) {
    return edited;
  }
  if (!shift) {
    // With fewer than two candidates on the page, the semicolon goes on to the symbol step; the
    // quote key below likewise needs three.
    if (key == kVirtualKeySemicolon && settings.secondSemicolon && page.candidates.size() > 1) {
      return CompleteChinese(NthOutput(page, 1, context), u"");
    }
    if (key == kVirtualKeyQuote && settings.thirdQuote && page.candidates.size() > 2) {
      return CompleteChinese(NthOutput(page, 2, context), u"");
    }
    if (IsDigitVirtualKey(key)) {
      // Digit virtual keys have the values of the digit characters, so key 53 is '5'. A digit gets
      // here only if it neither selected a candidate nor turned the page, and is typed after the
      // open text.
      const char16_t digit = static_cast<char16_t>(key);
      return CompleteChinese(OpenText(page, context), std::u16string_view(&digit, 1));
    }
  }
  if (ResolveChineseSymbol(key, settings.englishPunctuation, settings.slashIsDunhao, state)) {
    const bool letters = page.candidates.empty();
    // Prefix and candidate are copied out before Clear empties their source. If the closed groups
    // read 中文 and the open letters "zz" have no candidate, the prefix is 中文zz and the candidate is
    // empty.
    const std::u16string prefix = decoded_.chinese + (letters ? decoded_.openCode : u"");
    // The raw entry is passed on, not its output text, because CommitCandidateThenSymbol does that
    // conversion itself.
    const std::u16string candidate = letters ? std::u16string() : page.candidates.front();
    Clear();
    return CommitCandidateThenSymbol(key, shift, candidate, ordinary, pinyin, schema, pinyinLexicon,
                                     settings, reverseLookup, state, context, prefix, true);
  }
  if (key != kVirtualKeyQuote) {
    if (IsLetterVirtualKey(key)) {
      // A shifted letter joins the run as a capital instead of starting upper-case entry as it
      // does when idle.
      const auto letter = shift ? static_cast<char16_t>(key) : LetterOfVirtualKey(key);
      return AppendLetterOn(page, letter, settings, epoch, context);
    }
    return UnhandledResult();
  }
  // Both arguments are built before CompleteChinese clears the run, so the open text is still
  // there to read.
  return CompleteChinese(OpenText(page, context), history.EmitQuote(shift));
}

}  // namespace tolvane::core
