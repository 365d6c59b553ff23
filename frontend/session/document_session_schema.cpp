// The lexicon a table session uses: all characters or the common characters, and lexicons
// replaced after a reload or an adjustment of one code.
#include <algorithm>

#include "catalog/schema_catalog/schema_catalog.h"
#include "core/table/lexicon/character_set.h"
#include "frontend/session/document_session.h"
#include "frontend/session/document_session_state.h"
#include "platform/dispatch.h"
#include "user_words/candidate_row.h"

namespace tolvane::frontend {
namespace {

inline constexpr char kCommonPreparationFailed[] = "常用字集准备失败。";

// A copy of `full` whose lexicon keeps only the common characters (words pass); null when the
// filtering failed.
SchemaPointer filterCommon(const SchemaPointer& full) {
  // Filters a copy because the full lexicon is shared and const. The caller runs this on a
  // background queue, where an exception must not escape; null carries the failure back to the
  // main thread.
  try {
    auto copy = std::make_shared<core::SchemaLexicon>(*full);
    copy->lexicon = core::FilterCharacters(full->lexicon, *core::CharacterSet::Bundled(), true);
    return copy;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Tells the catalog whether this session's common-character filtering is running.
void trackPreparation(const std::shared_ptr<const void>& session, bool pending) {
  if (catalog::TLCatalog && session) {
    catalog::TLCatalog->trackCharacterPreparation(session, pending);
  }
}

}  // namespace

void TolvaneDocumentSession::schemaChanged() {
  refreshMixedSchema();
  ++revision_;
  if (appearanceUpdate_) {
    appearanceUpdate_();
  }
}

void TolvaneDocumentSession::setCharacterSetName(const std::string& name) {
  TableState& t = *table_;
  // Unknown names, and a repeat of the current name, change nothing. The name starts unset, so a
  // first request for all characters still goes through.
  if (!t.fullSchema || (name != kCommonCharactersName && name != kAllCharactersName) ||
      characterSetName_ == name) {
    return;
  }
  characterSetName_ = name;
  if (name == kCommonCharactersName) {
    prepareCommonCharactersResetPage(true);
    return;
  }
  // Makes the result of a filtering still under way stale, so it cannot bring the common
  // characters back after this switch.
  ++t.characterSetGeneration;
  t.filterPending = false;
  trackPreparation(weak_from_this().lock(), false);
  t.schema = t.fullSchema;
  t.commonSchema = nullptr;
  t.work.composition.ResetPage();
  schemaChanged();
}

// Filters in the background and installs the result on the main thread. The present lexicon stays
// in use meanwhile, so typing is not held up.
void TolvaneDocumentSession::prepareCommonCharactersResetPage(bool resetPage) {
  TableState& t = *table_;
  t.filterPending = true;
  std::weak_ptr<TolvaneDocumentSession> session = weak_from_this();
  trackPreparation(session.lock(), true);
  // Each start takes a new number and only the latest may finish. If 5 is running when a reload
  // starts 6, the result of 5 is dropped and filterPending stays set until 6 arrives.
  const std::uint64_t generation = ++t.characterSetGeneration;
  SchemaPointer full = t.fullSchema;
  // The worker gets its own pointer to the full lexicon and only a weak reference to the session,
  // so it neither touches session state nor keeps a closed session alive.
  platform::AsyncGlobal(
      platform::QueueClass::kUserInitiated, [session, full, generation, resetPage] {
        SchemaPointer common = filterCommon(full);
        platform::AsyncMain([session, common = std::move(common), generation, resetPage] {
          const auto owner = session.lock();
          if (!owner || owner->table_->characterSetGeneration != generation) {
            return;
          }
          owner->table_->filterPending = false;
          trackPreparation(owner, false);
          if (common) {
            owner->installCommonSchema(common, resetPage);
            return;
          }
          // Forgetting the name lets the same request pass the check in setCharacterSetName and
          // try again.
          owner->characterSetName_.reset();
          if (catalog::TLCatalog) {
            catalog::TLCatalog->setSettingsApplyError(std::string(kCommonPreparationFailed));
          }
        });
      });
}

void TolvaneDocumentSession::installCommonSchema(SchemaPointer common, bool resetPage) {
  TableState& t = *table_;
  t.commonSchema = t.schema = std::move(common);
  if (resetPage) {
    t.work.composition.ResetPage();
  }
  schemaChanged();
}

void TolvaneDocumentSession::replaceSchema(SchemaPointer schema) {
  TableState& t = *table_;
  if (!schema || retired_) {
    return;
  }
  t.fullSchema = std::move(schema);
  if (characterSetName_ == kCommonCharactersName) {
    // A session already on common characters keeps its old filtered lexicon until the new one is
    // ready; otherwise the full one serves in the meantime. schemaChanged follows when the
    // filtered lexicon is installed.
    if (!usingCommonCharacters()) {
      t.schema = t.fullSchema;
    }
    prepareCommonCharactersResetPage(false);
    return;
  }
  t.schema = t.fullSchema;
  t.commonSchema = nullptr;
  schemaChanged();
}

void TolvaneDocumentSession::replaceSchema(SchemaPointer schema,
                                           const std::u16string& changedCode) {
  TableState& t = *table_;
  if (!schema || retired_) {
    return;
  }
  if (changedCode.empty()) {
    replaceSchema(std::move(schema));
    return;
  }
  // Only the row of the changed code is filtered and replaced, which avoids filtering the whole
  // lexicon again after one adjustment.
  if (usingCommonCharacters()) {
    const core::CharacterSet& common = *core::CharacterSet::Bundled();
    std::vector<std::u16string> row = user_words::TLCandidateRow(schema->lexicon, changedCode);
    std::erase_if(row, [&](const std::u16string& entry) { return !common.Allows(entry, true); });
    t.commonSchema = t.schema = user_words::TLReplaceCandidateRow(t.commonSchema, changedCode, row);
  } else {
    t.schema = schema;
    t.commonSchema = nullptr;
  }
  // Moved last, because both branches above still read `schema`.
  t.fullSchema = std::move(schema);
  // The running filtering started from the lexicon before this change and would install it without
  // the new row, so it starts over from the new one.
  if (t.filterPending) {
    prepareCommonCharactersResetPage(false);
  }
  schemaChanged();
}

}  // namespace tolvane::frontend
