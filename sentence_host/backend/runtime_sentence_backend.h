#pragma once

// The sentence back end a host drives: whole-sentence input over the sentence engine, with a
// table session beside it for punctuation, quotation marks, pass-through keys and the table
// codes typed inside sentence mode. It turns every key into one update, follows the neural
// re-ranker's readiness through its policy, and bounds how long a commit waits for the decode
// (5 s) and for a re-rank (1 s). Every operation runs on the host thread.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/learning/sentence_learning_worker.h"
#include "core/sentence/input/runtime_sentence_input.h"
#include "core/sentence/runtime_sentence_decoder.h"
#include "core/table/composition/chinese_input_session.h"
#include "core/table/output/output_context.h"
#include "core/table/settings/ordinary_settings.h"
#include "core/table/settings/selection_keys.h"
#include "sentence_host/neural/neural_policy.h"
#include "sentence_host/sentence_backend.h"
#include "sentence_host/sentence_index_cache.h"

namespace tolvane::sentence_host {

class RuntimeSentenceBackend final : public SentenceBackend {
 public:
  using PreparedLexicon = core::RuntimeSentenceDecoder::PreparedLexicon;

  // Wait limits of a snapshot's decode and of an implicit commit.
  static constexpr std::chrono::milliseconds kDecodeWait{5000};
  static constexpr std::chrono::milliseconds kSnapshotSlice{25};
  static constexpr std::chrono::milliseconds kNeuralWait{1000};
  static constexpr std::chrono::milliseconds kCommitSlice{5};

  RuntimeSentenceBackend(std::shared_ptr<const PreparedLexicon> prepared,
                         core::RuntimeSentenceInputSettings inputSettings,
                         std::map<int, std::vector<int>> selectionKeys,
                         std::shared_ptr<core::SentenceLearningWorker> learningWorker,
                         std::u16string learningProfile, NeuralScorerFunction scorer,
                         NeuralPolicy policy,
                         std::optional<core::RuntimeSentenceSettings> decoderSettings,
                         core::OrdinarySettings ordinary, core::OutputContext outputContext,
                         std::vector<std::u16string> compatibleProfiles,
                         std::shared_ptr<SentenceIndexCache> indexes);
  ~RuntimeSentenceBackend() override;

  SentenceUpdate Apply(const SentenceKey& key) override;
  std::u16string Raw() const override;
  SentenceUpdate Restore(std::u16string_view raw) override;
  void SetRefreshNotification(std::function<void()> notification) override;
  std::optional<SentenceUpdate> PollRefresh() override;
  void FinishRefresh(bool delivered) override;
  bool IsCommitKey(const SentenceKey& key) const override;
  void SetCommitCancellation(std::function<bool()> cancelled) override;

  // Waits for the decode (at most 5 s) and shows the main composition.
  SentenceUpdate Snapshot();
  // The display of the table code being typed.
  SentenceUpdate ShortSnapshot();
  SentenceUpdate DisplaySnapshot(const core::SentenceCompositionSession& composition);
  // Whether a key that commits implicitly may use the present result.
  bool AwaitImplicitCommit(bool allowWithoutCandidates);
  // Tells the table session what became of a key handled outside it.
  void Observe(const SentenceKey& key, std::u16string_view text, bool handled);
  std::u16string FinishLiteral();

  // The engine input of the current character set.
  core::RuntimeSentenceInput& Input() { return *state_->input; }

 private:
  // The engine objects of one character set, replaced whole on a switch.
  struct State {
    State(std::shared_ptr<const PreparedLexicon> lexicon,
          const core::RuntimeSentenceInputSettings& inputSettings,
          const NeuralScorerFunction& scorer, const core::RuntimeSentenceSettings& settings);
    ~State();
    std::shared_ptr<const PreparedLexicon> lexicon;
    std::unique_ptr<core::RuntimeSentenceDecoder> decoder;
    std::unique_ptr<core::RuntimeSentenceInput> input;
  };

  bool Composing() const;
  void PolicyCheck();
  void RebuildState(bool commonOnly);
  SentenceUpdate ApplyCharacterSet(const SentenceKey& key);
  SentenceUpdate ApplyChineseMode(const SentenceKey& key, std::u16string_view raw);
  std::optional<SentenceUpdate> ApplyWithoutComposition(const SentenceKey& key);
  SentenceUpdate ApplySentenceKey(const SentenceKey& key, std::u16string_view raw);
  std::optional<std::u16string> Punctuation(int key, bool shift);
  bool ShortSymbolStart(const SentenceKey& key) const;
  bool BackquoteLookup(const SentenceKey& key) const;
  bool CommitCancelled() const { return commitCancellation_ && commitCancellation_(); }
  std::function<bool()> StillCurrent() const;
  // The parts of DisplaySnapshot and AwaitImplicitCommit.
  SentenceUpdate StatusSnapshot(const core::SentenceCompositionSession& composition) const;
  static void AppendCodePastEcho(SentenceUpdate& update,
                                 const core::SentenceCompositionSession& composition);
  void AddAnnotations(SentenceUpdate& update,
                      const std::vector<std::pair<std::u16string, std::u16string>>& targets) const;
  void BoundNeuralWait(std::int64_t settledAt);
  bool AdoptNeuralSession();
  void WaitCommitSlice(bool loading, bool current);

  core::OrdinarySettings ordinary_;
  core::OutputContext outputContext_;
  core::ChineseInputSession outer_;
  core::SelectionKeys selectionKeys_;
  core::RuntimeSentenceInputSettings inputSettings_;
  std::shared_ptr<const PreparedLexicon> prepared_;
  std::shared_ptr<SentenceIndexCache> indexes_;
  core::RuntimeSentenceSettings decoderSettings_;
  NeuralScorerFunction scorer_;
  std::function<void()> refreshNotification_;
  std::function<bool()> commitCancellation_;
  std::unique_ptr<State> state_;
  std::shared_ptr<core::SentenceLearningWorker> learningWorker_;
  std::u16string learningProfile_;
  std::vector<std::u16string> compatibleProfiles_;
  NeuralPolicy policy_;
  NeuralSubscription subscription_;
  bool policyApplied_ = false;
  std::uint64_t appliedGeneration_ = 0;
  std::u16string statusText_;
  std::exception_ptr reportedNeuralError_;
  std::uint64_t restartCounter_ = 0;
};

}  // namespace tolvane::sentence_host
