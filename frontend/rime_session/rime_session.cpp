// The Rime session's life, its candidate actions and its publishing of the engine's state into
// the client document.

#include "frontend/rime_session/rime_session.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "catalog/profile/rime_schema_names.h"
#include "core/table/composition/candidate_output.h"
#include "frontend/rime_session/rime_candidate_labels.h"
#include "frontend/rime_session/rime_key_codes.h"
#include "platform/key_symbols.h"
#include "platform/system_beep.h"
#include "platform/text/utf8.h"
#include "rime/rime_bridge.h"
#include "rime/rime_candidate_deletion.h"
#include "rime/rime_schema_catalog.h"

namespace tolvane::frontend {
namespace {

// The schema id the engine reports while its switcher menu is open.
constexpr char kSwitcherSchema[] = ".default";
constexpr std::size_t kSchemaIdBuffer = 256;

// Null and undecodable text both come back empty, so callers cannot tell them apart from an empty
// string.
std::u16string EngineText(const char* text) {
  return text ? platform::DecodeStrictUtf8(text).value_or(std::u16string()) : std::u16string();
}

// The steady clock is not moved by changes to the system time, so differences between two readings
// stay usable as durations.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The caret inside the preedit in UTF-16 units: the engine counts bytes.
std::size_t PreeditCaret(const RimeComposition& composition, const std::u16string& preedit) {
  if (!composition.preedit || composition.cursor_pos < 0)
    return 0;
  // The position is limited to the string's length, then only the bytes before it are decoded and
  // counted. With two Chinese characters of three bytes each and cursor_pos 3, the prefix decodes
  // to one unit, so the caret is 1. A position inside a character leaves an undecodable prefix and
  // puts the caret at the end.
  const std::size_t bytes =
      std::min(static_cast<std::size_t>(composition.cursor_pos), std::strlen(composition.preedit));
  const auto prefix = platform::DecodeStrictUtf8(std::string_view(composition.preedit, bytes));
  return prefix ? prefix->size() : preedit.size();
}

// Raises the delivering flag for the life of a write to the client.
class Delivering {
 public:
  // While the flag is up, maintenanceBlocked() is true and commitRaw() and discardComposition()
  // return at once. The destructor lowers the flag instead of restoring its former value, so two
  // guards on one flag must not be nested.
  explicit Delivering(bool& flag) : flag_(flag) { flag_ = true; }
  ~Delivering() { flag_ = false; }
  Delivering(const Delivering&) = delete;
  Delivering& operator=(const Delivering&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// --- Creation -----------------------------------------------------------------------------

std::shared_ptr<TolvaneRimeSession> TolvaneRimeSession::Make(const std::string& rimeSchemaId,
                                                             platform::TextClient& client) {
  // The constructor is private, which rules out make_shared. The session is returned even when the
  // engine session cannot be opened; blocked() then reports it.
  std::shared_ptr<TolvaneRimeSession> session(new TolvaneRimeSession(rimeSchemaId, client));
  rime::TLRegisterRimeSession(session);
  session->ensureRimeSession();
  return session;
}

TolvaneRimeSession::TolvaneRimeSession(const std::string& rimeSchemaId,
                                       platform::TextClient& client)
    : schemaName_(rimeSchemaId), clock_(SteadySeconds) {
  client_ = &client;
}

TolvaneRimeSession::~TolvaneRimeSession() {
  if (rime_ && rime::TLRimeApi())
    rime::TLRimeApi()->destroy_session(rime_);
}

bool TolvaneRimeSession::engineUsable() const {
  return rime_ && rime::TLRimeReady() && rime::TLRimeApi();
}

// Can be called repeatedly: an engine session that is already open counts as success. Each call
// also refreshes engineUnavailable_, which blocked() and statusMessage() read.
bool TolvaneRimeSession::ensureRimeSession() {
  bool opened = false;
  RimeApi* api = rime::TLRimeApi();
  if (rime::TLRimeReady() && api) {
    if (rime_) {
      opened = true;
    } else {
      if (const auto user = rime::TLRimeUserDirectory())
        rime::MigrateLegacyOptions(api, rime::LegacyOptionsPath(*user), schemaName_);
      rime_ = api->create_session();
      if (rime_ && api->select_schema(rime_, schemaName_.c_str())) {
        opened = true;
      } else if (rime_) {
        // A session that refuses the schema is closed and zeroed, so the next call tries afresh
        // instead of counting it as open.
        api->destroy_session(rime_);
        rime_ = 0;
      }
    }
  }
  engineUnavailable_ = !opened;
  return opened;
}

// --- Lifecycle ----------------------------------------------------------------------------

void TolvaneRimeSession::activate(platform::TextClient& client) {
  if (!ownsClient(client) || retired_)
    return;
  rime::TLRefreshRimeSourceCatalog();
  // The desktop tells the Caps Lock state only with a key, so it counts as unknown until then.
  capsKnown_ = false;
  active_ = true;
  // The result is not needed here: the session becomes active even without an engine.
  ensureRimeSession();
}

void TolvaneRimeSession::deactivate(platform::TextClient& client) {
  if (!ownsClient(client))
    return;
  // Releases may go elsewhere from now on, so held keys and begun taps are forgotten.
  physicalModifiers_.Clear();
  pressedKeys_.clear();
  modifierTapKey_ = -1;
  shiftHeld_ = 0;
  shiftTapKey_ = -1;
  active_ = false;
  // Candidate actions quoting the earlier revision are refused from here on.
  ++revision_;
}

// There are three outcomes. A discarded composition retires the session and returns true; one that
// was cleared but not discarded makes the session give up its own state too; otherwise that state
// stays as it is. The last two return false.
bool TolvaneRimeSession::retireDiscardingComposition(platform::TextClient& client) {
  TLSettingsInputScope scope;
  if (!ownsClient(client) || !active_ || retired_)
    return false;
  bool cleared = false;
  bool discarded = false;
  {
    Delivering delivering(delivering_);
    discarded = TLDiscardOwnedComposition(client, raw_, cleared);
  }
  if (discarded) {
    markRetired(client);
    return true;
  }
  if (cleared) {
    Delivering delivering(delivering_);
    abandonRimeDocumentEvent();
  }
  return false;
}

void TolvaneRimeSession::commitRaw(platform::TextClient& client) {
  TLSettingsInputScope scope;
  if (delivering_ || !active_)
    return;
  // Escape leaves an open switcher menu, and publish() then reads back what the engine holds
  // beneath it. Publishing runs client code and handlers that may deactivate the session, so
  // active_ is tested again afterwards.
  if (switcherActive_ && ownsClient(client)) {
    if (engineUsable())
      rime::TLRimeApi()->process_key(rime_, platform::kKeySymEscape, 0);
    publish();
    if (!active_)
      return;
  }
  if (!ownsClient(client) || raw_.empty())
    return;
  Delivering delivering(delivering_);
  const std::u16string text = raw_;
  try {
    // The text is recorded and the engine cleared only after the client has taken it; a failed
    // write abandons the composition and records nothing.
    client.insertText(text, nextDocumentReplacementRange(client));
  } catch (const TextClientFailure&) {
    abandonRimeDocumentEvent();
    return;
  }
  recordCommittedText(text);
  if (rime_ && rime::TLRimeApi())
    rime::TLRimeApi()->clear_composition(rime_);
  raw_.clear();
  candidates_.clear();
  annotations_.clear();
  labels_.clear();
  ++revision_;
}

void TolvaneRimeSession::discardComposition(platform::TextClient& client) {
  TLSettingsInputScope scope;
  // Copied first, because forgetComposition() empties raw_ before the client call that still needs
  // the text.
  const std::u16string text = raw_;
  if (delivering_ || !active_ || !ownsClient(client) || text.empty())
    return;
  Delivering delivering(delivering_);
  forgetComposition();
  ++revision_;
  bool cleared = false;
  TLDiscardOwnedComposition(client, text, cleared);
}

void TolvaneRimeSession::cancelModifierGesture() {
  // Only the taps are void: shiftHeld_ stays, since this says nothing about which Shift keys are
  // down.
  modifierTapKey_ = -2;
  shiftTapKey_ = -1;
}

// Touches neither the client's document nor revision_; the callers see to both.
void TolvaneRimeSession::forgetComposition() {
  if (engineUsable())
    rime::TLRimeApi()->clear_composition(rime_);
  raw_.clear();
  positioningInput_.clear();
  clearPresentation();
  preeditCaret_ = 0;
  highlightedCandidateIndex_ = 0;
}

// The way out after a client write went wrong: composition, presentation, held keys and taps are
// all dropped, the new revision turns away pending candidate actions, and a beep tells the user.
void TolvaneRimeSession::abandonRimeDocumentEvent() {
  preserveRemainingDocumentMark();
  forgetComposition();
  forgetKeysAndTaps();
  ++revision_;
  platform::SystemBeep();
}

void TolvaneRimeSession::forgetKeysAndTaps() {
  pressedKeys_.clear();
  modifierTapKey_ = -1;
  shiftTapKey_ = -1;
  shiftHeld_ = 0;
}

// The three lists are parallel, one entry per candidate, so they are emptied together.
void TolvaneRimeSession::clearPresentation() {
  candidates_.clear();
  annotations_.clear();
  labels_.clear();
  pageIndex_ = 0;
  hasNextPage_ = false;
}

// --- Candidate actions --------------------------------------------------------------------

bool TolvaneRimeSession::selectCandidate(std::size_t index, std::uint64_t revision,
                                         platform::TextClient& client) {
  // The revision ties the index to the page the caller saw. ensureRimeSession() comes last because
  // it may open an engine session, which a refused call should not do.
  if (!active_ || !ownsClient(client) || revision != revision_ || index >= candidates_.size() ||
      !ensureRimeSession())
    return false;
  if (!rime::TLRimeApi()->select_candidate_on_current_page(rime_, index))
    return false;
  return publish();
}

// librime 1.8 has no paging entry: the page keys turn the page.
bool TolvaneRimeSession::changePageBackward(bool backward, std::uint64_t revision,
                                            platform::TextClient& client) {
  // Going back needs a page before this one and going forward a page after it, so no key is sent
  // at either end.
  if (!active_ || !ownsClient(client) || revision != revision_ ||
      !(backward ? pageIndex_ > 0 : hasNextPage_) || !ensureRimeSession())
    return false;
  if (!rime::TLRimeApi()->process_key(
          rime_, backward ? platform::kKeySymPageUp : platform::kKeySymPageDown, 0))
    return false;
  return publish();
}

bool TolvaneRimeSession::requestCandidateDeletion(std::size_t index, std::uint64_t revision,
                                                  platform::TextClient& client) {
  // Unlike selection, this tests engineUsable() and so never opens an engine session: a new one
  // would not hold the page the index refers to.
  if (!active_ || !ownsClient(client) || revision != revision_ || switcherActive_ || raw_.empty() ||
      index >= candidates_.size() || !engineUsable())
    return false;
  if (!rime::DeleteCandidateOnCurrentPage(rime::TLRimeApi(), rime_, index))
    return false;
  forgetKeysAndTaps();
  return publish();
}

// --- Publishing ---------------------------------------------------------------------------

bool TolvaneRimeSession::publish() {
  return publishWithLiteral(u"");
}

// True when the engine moved to another deployed schema by itself.
bool TolvaneRimeSession::readCurrentSchema() {
  char id[kSchemaIdBuffer] = {};
  if (!rime::TLRimeApi()->get_current_schema(rime_, id, sizeof id))
    return false;
  const std::string current = id;
  // Updated on each successful read, before the early returns. The switcher, an unchanged schema
  // and one that is not available all return false and leave schemaName_ alone.
  switcherActive_ = current == kSwitcherSchema;
  if (switcherActive_ || current == schemaName_)
    return false;
  const auto name = catalog::TLRimeSchemaName(current);
  if (!name || !rime::TLRimeSchemaAvailable(*name))
    return false;
  schemaName_ = current;
  return true;
}

std::u16string TolvaneRimeSession::takeCommit() {
  RimeApi* api = rime::TLRimeApi();
  RimeCommit commit{};
  // Sets the struct's size field, by which librime knows which members the caller has.
  RIME_STRUCT_INIT(RimeCommit, commit);
  if (!api->get_commit(rime_, &commit))
    return {};
  // The text must be copied out before free_commit releases it.
  std::u16string text = EngineText(commit.text);
  api->free_commit(&commit);
  return text;
}

void TolvaneRimeSession::readContext(std::u16string& preedit, std::size_t& caret) {
  highlightedCandidateIndex_ = 0;
  preedit.clear();
  caret = 0;
  // The new page is gathered in locals and moved in at the end, so a failed read leaves three
  // empty lists and not the previous page.
  std::vector<std::u16string> candidates;
  std::vector<std::u16string> annotations;
  std::vector<std::u16string> labels;
  RimeApi* api = rime::TLRimeApi();
  RimeContext context{};
  RIME_STRUCT_INIT(RimeContext, context);
  if (rime_ && api && api->get_context(rime_, &context)) {
    preedit = EngineText(context.composition.preedit);
    caret = PreeditCaret(context.composition, preedit);
    const RimeMenu& menu = context.menu;
    pageIndex_ = static_cast<std::size_t>(std::max(menu.page_no, 0));
    // An empty menu has no next page, whatever is_last_page says.
    hasNextPage_ = !menu.is_last_page && menu.num_candidates > 0;
    for (int i = 0; i < menu.num_candidates; ++i) {
      candidates.push_back(EngineText(menu.candidates[i].text));
      annotations.push_back(EngineText(menu.candidates[i].comment));
    }
    if (menu.highlighted_candidate_index >= 0 &&
        menu.highlighted_candidate_index < menu.num_candidates)
      highlightedCandidateIndex_ = static_cast<std::size_t>(menu.highlighted_candidate_index);
    // The labels read the engine's memory, so they are built before free_context.
    labels = TLRimeCandidateLabels(context);
    api->free_context(&context);
  } else {
    pageIndex_ = 0;
    hasNextPage_ = false;
  }
  candidates_ = std::move(candidates);
  annotations_ = std::move(annotations);
  labels_ = std::move(labels);
}

bool TolvaneRimeSession::publishWithLiteral(const std::u16string& literal) {
  TLSettingsInputScope scope;
  bool schemaChanged = false;
  std::u16string commit;
  if (rime_ && rime::TLRimeApi()) {
    // Read first, because it sets switcherActive_, which decides below whether anything is written
    // to the client.
    schemaChanged = readCurrentSchema();
    commit = takeCommit();
  }
  // The candidates of the page go straight into the presentation; the preedit waits until it
  // is written to the client.
  std::u16string preedit;
  std::size_t caret = 0;
  readContext(preedit, caret);
  const char* input = rime_ && rime::TLRimeApi() ? rime::TLRimeApi()->get_input(rime_) : nullptr;
  positioningInput_ = EngineText(input);
  preeditCaret_ = std::min(caret, preedit.size());
  // The menu reaches only the presentation; raw_ keeps describing the text marked in the client.
  if (switcherActive_) {
    ++revision_;
    return true;
  }
  deliver(literal, commit, preedit, caret);
  if (raw_.empty())
    ensureRimeSession();
  // Called after delivery, so the handler finds raw_ and schemaName_ already up to date.
  if (schemaChanged && schemaChangedHandler_)
    schemaChangedHandler_(schemaName_);
  ++revision_;
  return true;
}

void TolvaneRimeSession::deliver(const std::u16string& literal, const std::u16string& commit,
                                 const std::u16string& preedit, std::size_t caret) {
  std::u16string text = literal + commit;
  std::u16string action;
  // A commit that is one action macro goes to the action handler instead of the client.
  if (literal.empty() && core::IsOutputActionMacro(commit))
    action = std::exchange(text, std::u16string());
  {
    Delivering delivering(delivering_);
    try {
      // The commit goes in ahead of the new preedit, so finished text is in the document before
      // the next composition is marked.
      if (!text.empty())
        client_->insertText(text, nextDocumentReplacementRange(*client_));
      // An empty preedit is still written when raw_ is not empty, since that removes the old
      // marked text.
      if (!preedit.empty() || !raw_.empty())
        client_->setMarkedText(preedit, {std::min(caret, preedit.size()), 0},
                               nextDocumentReplacementRange(*client_));
    } catch (const TextClientFailure&) {
      abandonRimeDocumentEvent();
      return;
    }
    // Set only once both writes have succeeded, so raw_ matches what the client shows. A failure
    // returns earlier and also skips the action.
    raw_ = preedit;
    recordCommittedText(text);
  }
  // Runs after the guard's scope has closed, so a handler that calls commitRaw() is not turned
  // away by delivering_.
  if (!action.empty() && actionHandler_)
    actionHandler_(action);
}

// --- Getters and maintenance --------------------------------------------------------------

std::u16string TolvaneRimeSession::positioningInput() const {
  return positioningInput_.empty() ? raw_ : positioningInput_;
}

bool TolvaneRimeSession::chinese() const {
  // Without a usable engine the option cannot be asked for, and the mode counts as Chinese.
  if (!engineUsable())
    return true;
  return !rime::TLRimeApi()->get_option(rime_, "ascii_mode");
}

std::string TolvaneRimeSession::statusMessage() const {
  if (!engineUnavailable_)
    return {};
  // A ready engine means that only this session failed to open; otherwise the engine's own status
  // gives the reason.
  return rime::TLRimeReady() ? kRimeSessionUnavailable : rime::TLRimeStatus();
}

void TolvaneRimeSession::releaseIdleRimeSession() {
  engineUnavailable_ = true;
  forgetKeysAndTaps();
  if (rime_ && rime::TLRimeApi())
    rime::TLRimeApi()->destroy_session(rime_);
  // Zero makes the next ensureRimeSession() open a new engine session instead of using the
  // destroyed one.
  rime_ = 0;
  ++revision_;
  clearPresentation();
}

void TolvaneRimeSession::resumeAfterMaintenance() {
  // An inactive session stays closed here; activate() opens its engine session later.
  if (!active_ || retired_)
    return;
  ensureRimeSession();
  ++revision_;
}

}  // namespace tolvane::frontend
