#pragma once

// The table state behind TolvaneDocumentSession; shared by the session's source files only.

#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/table/composition/candidate_pages.h"
#include "core/table/composition/mixed_composition.h"
#include "core/table/composition/ordinary_composition.h"
#include "core/table/composition/pinyin_composition.h"
#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "core/table/output/output_state.h"
#include "core/table/output/send_history.h"
#include "core/table/output/upper_case_composition.h"
#include "core/table/settings/ordinary_settings.h"
#include "core/table/settings/selection_keys.h"
#include "frontend/session/document_session.h"
#include "frontend/session/native_shift.h"

namespace tolvane::frontend {

// A key runs on copies of these and the session keeps them only when the key was handled.
struct TolvaneDocumentSession::Working {
  core::OrdinaryComposition composition;
  core::PinyinComposition pinyin;
  std::optional<core::MixedComposition> mixed;
  std::optional<core::UpperCaseComposition> upper;
  core::OutputState output;
  core::SendHistory history;
  std::mt19937 random;

  bool upperActive() const { return upper && upper->Active(); }
  bool mixedActive() const { return mixed && !mixed->Raw().empty(); }
  bool pinyinActive() const { return !pinyin.Code().empty(); }
  // Something is typed in the table code, the pinyin lookup or the mixed run.
  bool typed() const { return !composition.Code().empty() || pinyinActive() || mixedActive(); }
  bool composing() const { return typed() || upperActive(); }
  // The raw text of the active composition, by priority: upper case, mixed, pinyin, table code.
  std::u16string raw() const;
  void clearTyped();
  // The current page of the active composition; moves that composition's page tracker.
  core::CandidatePage page(const core::SchemaLexicon* schema,
                           const core::CompactLexicon& pinyinLexicon,
                           const core::OrdinarySettings& settings);
};

struct ContentFingerprint {
  std::string scheme;
  std::u16string raw;
  std::u16string displayCode;
  std::size_t pageIndex = 0;
  bool hasNextPage = false;
  std::uint32_t total = 0;
  std::size_t highlighted = 0;
  bool chinese = false;
  bool menuActive = false;
  bool reverseLookup = false;
  std::size_t prefixLength = 0;
  std::vector<std::u16string> entries;
  std::vector<std::u16string> commitIdentities;
  std::vector<std::u16string> labels;
  std::vector<std::u16string> annotations;
  std::set<std::size_t> immediateAnnotations;
  bool operator==(const ContentFingerprint&) const = default;
};

struct TolvaneDocumentSession::TableState {
  SchemaPointer schema;
  SchemaPointer fullSchema;
  SchemaPointer commonSchema;
  std::uint64_t characterSetGeneration = 0;
  bool filterPending = false;

  Working work;
  std::shared_ptr<std::vector<std::u16string>> pendingTimers =
      std::make_shared<std::vector<std::u16string>>();
  std::shared_ptr<const core::CompactLexicon> pinyinLexicon;
  bool backQuery = true;
  bool showSplits = false;
  core::OrdinarySettings settings;
  core::SelectionKeys selection;
  std::set<int> explicitSelectionKeys;
  bool english = false;
  bool shiftEnabled = true;
  TLNativeShift nativeShift;
  bool capsKnown = false;
  bool capsOn = false;
  std::set<int> selectedModifiers;
  std::set<int> selectedMouseButtons;
  std::set<int> heldAdjustments;
  std::optional<ContentFingerprint> lastContent;
  std::uint64_t contentRevision = 0;
};

}  // namespace tolvane::frontend
