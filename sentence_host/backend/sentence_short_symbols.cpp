/*
 * Feeds one key to the table session and describes the composition that results. Apply resolves a
 * picked index against the current page, runs the key on the session, then builds its answer with
 * Snapshot and adds what the key committed. Both read the page with the same tables and settings,
 * so an index refers to the candidates last displayed as long as the session has not changed in
 * between. Apart from one constant empty table, all state lives in the session and context passed
 * in.
 */
#include "sentence_host/backend/sentence_short_symbols.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/table/lexicon/lexicon_metadata.h"
#include "core/table/output/output_action.h"
#include "core/table/text/text_primitives.h"
#include "sentence_host/backend/bracketed_annotation.h"

namespace tolvane::sentence_host {
namespace {

constexpr int kDigitOne = 49;

// What the key left to commit: an action text, or the committed text.
void TakeCommit(const core::PostProcessResult& result, SentenceUpdate& update) {
  // The first two actions are reported by a fixed label in place of text. An empty text commit, or
  // any other action, leaves commitText as it was.
  if (result.action == core::kOutputAddWord) {
    update.commitText = u"{加词}";
  } else if (result.action == core::kOutputHideCandidates) {
    update.commitText = u"{隐藏候选}";
  } else if (result.action == core::kOutputText && !result.commit.empty()) {
    update.commitText = result.commit;
  }
}

}  // namespace

const core::CompactLexicon& SentenceShortSymbols::PinyinTable(const core::CompactLexicon* pinyin) {
  // Built on the first call and kept until the process ends, so the returned reference never
  // dangles.
  static const core::CompactLexicon empty = core::CompactLexicon::Build({});
  return pinyin ? *pinyin : empty;
}

SentenceUpdate SentenceShortSymbols::Apply(
    const SentenceKey& key, core::ChineseInputSession& session, const core::SchemaLexicon& schema,
    const core::CompactLexicon* pinyin, const core::OrdinarySettings& settings,
    const core::SelectionKeys& keys, bool reverseLookup, core::OutputContext& context) {
  const core::CompactLexicon& table = PinyinTable(pinyin);
  core::OutputContext drawing = context;
  // Copying a std::function copies the generator inside it, so draws on a plain copy would not
  // advance the caller's. Forwarding by reference does, but the lambda must not be used after this
  // call.
  drawing.random = [&context](std::size_t n) { return context.random(n); };

  std::optional<core::SelectionKeys> chosen;
  int virtualKey = key.virtualKey;
  bool shift = key.shift;
  if (key.selection >= 0) {
    const auto page = session.Composition().Page(schema, table, settings);
    // An index past the page sends no key: with five candidates, index 5 just returns the current
    // display.
    if (static_cast<std::size_t>(key.selection) >= page.candidates.size()) {
      return Snapshot(session, schema, pinyin, settings, context);
    }
    // Selecting exactly as the page's own selection key would.
    chosen.emplace(core::SelectionBindings{{key.selection + 1, {kDigitOne}}});
    // Index 2, for example, has just bound position 3 to key 49 alone, so 49 without shift picks
    // the third candidate whatever keys the user has set.
    virtualKey = kDigitOne;
    shift = false;
  }

  // A failing key leaves the table session as it was, so its code survives the host's restore.
  core::ChineseInputSession before = session;
  core::PostProcessResult result;
  try {
    result = session.KeyDown(virtualKey, shift, schema, table, settings, reverseLookup,
                             chosen ? *chosen : keys, drawing);
  } catch (...) {
    session = std::move(before);
    throw;
  }
  // Taken after the key, so it shows what is left to compose; the committed text comes from the
  // result instead.
  SentenceUpdate update = Snapshot(session, schema, pinyin, settings, context);
  TakeCommit(result, update);
  return update;
}

SentenceUpdate SentenceShortSymbols::Snapshot(core::ChineseInputSession& session,
                                              const core::SchemaLexicon& schema,
                                              const core::CompactLexicon* pinyin,
                                              const core::OrdinarySettings& settings,
                                              core::OutputContext context) {
  SentenceUpdate update;
  auto& composition = session.Composition();
  update.raw = composition.Raw();
  if (update.raw.empty())
    return update;

  const auto page = composition.Page(schema, PinyinTable(pinyin), settings);
  const auto perPage = static_cast<std::uint64_t>(std::clamp(settings.pageSize, 1, 10));
  update.pageIndex = static_cast<std::uint64_t>(std::max(page.page, 0));
  // With 5 per page and 6 candidates, page 0 has a next page (5 < 6) and page 1 has none (10 < 6
  // fails).
  update.hasNextPage = perPage * (update.pageIndex + 1) < page.total;
  const bool full = composition.Mode() == core::ChineseComposition::kPinyin;

  // Output actions are resolved against what the session last put out, as they would be on a
  // commit.
  const auto& state = session.PostProcessor().state;
  context.afterDigit = state.endsWithDigit;
  context.lastText = state.lastText;
  // Every candidate of this display draws from one copy: the caller's generator stays put.
  auto local = std::make_shared<std::function<std::size_t(std::size_t)>>(context.random);
  context.random = [local](std::size_t n) { return (*local)(n); };

  for (const auto& entry : page.candidates) {
    // An entry without the separator may be an output action: one that yields text shows that
    // text, any other shows the entry as written.
    if (entry.find(core::kCandidateEntrySeparator) == std::u16string::npos) {
      auto action = core::NormalizeOutputAction(entry, context);
      if (action.kind == core::kOutputText)
        update.candidates.push_back(std::move(action.text));
      else
        update.candidates.push_back(entry);
    } else {
      update.candidates.emplace_back(core::CandidateDisplayText(entry));
    }
    update.annotations.push_back(
        Bracketed(core::CandidateAnnotation(entry, schema.metadata, full, false, true)));
    update.splitAnnotations.push_back(
        Bracketed(core::CandidateAnnotation(entry, schema.metadata, full, true, false)));
    update.combinedAnnotations.push_back(
        Bracketed(core::CandidateAnnotation(entry, schema.metadata, full, true, true)));
    update.immediateAnnotations.push_back(false);
  }
  // Identities keep the raw entries in page order, so entry i still matches candidate i when the
  // displayed text was expanded.
  update.identities = page.candidates;
  return update;
}

}  // namespace tolvane::sentence_host
