// Creation, lifecycle, presentation and document writes of the table session.
#include "frontend/session/document_session.h"

#include <limits>

#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/settings/input_option_conversions.h"
#include "catalog/settings/input_option_definitions.h"
#include "core/table/composition/fixed_length_mixed_decoder.h"
#include "core/table/keys/virtual_keys.h"
#include "core/table/lexicon/lexicon_metadata.h"
#include "core/table/output/upper_case_composition.h"
#include "core/table/text/text_primitives.h"
#include "frontend/session/document_session_state.h"
#include "platform/dispatch.h"
#include "platform/key_codes.h"
#include "platform/system_beep.h"

namespace tolvane::frontend {
namespace {

// A missing option and one that fails validation both give the fallback. An accepted number counts
// as true unless it is 0.
bool optionFlag(const InputOptions& options, const char* key, bool fallback) {
  const auto it = options.find(key);
  if (it == options.end() || !catalog::TLValidateInputOption(key, *it)) {
    return fallback;
  }
  return it->is_boolean() ? it->get<bool>() : it->get<std::int64_t>() != 0;
}

InputOptions currentOptions() {
  return catalog::TLCatalog ? catalog::TLCatalog->inputOptions() : catalog::TLDefaultInputOptions();
}

// The process-wide counter of presented candidate contents; main thread only.
std::uint64_t nextContentRevision() {
  // Shared by all sessions, so no two changes of content get the same number, even across
  // sessions. The first one handed out is 1.
  static std::uint64_t counter = 0;
  return ++counter;
}

}  // namespace

// --- Working copies -----------------------------------------------------------------------

std::u16string TolvaneDocumentSession::Working::raw() const {
  // The order decides which engine owns the input when several could. page() tests them in the
  // same order, so the code and the candidates come from the same engine.
  if (upperActive()) {
    return upper->Buffer();
  }
  if (mixedActive()) {
    return mixed->Raw();
  }
  if (pinyinActive()) {
    return pinyin.Code();
  }
  return composition.Code();
}

// Leaves the upper-case composition alone; clearCompositions clears that as well.
void TolvaneDocumentSession::Working::clearTyped() {
  composition.Clear();
  pinyin.Clear();
  if (mixed) {
    mixed->Clear();
  }
}

core::CandidatePage TolvaneDocumentSession::Working::page(const core::SchemaLexicon* schema,
                                                          const core::CompactLexicon& pinyinLexicon,
                                                          const core::OrdinarySettings& settings) {
  // Upper-case input offers no candidates, so it gets the same empty page as a missing schema.
  if (upperActive() || schema == nullptr) {
    return {};
  }
  if (mixedActive()) {
    return mixed->Page(schema->lexicon, settings);
  }
  if (pinyinActive()) {
    // Pinyin input is looked up in its own lexicon, but the schema must still be present to get
    // this far.
    return pinyin.Page(pinyinLexicon, settings);
  }
  return composition.Page(*schema, settings);
}

// --- Creation -----------------------------------------------------------------------------

TolvaneDocumentSession::TolvaneDocumentSession(SchemaPointer schema, platform::TextClient& client)
    : TolvaneDocumentSession(std::move(schema), client, currentOptions()) {}

TolvaneDocumentSession::TolvaneDocumentSession(SchemaPointer schema, platform::TextClient& client,
                                               const InputOptions& options)
    : table_(std::make_unique<TableState>()) {
  TableState& t = *table_;
  t.schema = t.fullSchema = std::move(schema);
  characterSetName_ = kAllCharactersName;
  t.work.random.seed(std::random_device{}());
  configureNativeShift(options);
  client_ = &client;
  t.english = !catalog::TLInitialChinese(options);
  // An empty lexicon stands in until setPinyinLexicon supplies one. currentPage dereferences this
  // pointer, so it must not be null.
  t.pinyinLexicon = std::make_shared<const core::CompactLexicon>(core::CompactLexicon::Build({}));
  t.backQuery = optionFlag(options, "reverseLookup", true);
  t.showSplits = optionFlag(options, "showSplits", false);
  t.settings = catalog::TLOrdinaryOptions(options);
  const core::SelectionBindings bindings = catalog::TLSelectionOptions(options);
  t.selection = core::SelectionKeys(bindings);
  // Flattens the keys of every choice into one set, so a key can be tested without knowing its
  // choice.
  for (const auto& [choice, keys] : bindings) {
    t.explicitSelectionKeys.insert(keys.begin(), keys.end());
  }
  // Must follow the assignment of schema and settings, which it reads. Without a schema it returns
  // and leaves work.mixed unset.
  refreshMixedSchema();
  // The callback holds the list weakly, so a command arriving after the list is gone is dropped
  // and does not keep it alive.
  std::weak_ptr<std::vector<std::u16string>> timers = t.pendingTimers;
  t.work.upper.emplace(core::MakeUpperCaseServices([timers](std::u16string_view command) {
    if (auto pending = timers.lock()) {
      pending->emplace_back(command);
    }
  }));
}

TolvaneDocumentSession::TolvaneDocumentSession() : table_(std::make_unique<TableState>()) {
  table_->pinyinLexicon =
      std::make_shared<const core::CompactLexicon>(core::CompactLexicon::Build({}));
  configureNativeShift(catalog::TLDefaultInputOptions());
}

TolvaneDocumentSession::~TolvaneDocumentSession() = default;

void TolvaneDocumentSession::refreshMixedSchema() {
  TableState& t = *table_;
  if (!t.schema) {
    return;
  }
  core::FixedLengthMixedDecoder decoder = core::MakeSchemaMixedDecoder(t.schema);
  if (t.work.mixed) {
    // An existing mixed composition is kept and only its decoder is exchanged, together with the
    // current code length and epoch.
    t.work.mixed->ReplaceDecoder(std::move(decoder), t.settings.maxCodeLength,
                                 t.settings.mixedDecoderEpoch);
  } else {
    t.work.mixed.emplace(std::move(decoder));
  }
}

// --- Lifecycle ----------------------------------------------------------------------------

void TolvaneDocumentSession::activate(platform::TextClient& client) {
  // Retirement is final here: a retired session ignores later activations.
  if (ownsClient(client) && !retired_) {
    active_ = true;
  }
}

// Forgets held keys, mouse buttons and the Shift gesture, but keeps the typed code. The new
// revision makes candidate picks and page changes that carry the old one fail.
void TolvaneDocumentSession::deactivate(platform::TextClient& client) {
  if (!ownsClient(client)) {
    return;
  }
  TableState& t = *table_;
  resetNativeShift();
  t.selectedModifiers.clear();
  t.selectedMouseButtons.clear();
  t.heldAdjustments.clear();
  t.capsKnown = false;
  active_ = false;
  ++revision_;
}

void TolvaneDocumentSession::markRetired(platform::TextClient& client) {
  // Set first and for any client, because deactivate returns early when the client is not the
  // session's own.
  retired_ = true;
  deactivate(client);
}

// Returns true only once the composition is out of the document and the session is retired. On
// false the session stays active, and its code survives unless the clearing write had already
// begun.
bool TolvaneDocumentSession::retireDiscardingComposition(platform::TextClient& client) {
  TLSettingsInputScope scope;
  if (!ownsClient(client) || !active_ || retired_) {
    return false;
  }
  // While this is set, finishLiteral and discardComposition refuse to run, so a client calling
  // back in cannot start a second write.
  writingDocument_ = true;
  bool cleared = false;
  bool discarded = false;
  try {
    discarded = TLDiscardOwnedComposition(client, raw(), cleared);
  } catch (...) {
    writingDocument_ = false;
    throw;
  }
  if (discarded) {
    writingDocument_ = false;
    markRetired(client);
    return true;
  }
  // The clearing write was started but failed, so the document's state is unknown and the local
  // code is dropped too. If the mark could not even be read, the code is kept.
  if (cleared) {
    abandonDocumentEvent();
  }
  writingDocument_ = false;
  return false;
}

void TolvaneDocumentSession::commitRaw(platform::TextClient& client) {
  finishLiteral(client);
}

void TolvaneDocumentSession::discardComposition(platform::TextClient& client) {
  TLSettingsInputScope scope;
  const std::u16string text = raw();
  if (!active_ || !ownsClient(client) || writingDocument_ || text.empty()) {
    return;
  }
  // Cleared before the client is called, so a call back into the session finds no code. The saved
  // copy is what the client is asked to discard.
  clearCompositions();
  ++revision_;
  bool cleared = false;
  TLDiscardOwnedComposition(client, text, cleared);
}

void TolvaneDocumentSession::clearCompositions() {
  table_->work.clearTyped();
  if (table_->work.upper) {
    table_->work.upper->Clear();
  }
}

// Inserts the code as typed, not a candidate. The code is cleared only after the insertion; a
// client failure also drops it, with a beep, through abandonDocumentEvent. False means nothing was
// recorded as committed.
bool TolvaneDocumentSession::finishLiteral(platform::TextClient& client) {
  TLSettingsInputScope scope;
  const std::u16string text = raw();
  if (writingDocument_ || !active_ || !ownsClient(client) || text.empty()) {
    return false;
  }
  writingDocument_ = true;
  try {
    client.insertText(text, nextDocumentReplacementRange(client));
  } catch (const TextClientFailure&) {
    abandonDocumentEvent();
    writingDocument_ = false;
    return false;
  } catch (...) {
    writingDocument_ = false;
    throw;
  }
  // Recorded only after insertText returned, from the copy taken before the compositions are
  // cleared.
  recordCommittedText(text);
  clearCompositions();
  ++revision_;
  writingDocument_ = false;
  return true;
}

void TolvaneDocumentSession::abandonDocumentEvent() {
  preserveRemainingDocumentMark();
  clearCompositions();
  // Commands queued by the upper-case services are dropped along with the code they accompanied.
  table_->pendingTimers->clear();
  table_->work.output.endsWithDigit = false;
  ++revision_;
  platform::SystemBeep();
}

// --- Candidate actions --------------------------------------------------------------------

bool TolvaneDocumentSession::selectCandidate(std::size_t index, std::uint64_t revision,
                                             platform::TextClient& client) {
  // The revision must match the current one, so a click on an outdated page selects nothing. Index
  // 9 is the highest accepted, which allows ten candidates.
  if (!active_ || !ownsClient(client) || revision != revision_ || index > 9 ||
      index >= candidateStrings().size()) {
    return false;
  }
  resetNativeShift();
  // The complement turns the index into a negative number, 0 into -1 and 9 into -10, so it cannot
  // collide with a non-negative key code.
  return processKey(~static_cast<int>(index), false, true);
}

bool TolvaneDocumentSession::changePageBackward(bool backward, std::uint64_t revision,
                                                platform::TextClient& client) {
  if (!active_ || !ownsClient(client) || revision != revision_) {
    return false;
  }
  // Refuses to go back from page 0 or forward from the last page, before any key is built.
  if (backward ? pageIndex() == 0 : !hasNextPage()) {
    return false;
  }
  // Paging is done by building the key press the settings assign to it, so it takes the same route
  // through handleEvent as a typed key. A setting that matches none of the three names uses the
  // brackets.
  platform::KeyEvent key;
  key.type = platform::KeyEventType::kKeyDown;
  const std::u16string_view setting = core::TrimText(table_->settings.pageKeys);
  if (setting == u"- =") {
    key.characters = backward ? u"-" : u"=";
  } else if (setting == u"PageUp/PageDown") {
    key.keyCode = backward ? platform::kKeyCodePageUp : platform::kKeyCodePageDown;
  } else if (setting == u"Shift Tab/Tab") {
    key.keyCode = platform::kKeyCodeTab;
    key.modifierFlags = backward ? platform::kModifierShift : 0;
  } else {
    key.characters = backward ? u"[" : u"]";
  }
  key.charactersIgnoringModifiers = key.characters;
  return handleEvent(key, client);
}

// --- Modes --------------------------------------------------------------------------------

bool TolvaneDocumentSession::chinese() const {
  return !table_->english;
}

bool TolvaneDocumentSession::setChinese(bool chinese, platform::TextClient& client) {
  TLSettingsInputScope scope;
  TableState& t = *table_;
  if (!t.schema || !active_ || !ownsClient(client)) {
    return false;
  }
  // Already in the wanted mode: this counts as success, with no new revision and no appearance
  // update.
  if (chinese == this->chinese()) {
    return true;
  }
  if (!chinese) {
    const std::u16string text = raw();
    if (!text.empty()) {
      // Code still being typed goes into the document before Chinese mode ends. If that fails, the
      // mode stays as it is.
      if (!finishLiteral(client)) {
        return false;
      }
      // Uses the copy taken earlier, since finishLiteral has already cleared the composition.
      t.work.history.Append(text);
    }
  }
  t.english = !chinese;
  t.work.output.endsWithDigit = false;
  ++revision_;
  if (appearanceUpdate_) {
    appearanceUpdate_();
  }
  return true;
}

void TolvaneDocumentSession::setPinyinLexicon(std::shared_ptr<const core::CompactLexicon> lexicon) {
  // A null lexicon is ignored, and so is one that arrives during pinyin input, whose candidates
  // would otherwise change source midway.
  if (lexicon && !table_->work.pinyinActive()) {
    table_->pinyinLexicon = std::move(lexicon);
  }
}

void TolvaneDocumentSession::reportAdjustmentError(const std::string& message) {
  adjustmentError_ = message;
}

// --- Shift tap ----------------------------------------------------------------------------

void TolvaneDocumentSession::cancelModifierGesture() {
  resetNativeShift();
}

void TolvaneDocumentSession::configureNativeShift(const InputOptions& options) {
  table_->shiftEnabled = optionFlag(options, "shiftToggle", true);
  // A half-finished tap is dropped with the option change, so it cannot complete under the new
  // setting.
  table_->nativeShift.Clear();
}

void TolvaneDocumentSession::resetNativeShift() {
  table_->nativeShift.Clear();
}

bool TolvaneDocumentSession::observeNativeShift(const platform::KeyEvent& event,
                                                platform::TextClient& client) {
  TLNativeShift& shift = table_->nativeShift;
  const ModifierEvent modifier = shift.modifiers_.Observe(event);
  // A Shift reported for the other side restarts the tap state before this event is judged.
  if (core::IsShiftVirtualKey(modifier.otherSide)) {
    shift.state_.Clear();
  }
  observeNativeShift(event, modifier, client);
  // Tells the caller whether the event was a modifier, not whether the mode changed.
  return modifier.code != 0;
}

void TolvaneDocumentSession::observeNativeShift(const platform::KeyEvent& event,
                                                const ModifierEvent& modifier,
                                                platform::TextClient& client) {
  TableState& t = *table_;
  if (blocked()) {
    t.nativeShift.Clear();
    return;
  }
  // The mode is switched only when Observe reports a completed tap, and a switch that setChinese
  // refuses is answered with a beep.
  if (TLNativeShift::Observe(t.nativeShift.state_, event, modifier, t.shiftEnabled) &&
      !setChinese(!chinese(), client)) {
    platform::SystemBeep();
  }
}

// --- Presentation -------------------------------------------------------------------------

bool TolvaneDocumentSession::usingCommonCharacters() const {
  // Compares pointers, not contents. The first test keeps two null schemas from counting as a
  // match.
  return table_->commonSchema && table_->schema == table_->commonSchema;
}

// Computed anew on each call, so the accessors below follow the current composition without a
// cache to invalidate.
core::CandidatePage TolvaneDocumentSession::currentPage() const {
  TableState& t = *table_;
  return t.work.page(t.schema.get(), *t.pinyinLexicon, t.settings);
}

std::u16string TolvaneDocumentSession::raw() const {
  return table_->work.raw();
}

std::u16string TolvaneDocumentSession::displayCode() const {
  const Working& work = table_->work;
  // Mixed input shows the decoded text, while raw() still returns the code behind it.
  return work.mixedActive() ? work.mixed->Decoded().surface : raw();
}

std::size_t TolvaneDocumentSession::displayPrefixLength() const {
  const Working& work = table_->work;
  return work.mixedActive() ? work.mixed->Decoded().chinese.size() : 0;
}

std::vector<std::u16string> TolvaneDocumentSession::candidateStrings() const {
  std::vector<std::u16string> strings;
  for (const std::u16string& entry : currentPage().candidates) {
    strings.emplace_back(core::CandidateDisplayText(entry));
  }
  return strings;
}

std::vector<std::u16string> TolvaneDocumentSession::candidateAnnotations() const {
  const TableState& t = *table_;
  std::vector<std::u16string> annotations;
  if (!t.schema) {
    return annotations;
  }
  const bool showAnnotations = !catalog::TLCatalog || catalog::TLCatalog->showAnnotations();
  for (const std::u16string& entry : currentPage().candidates) {
    const std::u16string note = core::CandidateAnnotation(
        entry, t.schema->metadata, reverseLookup(), t.showSplits, showAnnotations);
    // An empty note gets no brackets but keeps its place, so annotations and candidates stay
    // aligned by index.
    annotations.push_back(note.empty() ? note : u"〔" + note + u"〕");
  }
  return annotations;
}

std::size_t TolvaneDocumentSession::pageIndex() const {
  return static_cast<std::size_t>(currentPage().page);
}

bool TolvaneDocumentSession::hasNextPage() const {
  const core::CandidatePage page = currentPage();
  // Counts the entries up to the end of this page, widened to 64 bits before multiplying. With a
  // page size of 5 on page 1 that is 10, so a total of 11 has a next page and a total of 10 has
  // none.
  const std::uint64_t shown = static_cast<std::uint64_t>(table_->settings.pageSize) *
                              (static_cast<std::uint64_t>(page.page) + 1);
  return shown < page.total;
}

bool TolvaneDocumentSession::reverseLookup() const {
  return table_->work.pinyinActive();
}

// Gathers all that the panel shows into one value and compares it with the last one. The number
// changes only when something differs, so repeated calls on unchanged content return the same
// revision.
std::uint64_t TolvaneDocumentSession::candidateContentRevisionForScheme(
    std::string_view schemeName) {
  platform::AssertMainThread("Candidate presentation belongs to the main thread");
  TableState& t = *table_;
  ContentFingerprint content;
  content.scheme = std::string(schemeName);
  content.raw = raw();
  content.displayCode = displayCode();
  content.pageIndex = pageIndex();
  content.hasNextPage = hasNextPage();
  const core::CandidatePage page = t.schema ? currentPage() : core::CandidatePage();
  content.total = page.total;
  content.highlighted = highlightedCandidateIndex();
  content.chinese = chinese();
  content.menuActive = compositionMenuActive();
  content.reverseLookup = reverseLookup();
  content.prefixLength = displayPrefixLength();
  // Full entries are compared when there is a schema; without one, the strings from
  // candidateStrings() take their place.
  content.entries = t.schema ? page.candidates : candidateStrings();
  content.commitIdentities = candidateCommitIdentities().value_or(std::vector<std::u16string>());
  content.labels = candidateLabels().value_or(std::vector<std::u16string>());
  content.annotations = candidateAnnotations();
  content.immediateAnnotations = immediateAnnotationIndexes();
  if (!t.lastContent || !(*t.lastContent == content)) {
    t.contentRevision = nextContentRevision();
    t.lastContent = std::move(content);
  }
  return t.contentRevision;
}

// --- Committed text and document writes ---------------------------------------------------

void TolvaneDocumentSession::recordCommittedText(const std::u16string& text) {
  if (text.empty()) {
    return;
  }
  // Counts commits, so the same text committed twice is still seen as two. The stored text keeps
  // only the last 20 text elements.
  ++committedTextSequence_;
  recentCommittedText_ = TLTailTextElements(recentCommittedText_ + text, 20);
}

platform::TextRange TolvaneDocumentSession::nextDocumentReplacementRange(
    platform::TextClient& client) {
  if (!preserveRemainingMark_) {
    return {};
  }
  // The request is used up by this call even if no usable mark is found, so the next write falls
  // back to the default range.
  preserveRemainingMark_ = false;
  const platform::TextRange marked = client.markedRange();
  // The last test keeps location plus length from wrapping around. A mark at 10 with length 4
  // yields {14, 0}, an insertion point behind it.
  if (marked.location == platform::kTextNotFound || marked.length == 0 ||
      marked.length > std::numeric_limits<std::size_t>::max() - marked.location) {
    return {};
  }
  return {marked.location + marked.length, 0};
}

void TolvaneDocumentSession::publishMarked() {
  const std::u16string text = raw();
  client_->setMarkedText(text, {text.size(), 0}, nextDocumentReplacementRange(*client_));
}

// --- Helpers ------------------------------------------------------------------------------

std::u16string TLTailTextElements(std::u16string_view text, std::size_t count) {
  if (text.empty() || count == 0) {
    return {};
  }
  const std::vector<std::uint64_t> starts = core::TextElementStarts(text);
  if (starts.size() <= count) {
    return std::u16string(text);
  }
  // Cuts at an element start, never inside one: with 25 elements and a count of 20, the tail
  // begins at starts[5].
  return std::u16string(text.substr(starts[starts.size() - count]));
}

// True means no marked text of this composition is left, including when there was none. On false,
// `cleared` tells whether the document may already have been changed.
bool TLDiscardOwnedComposition(platform::TextClient& client, std::u16string_view raw,
                               bool& cleared) {
  cleared = false;
  if (raw.empty()) {
    return true;
  }
  platform::TextRange marked;
  try {
    marked = client.markedRange();
  } catch (const TextClientFailure&) {
    return false;
  }
  if (marked.location == platform::kTextNotFound || marked.length == 0) {
    return true;
  }
  if (marked.length > std::numeric_limits<std::size_t>::max() - marked.location) {
    return false;
  }
  // Set before the call, so a throwing client yields false with cleared true, the case in which
  // the caller must give up its composition.
  cleared = true;
  try {
    client.setMarkedText(u"", {0, 0}, marked);
  } catch (const TextClientFailure&) {
    return false;
  }
  return true;
}

TLSettingsInputScope::TLSettingsInputScope() {
  if (catalog::TLCatalog) {
    catalog::TLCatalog->beginSynchronousInput();
    began_ = true;
  }
}

TLSettingsInputScope::~TLSettingsInputScope() {
  // The end call is made only if the constructor made the begin call, and the catalog is tested
  // again because it may have gone in the meantime.
  if (began_ && catalog::TLCatalog) {
    catalog::TLCatalog->endSynchronousInput();
  }
}

}  // namespace tolvane::frontend
