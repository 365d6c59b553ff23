#pragma once

// The input session of one client document. TolvaneDocumentSession is the table session of a
// native schema and the base of every session: the whole-sentence session and the Rime session
// derive from it and override the virtual members. The input controller owns one session at a
// time and talks to it only through this interface; the candidate panel reads its presentation
// getters. Every member runs on the main thread.
//
// Every operation that writes to a client takes the client and does nothing for another one;
// candidate actions also quote `revision()` and are refused once it changed. Sessions are owned
// by a std::shared_ptr: a background result finds its session through a weak reference.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/settings/settings_document.h"
#include "frontend/session/selection_modifiers.h"
#include "platform/key_event.h"
#include "platform/text_client.h"

namespace tolvane::core {
class CompactLexicon;
struct SchemaLexicon;
struct CandidatePage;
struct OutputContext;
struct PostProcessResult;
}  // namespace tolvane::core

namespace tolvane::frontend {

using SchemaPointer = std::shared_ptr<const core::SchemaLexicon>;
using InputOptions = catalog::InputOptions;

inline constexpr char kAllCharactersName[] = "全字集";
inline constexpr char kCommonCharactersName[] = "常用字集";

// Called after every change of presentation outside a key (character set, lexicon, mode).
using AppearanceUpdate = std::function<void()>;
// Called with an action word a key produced ("{添加}", "{加词}", "{隐藏候选}").
using ActionHandler = std::function<void(const std::u16string& action)>;
// Called by the adjustment gesture with the operation ("{置顶}", "{前移}", "{删除}"), the code
// and the candidate's commit text; true when the adjustment was made.
using CandidateAdjustmentHandler = std::function<bool(
    const std::u16string& operation, const std::u16string& code, const std::u16string& word)>;

// Queued work holds a session by weak_from_this, not a weak flag: it keeps it alive as it runs.
class TolvaneDocumentSession : public std::enable_shared_from_this<TolvaneDocumentSession> {
 public:
  // With the catalog's input options, or the defaults when there is no catalog.
  TolvaneDocumentSession(SchemaPointer schema, platform::TextClient& client);
  TolvaneDocumentSession(SchemaPointer schema, platform::TextClient& client,
                         const InputOptions& options);
  virtual ~TolvaneDocumentSession();
  TolvaneDocumentSession(const TolvaneDocumentSession&) = delete;
  TolvaneDocumentSession& operator=(const TolvaneDocumentSession&) = delete;

  // Keys and lifecycle.
  virtual bool handleEvent(const platform::KeyEvent& event, platform::TextClient& client);
  // A mouse button pressed or released in the document: `button` 0 left, 1 right, 2 and up the
  // others. A button bound as a selection key selects while a code is typed.
  bool handleMouseButton(int button, bool down, platform::TextClient& client);
  bool processKey(int key, bool shifted, bool modifierSelection);
  virtual void activate(platform::TextClient& client);
  virtual void deactivate(platform::TextClient& client);
  void markRetired(platform::TextClient& client);
  bool retired() const { return retired_; }
  virtual bool retireDiscardingComposition(platform::TextClient& client);
  virtual void commitRaw(platform::TextClient& client);
  // The application ended the composition on its side (it wrote the shown code itself or
  // dropped it): the composition is forgotten and its marked text removed, nothing is written.
  virtual void discardComposition(platform::TextClient& client);
  bool finishLiteral(platform::TextClient& client);
  void abandonDocumentEvent();

  // Candidate actions of the window and the menus.
  virtual bool selectCandidate(std::size_t index, std::uint64_t revision,
                               platform::TextClient& client);
  virtual bool changePageBackward(bool backward, std::uint64_t revision,
                                  platform::TextClient& client);

  // Modes, character set and lexicon.
  virtual bool setChinese(bool chinese, platform::TextClient& client);
  virtual bool chinese() const;
  virtual void setCharacterSetName(const std::string& name);
  const std::optional<std::string>& characterSetName() const { return characterSetName_; }
  bool usingCommonCharacters() const;
  void replaceSchema(SchemaPointer schema);
  void replaceSchema(SchemaPointer schema, const std::u16string& changedCode);
  void setPinyinLexicon(std::shared_ptr<const core::CompactLexicon> lexicon);
  void reportAdjustmentError(const std::string& message);

  // The native Shift tap that toggles Chinese/English.
  virtual void cancelModifierGesture();
  void configureNativeShift(const InputOptions& options);
  void resetNativeShift();
  // Feeds a key or modifier event to the Shift-tap detector; true for a modifier key.
  bool observeNativeShift(const platform::KeyEvent& event, platform::TextClient& client);
  // The second half, for an event already observed as `modifier`.
  void observeNativeShift(const platform::KeyEvent& event, const ModifierEvent& modifier,
                          platform::TextClient& client);

  void refreshMixedSchema();
  void prepareCommonCharactersResetPage(bool resetPage);

  // The process-wide revision of what the session presents now; changes only with the content.
  // Main thread only.
  std::uint64_t candidateContentRevisionForScheme(std::string_view schemeName);

  // Committed text.
  void recordCommittedText(const std::u16string& text);
  const std::u16string& recentCommittedText() const { return recentCommittedText_; }
  std::uint64_t committedTextSequence() const { return committedTextSequence_; }
  void preserveRemainingDocumentMark() { preserveRemainingMark_ = true; }
  platform::TextRange nextDocumentReplacementRange(platform::TextClient& client);
  void publishMarked();

  // Presentation getters.
  core::CandidatePage currentPage() const;
  virtual std::uint64_t revision() const { return revision_; }
  virtual bool active() const { return active_; }
  virtual bool blocked() const { return false; }
  virtual bool compositionMenuActive() const { return false; }
  virtual std::u16string raw() const;
  virtual std::u16string inlinePreedit() const { return raw(); }
  virtual std::u16string positioningInput() const { return raw(); }
  virtual std::size_t preeditCaret() const { return inlinePreedit().size(); }
  virtual std::u16string displayCode() const;
  std::size_t displayPrefixLength() const;
  virtual std::vector<std::u16string> candidateStrings() const;
  virtual std::vector<std::u16string> candidateAnnotations() const;
  virtual std::optional<std::vector<std::u16string>> candidateLabels() const {
    return std::nullopt;
  }
  virtual std::optional<std::vector<std::u16string>> candidateCommitIdentities() const {
    return std::nullopt;
  }
  virtual std::set<std::size_t> immediateAnnotationIndexes() const { return {}; }
  virtual std::size_t highlightedCandidateIndex() const { return 0; }
  virtual bool candidateDecodePending() const { return false; }
  virtual std::size_t pageIndex() const;
  virtual bool hasNextPage() const;
  virtual bool reverseLookup() const;
  virtual std::string statusMessage() const { return adjustmentError_; }

  // Handlers the controller installs.
  const AppearanceUpdate& appearanceUpdate() const { return appearanceUpdate_; }
  void setAppearanceUpdate(AppearanceUpdate handler) { appearanceUpdate_ = std::move(handler); }
  const ActionHandler& actionHandler() const { return actionHandler_; }
  void setActionHandler(ActionHandler handler) { actionHandler_ = std::move(handler); }
  const CandidateAdjustmentHandler& candidateAdjustmentHandler() const {
    return candidateAdjustmentHandler_;
  }
  void setCandidateAdjustmentHandler(CandidateAdjustmentHandler handler) {
    candidateAdjustmentHandler_ = std::move(handler);
  }

  // The client the session belongs to.
  bool ownsClient(const platform::TextClient& client) const { return client_ == &client; }

 protected:
  // For the subclasses, which keep their own composition: no lexicon, default input options.
  TolvaneDocumentSession();

  platform::TextClient* client_ = nullptr;
  bool active_ = false;
  bool retired_ = false;
  std::uint64_t revision_ = 0;
  std::optional<std::string> characterSetName_;
  std::string adjustmentError_;
  bool preserveRemainingMark_ = false;
  bool writingDocument_ = false;
  std::u16string recentCommittedText_;
  std::uint64_t committedTextSequence_ = 0;
  AppearanceUpdate appearanceUpdate_;
  ActionHandler actionHandler_;
  CandidateAdjustmentHandler candidateAdjustmentHandler_;

 private:
  struct TableState;  // compositions, settings, selection keys, output and Shift state
  struct Working;     // the fields a key works on as copies

  bool handleKeyDown(const platform::KeyEvent& event);
  bool handleCapsLock(const platform::KeyEvent& event);
  bool handleModifierOrKey(const platform::KeyEvent& event, platform::TextClient& client);
  bool adjustCandidate(const platform::KeyEvent& event, std::int32_t key);
  bool finishHandledKey(std::int32_t key, bool shifted, Working& work, const std::u16string& text,
                        bool wasComposing);
  // The steps of processKey on the key's working copy.
  static core::OutputContext keyOutputContext(Working& work);
  std::optional<core::PostProcessResult> selectByModifier(int key, Working& work,
                                                          core::OutputContext& context);
  std::optional<core::PostProcessResult> commitOnCapsLock(Working& work,
                                                          core::OutputContext& context);
  std::optional<core::PostProcessResult> composeKey(int key, bool shifted, Working& work,
                                                    core::OutputContext& context);
  std::optional<std::u16string> chineseSymbol(int key, bool shifted, Working& work);
  bool passKeyThrough(int key, bool shifted, Working& work);
  void clearCompositions();
  void installCommonSchema(SchemaPointer common, bool resetPage);
  void schemaChanged();

  std::unique_ptr<TableState> table_;
};

// The last `count` text elements (grapheme clusters) of `text`; "" for empty text or count 0.
std::u16string TLTailTextElements(std::u16string_view text, std::size_t count);

// Removes the session's marked text `raw` from `client`; `cleared` tells whether the marked
// text was touched. False when the client failed.
bool TLDiscardOwnedComposition(platform::TextClient& client, std::u16string_view raw,
                               bool& cleared);

// Makes the catalog hold back newly read input options while a document write runs.
class TLSettingsInputScope {
 public:
  TLSettingsInputScope();
  ~TLSettingsInputScope();
  TLSettingsInputScope(const TLSettingsInputScope&) = delete;
  TLSettingsInputScope& operator=(const TLSettingsInputScope&) = delete;

 private:
  bool began_ = false;
};

// A failure the client reports while the session writes to it. Text clients throw it; sessions
// treat it as a failed write (the composition is dropped with a beep).
class TextClientFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tolvane::frontend
