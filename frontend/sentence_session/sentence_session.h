#pragma once

// The input session of the whole-sentence schemas. It computes nothing on the main thread: one
// SentenceHost runs the sentence engine on a worker, the session turns each key event into a
// SentenceKey for it and writes the SentenceUpdates the worker publishes into the client
// document. It decides for every key whether the key goes to the host, goes to the
// application, or first waits briefly (8 ms after Space, at most one second around Caps Lock and
// the confirming keys) for the updates still on their way, so that text arrives once and in the
// order typed. A host that fails is dropped; the next key makes a new one, and the user is told
// only when typed input was lost.
//
// Driven exactly like the table session through TolvaneDocumentSession. Held by shared_ptr
// (make it with Make); every member runs on the main thread.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/schema_catalog/catalog_services.h"
#include "frontend/sentence_session/sentence_backend_request.h"
#include "frontend/session/document_session.h"
#include "sentence_host/sentence_host.h"
#include "sentence_host/sentence_index_cache.h"

namespace tolvane::frontend {

// Called after the presentation changed (the panel repaints).
using SentenceUpdateHandler = std::function<void()>;
// Shows a transient notice.
using InputNoticeHandler = std::function<void(const std::string& text)>;
// Receives the message of an undo of learning.
using LearningUndoCompletion = std::function<void(const std::string& message)>;

inline constexpr char kLostInputNotice[] = "未上屏的内容请重输";

class TolvaneSentenceSession : public TolvaneDocumentSession,
                               public catalog::TLSettingsPendingInput {
 public:
  using Clock = sentence_host::SentenceHost::Clock;

  // A session with its first host. `indexes` is the schema's shared cache (a fresh one when
  // null); `options` default to the catalog's input options, or the defaults without a catalog.
  static std::shared_ptr<TolvaneSentenceSession> Make(
      PreparedSentenceFuture prepared, platform::TextClient& client, const InputOptions& options,
      std::shared_ptr<sentence_host::SentenceIndexCache> indexes);
  static std::shared_ptr<TolvaneSentenceSession> Make(PreparedSentenceFuture prepared,
                                                      platform::TextClient& client,
                                                      const InputOptions& options);
  static std::shared_ptr<TolvaneSentenceSession> Make(PreparedSentenceFuture prepared,
                                                      platform::TextClient& client);

  ~TolvaneSentenceSession() override;

  // Host management.
  void createHost();
  void ensureHost();
  void consumeTermination();
  // The document is closing: the host ends, the session retires and forgets the client.
  void closeDocument();

  // Lifecycle and keys.
  void activate(platform::TextClient& client) override;
  void deactivate(platform::TextClient& client) override;
  bool retireDiscardingComposition(platform::TextClient& client) override;
  bool idle() const override;
  bool handleEvent(const platform::KeyEvent& event, platform::TextClient& client) override;
  // Applies updates until none is outstanding; false when `deadline` passes first, a write is
  // in progress or the session stopped being active.
  bool deliverPendingUntil(Clock::time_point deadline);
  // Shows the first typed character as marked text before the worker's first update.
  void markFirstInput(const std::u16string& text);
  // Tells the back end about a key that went to the application.
  void observePassThrough(std::int32_t virtualKey, bool shift);

  // Actions of the panel, the wheel and the menus; refused for a foreign client or while
  // inactive.
  bool selectCandidate(std::size_t index, std::uint64_t revision,
                       platform::TextClient& client) override;
  bool changePageBackward(bool backward, std::uint64_t revision,
                          platform::TextClient& client) override;
  void commitRaw(platform::TextClient& client) override;
  void discardComposition(platform::TextClient& client) override;
  bool setChinese(bool chinese, platform::TextClient& client) override;
  bool chinese() const override { return requestedChinese_; }
  void setCharacterSetName(const std::string& name) override;

  // Takes the host's pending update and applies it to the document and the presentation.
  void receive();

  // Presentation of the last applied update.
  std::u16string raw() const override;
  std::u16string inlinePreedit() const override { return displayCode(); }
  std::u16string displayCode() const override;
  std::vector<std::u16string> candidateStrings() const override { return candidates_; }
  std::vector<std::u16string> candidateAnnotations() const override;
  std::optional<std::vector<std::u16string>> candidateCommitIdentities() const override;
  std::set<std::size_t> immediateAnnotationIndexes() const override {
    return immediateAnnotations_;
  }
  std::size_t highlightedCandidateIndex() const override;
  bool candidateDecodePending() const override;
  std::size_t pageIndex() const override { return pageIndex_; }
  bool hasNextPage() const override { return hasNextPage_; }

  // Handlers the controller installs.
  const SentenceUpdateHandler& updateHandler() const { return updateHandler_; }
  void setUpdateHandler(SentenceUpdateHandler handler) { updateHandler_ = std::move(handler); }
  const InputNoticeHandler& inputNotice() const { return inputNotice_; }
  void setInputNotice(InputNoticeHandler handler) { inputNotice_ = std::move(handler); }
  // Shows `text` now when active, else at the next activation.
  void showInputNotice(const std::string& text);
  const std::string& runtimeStatus() const { return runtimeStatus_; }

  // Learning.
  bool canUndoLearning() const;
  // Undoes the last learning record off the main thread; `completion` runs on the main thread.
  void undoLastLearning(LearningUndoCompletion completion);
  std::string learningStatus() const;

 private:
  struct ConstructionTag {};

 public:
  TolvaneSentenceSession(ConstructionTag, PreparedSentenceFuture prepared,
                         platform::TextClient& client, const InputOptions& options,
                         std::shared_ptr<sentence_host::SentenceIndexCache> indexes);

 private:
  // Keys.
  bool handleCapsLock(const platform::KeyEvent& event);
  bool handleKeyDown(const platform::KeyEvent& event);
  bool handleEnglishKey(const platform::KeyEvent& event);
  bool handleChineseKey(const platform::KeyEvent& event);
  bool pushTypedKey(const platform::KeyEvent& event, std::int32_t virtualKey, bool shift,
                    bool punctuation);
  bool pushTextKey(const platform::KeyEvent& event);
  bool push(sentence_host::SentenceKey key, bool* quiet = nullptr);
  bool canAct(const platform::TextClient& client) const;
  void clearCandidates();
  void notifyUpdate();
  // Takes the composition's marked text out of the document; false when the client refused.
  bool takeOutMark();

  // Updates.
  struct DocumentWrite;
  bool applyRefreshOnly(sentence_host::SentenceHost& host,
                        const sentence_host::SentenceUpdate& update);
  void dropUnplacedUpdate(sentence_host::SentenceHost& host,
                          const sentence_host::SentenceUpdate& update);
  void writeUpdate(const std::shared_ptr<sentence_host::SentenceHost>& host,
                   const sentence_host::SentenceUpdate& update, const std::u16string& displayed,
                   DocumentWrite& write);
  bool stillDelivering(const std::shared_ptr<sentence_host::SentenceHost>& host,
                       std::uint64_t sequence);
  // After the document took an update: the host's acknowledgement and the session's state.
  void acknowledgeWrite(const std::shared_ptr<sentence_host::SentenceHost>& host,
                        const sentence_host::SentenceUpdate& update,
                        const std::u16string& displayed,
                        const std::optional<std::u16string>& action,
                        const std::u16string* committed, const DocumentWrite& write);
  void adoptPresentation(const sentence_host::SentenceUpdate& update,
                         const std::u16string& displayed);
  void finishCommit(const sentence_host::SentenceUpdate& update,
                    const std::optional<std::u16string>& action, const std::u16string* committed);
  void deleteBeforeCaret(platform::TextClient& client, DocumentWrite& write);

  std::shared_ptr<sentence_host::SentenceHost> host_;
  PreparedSentenceFuture prepared_;
  std::shared_ptr<sentence_host::SentenceIndexCache> indexes_;
  InputOptions decoderOptions_;
  core::SelectionBindings selectionBindings_;
  std::u16string pageKeys_;  // the page-key setting of the sentence input
  std::uint64_t hostEpoch_ = 0;
  bool requestedChinese_ = true;
  bool confirmedChinese_ = true;
  std::optional<std::string> learningPath_;
  std::string learningJournalPath_;
  std::string runtimeStatus_;
  bool learningMaintenance_ = false;
  bool learningQueueFull_ = false;
  std::function<std::exception_ptr()> learningWriteError_;

  std::u16string raw_;
  std::u16string displayCode_;
  std::optional<std::u16string> firstMark_;
  std::vector<std::u16string> candidates_;
  std::vector<std::u16string> annotations_;
  std::vector<std::u16string> splitAnnotations_;
  std::vector<std::u16string> combinedAnnotations_;
  std::vector<std::u16string> candidateIdentities_;
  std::set<std::size_t> immediateAnnotations_;
  std::size_t pageIndex_ = 0;
  std::size_t highlightedCandidateIndex_ = 0;
  bool hasNextPage_ = false;
  bool sentencePage_ = false;
  bool decodePending_ = false;
  std::uint64_t pendingHostCompletions_ = 0;
  bool capsOn_ = false;
  bool capsKnown_ = false;
  bool afterTextCommit_ = false;
  std::string deferredNotice_;
  SentenceUpdateHandler updateHandler_;
  InputNoticeHandler inputNotice_;
};

}  // namespace tolvane::frontend
