/*
 * Wraps one composition and one post-processor so that each key sees the output left by the keys
 * before it. KeyDown copies the last output facts into the context, lets the composition answer,
 * then passes that answer to the post-processor. The sentence paths skip the composition but use
 * the same history and state, so quotation marks and punctuation carry on across both.
 */
#include "core/table/composition/chinese_input_session.h"

#include "core/table/keys/virtual_keys.h"
#include "core/table/output/chinese_punctuation.h"

namespace tolvane::core {

ChineseInputSession::ChineseInputSession(UpperCaseServices services)
    : composition_(std::move(services)) {}

PostProcessResult ChineseInputSession::KeyDown(std::int32_t key, bool shift,
                                               const SchemaLexicon& schema,
                                               const CompactLexicon& pinyinLexicon,
                                               const OrdinarySettings& settings, bool reverseLookup,
                                               const SelectionKeys& keys, OutputContext context) {
  // These two fields replace whatever the caller set. They are read before the composition runs,
  // because it receives the same state by reference.
  context.afterDigit = postProcessor_.state.endsWithDigit;
  context.lastText = postProcessor_.state.lastText;
  PostProcessResult result =
      composition_.KeyDown(key, shift, schema, pinyinLexicon, settings, reverseLookup, keys,
                           postProcessor_.state, postProcessor_.history, context);
  postProcessor_.Process(key, true, shift, false, false, false, false, result, std::move(context));
  return result;
}

// Unlike KeyDown, this passes the caller's context on as it stands and forwards the event's real
// modifiers. The key comes from `key`, not from the event.
PostProcessResult ChineseInputSession::ProcessExternalResult(const InputKeyEvent& event,
                                                             std::int32_t key,
                                                             PostProcessResult result,
                                                             OutputContext context) {
  postProcessor_.Process(key, true, event.shift, event.control, event.alt, event.win,
                         event.capsLock, result, std::move(context));
  return result;
}

std::optional<std::u16string> ChineseInputSession::ResolveSentenceSuffix(
    std::int32_t key, bool shift, const OrdinarySettings& settings) {
  if (key == kVirtualKeyQuote) {
    return postProcessor_.history.EmitQuote(shift);
  }
  // A shifted key with no shifted symbol is resolved like the plain key; nullopt means it has
  // neither.
  if (shift) {
    if (auto symbol = ResolveShiftChineseSymbol(key, settings.englishPunctuation)) {
      return symbol;
    }
  }
  return ResolveChineseSymbol(key, settings.englishPunctuation, settings.slashIsDunhao,
                              postProcessor_.state);
}

}  // namespace tolvane::core
