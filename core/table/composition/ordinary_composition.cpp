#include "core/table/composition/ordinary_composition.h"

#include <algorithm>
#include <stdexcept>

#include "core/table/composition/candidate_output.h"
#include "core/table/composition/composition_result.h"
#include "core/table/keys/virtual_keys.h"
#include "core/table/output/chinese_punctuation.h"

namespace tolvane::core {
namespace {

std::int32_t ClampedCodeLength(const OrdinarySettings& settings) {
  return std::clamp(settings.maxCodeLength, 1, 99);
}

bool AnyShortSymbol(const LexiconMetadata& metadata) {
  return metadata.semicolonSymbol || metadata.slashSymbol || metadata.bracketSymbol ||
         metadata.zSymbol;
}

// The output text of the first candidate of a code's first page, empty when it has none.
std::u16string FirstOutputOf(const SchemaLexicon& schema, std::u16string_view code,
                             const OutputContext& context) {
  const CandidatePage page = ReadCandidatePage(schema.lexicon, code, 0, 1);
  return page.candidates.empty() ? std::u16string()
                                 : CandidateOutputText(page.candidates.front(), context);
}

std::u16string FirstOutput(const CandidatePage& page, const OutputContext& context) {
  return page.candidates.empty() ? std::u16string()
                                 : CandidateOutputText(page.candidates.front(), context);
}

bool IsLetterKey(std::int32_t key) {
  return IsLetterVirtualKey(key);
}
bool IsDigitKey(std::int32_t key) {
  return IsDigitVirtualKey(key);
}

}  // namespace

void OrdinaryComposition::Clear() {
  code_.clear();
  tracker_.Reset();
}

void OrdinaryComposition::Import(std::u16string_view raw) {
  std::u16string code(raw);  // `raw` may view the code being replaced
  Clear();
  code_ = std::move(code);
}

PostProcessResult OrdinaryComposition::State(std::u16string commit) const {
  return ShownResult(std::move(commit), code_);
}

PostProcessResult OrdinaryComposition::Complete(std::u16string commit) {
  Clear();
  return CommittedResult(std::move(commit));
}

CandidatePage OrdinaryComposition::Page(const SchemaLexicon& schema,
                                        const OrdinarySettings& settings) {
  CandidatePage first = ReadCandidatePage(schema.lexicon, code_, 0, settings.pageSize);
  const std::int32_t source = code_.empty() ? kPageSourceNone : kPageSourceTable;
  const auto page = tracker_.Resolve(code_, source, first.total, settings.pageSize);
  if (page == 0) {
    return first;
  }
  return ReadCandidatePage(schema.lexicon, code_, page, settings.pageSize);
}

PostProcessResult OrdinaryComposition::CommitNth(const CandidatePage& page, std::size_t index,
                                                 std::u16string_view suffix,
                                                 const OutputContext& context) {
  const std::u16string text = index < page.candidates.size()
                                  ? CandidateOutputText(page.candidates[index], context)
                                  : std::u16string();
  return Complete(JoinOutputTexts(text, suffix));
}

PostProcessResult OrdinaryComposition::AppendLetter(char16_t letter, const SchemaLexicon& schema,
                                                    const OrdinarySettings& settings,
                                                    const OutputContext& context) {
  if (letter < u'a' || letter > u'z') {
    throw std::invalid_argument("Ordinary letter must be lowercase ASCII");
  }
  const CandidatePage page = Page(schema, settings);
  return AppendLetterOn(page, letter, schema, settings, context);
}

PostProcessResult OrdinaryComposition::AppendLetterOn(const CandidatePage& page, char16_t letter,
                                                      const SchemaLexicon& schema,
                                                      const OrdinarySettings& settings,
                                                      const OutputContext& context) {
  const LexiconMetadata& metadata = schema.metadata;
  const std::u16string old = code_;
  const std::u16string next = old + letter;
  const auto limit = static_cast<std::size_t>(ClampedCodeLength(settings));

  if (!old.empty() && AnyShortSymbol(metadata) && metadata.immediateSymbolCodes.Contains(next)) {
    return Complete(FirstOutputOf(schema, next, context));
  }
  if (settings.maxCodeAutoCommit && next.size() >= limit && metadata.uniqueCodes.Contains(next)) {
    return Complete(FirstOutputOf(schema, next, context));
  }
  if (!old.empty() && old.size() >= limit &&
      ReadCandidatePage(schema.lexicon, next, 0, 1).total == 0 &&
      !metadata.codePrefixes.Contains(next) &&
      (settings.clearOnNoCode || !page.candidates.empty())) {
    std::u16string commit = FirstOutput(page, context);
    Clear();
    code_.assign(1, letter);
    return State(std::move(commit));
  }
  code_ = next;
  return State(std::u16string());
}

std::optional<PostProcessResult> OrdinaryComposition::StartShortSymbol(
    std::int32_t key, bool shift, const SchemaLexicon& schema, const OrdinarySettings& settings,
    const OutputContext& context) {
  if (shift || !code_.empty()) {
    return std::nullopt;
  }
  const LexiconMetadata& metadata = schema.metadata;
  char16_t symbol = 0;
  if (key == kVirtualKeySemicolon && metadata.semicolonSymbol) {
    symbol = u';';
  } else if (key == kVirtualKeySlash && metadata.slashSymbol) {
    symbol = u'/';
  } else if (key == kVirtualKeyLeftBracket && metadata.bracketSymbol) {
    symbol = u'[';
  } else if (key == kVirtualKeyZ && metadata.zSymbol) {
    symbol = u'z';
  } else {
    return std::nullopt;
  }
  Clear();
  code_.assign(1, symbol);
  if (metadata.immediateSymbolCodes.Contains(code_)) {
    const CandidatePage page = Page(schema, settings);
    return Complete(page.candidates.empty() ? code_ : FirstOutput(page, context));
  }
  return State(std::u16string());
}

std::optional<PostProcessResult> OrdinaryComposition::EditKey(std::int32_t key, bool shift,
                                                              const SchemaLexicon& schema,
                                                              const OrdinarySettings& settings,
                                                              const SelectionKeys& keys,
                                                              const OutputContext& context) {
  if (code_.empty()) {
    return std::nullopt;
  }
  const CandidatePage page = Page(schema, settings);
  return EditKeyOn(page, key, shift, schema, settings, keys, context);
}

std::optional<PostProcessResult> OrdinaryComposition::EditKeyOn(
    const CandidatePage& page, std::int32_t key, bool shift, const SchemaLexicon& schema,
    const OrdinarySettings& settings, const SelectionKeys& keys, const OutputContext& context) {
  if (!shift) {
    auto outcome = keys.Select(key, page.candidates, context);
    if (outcome.handled) {
      return Complete(std::move(outcome.text));
    }
  }
  const bool spaceOnEmpty = key == kVirtualKeySpace && page.candidates.empty();
  if (schema.metadata.bracketSymbol && code_ == u"[" &&
      (key == kVirtualKeyLeftBracket || spaceOnEmpty)) {
    return Complete(u"【");
  }
  if (tracker_.MoveKey(code_, kPageSourceTable, page.total, settings.pageSize, settings.pageKeys,
                       key, shift)) {
    return State(std::u16string());
  }
  switch (key) {
    case kVirtualKeyBackspace:
      code_.pop_back();
      if (code_.empty()) {
        tracker_.Reset();
      }
      return State(std::u16string());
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
      break;
  }
  if (code_ == u";" && (key == kVirtualKeySemicolon || spaceOnEmpty)) {
    return Complete(u"；");
  }
  if (code_ == u"/" && (key == kVirtualKeySlash || spaceOnEmpty)) {
    return Complete(settings.slashIsDunhao ? u"、" : u"/");
  }
  if (code_ == u"[" && (key == kVirtualKeyLeftBracket || spaceOnEmpty)) {
    return Complete(u"【");
  }
  if (key == kVirtualKeySpace) {
    return Complete(FirstOutput(page, context));
  }
  return std::nullopt;
}

std::optional<PostProcessResult> OrdinaryComposition::KeyDown(
    std::int32_t key, bool shift, const SchemaLexicon& schema, const OrdinarySettings& settings,
    const SelectionKeys& keys, OutputState& state, SendHistory& history,
    const OutputContext& context) {
  if (code_.empty()) {
    if (auto started = StartShortSymbol(key, shift, schema, settings, context)) {
      return started;
    }
    if (shift || !IsLetterKey(key)) {
      return std::nullopt;
    }
    return AppendLetter(LetterOfVirtualKey(key), schema, settings, context);
  }

  const CandidatePage page = Page(schema, settings);
  if (shift) {
    if (auto symbol = ResolveShiftChineseSymbol(key, settings.englishPunctuation)) {
      if (page.candidates.empty()) {
        return Complete(std::u16string());
      }
      return CommitNth(page, 0, *symbol, context);
    }
  }
  if (auto edited = EditKeyOn(page, key, shift, schema, settings, keys, context)) {
    return edited;
  }
  if (!shift) {
    if (key == kVirtualKeySemicolon && settings.secondSemicolon) {
      if (page.candidates.size() >= 2) {
        return CommitNth(page, 1, u"", context);
      }
    } else if (key == kVirtualKeyQuote && settings.thirdQuote) {
      if (page.candidates.size() >= 3) {
        return CommitNth(page, 2, u"", context);
      }
    } else if (IsDigitKey(key)) {
      const char16_t digit = static_cast<char16_t>(key);
      return CommitNth(page, 0, std::u16string_view(&digit, 1), context);
    }
  }
  if (key == kVirtualKeyGrave) {
    return std::nullopt;
  }
  if (auto punctuation =
          CommitThenPunctuation(key, shift, page, schema, settings, state, context)) {
    return punctuation;
  }
  if (key != kVirtualKeyQuote) {
    if (IsLetterKey(key)) {
      return AppendLetterOn(page, LetterOfVirtualKey(key), schema, settings, context);
    }
    return std::nullopt;
  }
  if (page.candidates.empty()) {
    return Complete(std::u16string());
  }
  return CommitNth(page, 0, history.EmitQuote(shift), context);
}

// A punctuation key after a code: the first candidate, then either a new short-symbol code or the
// key's Chinese symbol. Without a candidate the code is dropped and nothing is committed.
std::optional<PostProcessResult> OrdinaryComposition::CommitThenPunctuation(
    std::int32_t key, bool shift, const CandidatePage& page, const SchemaLexicon& schema,
    const OrdinarySettings& settings, OutputState& state, const OutputContext& context) {
  if (!ResolveChineseSymbol(key, settings.englishPunctuation, settings.slashIsDunhao, state)) {
    return std::nullopt;
  }
  if (page.candidates.empty() || page.candidates.front().empty()) {
    return Complete(std::u16string());
  }
  const std::u16string first = CandidateOutputText(page.candidates.front(), context);
  Clear();
  if (auto started = StartShortSymbol(key, shift, schema, settings, context)) {
    started->commit = JoinOutputTexts(first, started->commit);
    if (!first.empty() && started->composing) {
      started->composition.clear();
      started->composing = false;
    }
    return started;
  }
  const std::u16string symbol =
      ResolveChineseSymbol(key, settings.englishPunctuation, settings.slashIsDunhao, state)
          .value_or(std::u16string());
  return Complete(JoinOutputTexts(first, ShapeFollowingSymbol(first, symbol, context)));
}

}  // namespace tolvane::core
