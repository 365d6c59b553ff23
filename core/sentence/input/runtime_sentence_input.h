#pragma once

// The driver of one whole-sentence composition: it owns the composition session, a decode
// worker and, when given a scorer, a neural worker; it turns keys into edits and commits and
// wires the session and the decoder to the learning worker of the schema's journal. Used on
// the sentence host thread only; the workers wake the host through the completion notification.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/learning/sentence_learning_worker.h"
#include "core/sentence/input/runtime_sentence_input_settings.h"
#include "core/sentence/input/sentence_composition_session.h"
#include "core/sentence/input/sentence_control_result.h"
#include "core/sentence/input/sentence_decode_worker.h"
#include "core/sentence/input/sentence_service_lifecycle.h"
#include "core/sentence/runtime_sentence_decoder.h"
#include "core/table/settings/selection_keys.h"

namespace tolvane::core {

// Scores candidate sentences, one finite score per text; called on the neural worker.
using SentenceNeuralScorer =
    std::function<std::vector<double>(const SentenceNeuralRequest&, std::stop_token)>;
// The Chinese punctuation of a key (virtual key, shift), or none.
using SentencePunctuation = std::function<std::optional<std::u16string>(int, bool)>;

class RuntimeSentenceInput {
 public:
  // How long a key waits for the current decode, in slices of kDecodeWaitSlice.
  static constexpr std::chrono::milliseconds kDecodeDeadline{5000};
  static constexpr std::chrono::milliseconds kDecodeWaitSlice{25};

  struct PreparedResult {
    std::shared_ptr<const RuntimeSentenceResult> result;
    SentencePreparedDisplay display;
  };
  using DecodeWorker = BasicSentenceDecodeWorker<PreparedResult, SentenceCompositionRequest>;
  using NeuralWorker = BasicSentenceDecodeWorker<std::vector<double>, SentenceNeuralRequest>;

  // The decoder outlives the driver.
  RuntimeSentenceInput(RuntimeSentenceDecoder& decoder, RuntimeSentenceInputSettings settings,
                       SentenceNeuralScorer scorer);
  ~RuntimeSentenceInput();
  RuntimeSentenceInput(const RuntimeSentenceInput&) = delete;
  RuntimeSentenceInput& operator=(const RuntimeSentenceInput&) = delete;

  // Decoding.
  void Schedule();
  bool Pump();  // true when the session changed
  // Makes the result current or throws ("Fivegram decode deadline exceeded", "Current sentence
  // decode unavailable", or the recorded decode failure).
  void EnsureCurrent();
  std::shared_ptr<const PreparedResult> DecodePrepared(const SentenceCompositionRequest& request,
                                                       const std::stop_token& stop);
  void FailCurrentDecode(std::exception_ptr error);

  // Neural re-ranking.
  void ScheduleNeural();
  void CancelNeural();
  void StopNeuralForCommit();
  bool NeuralPending() const;
  bool ApplyNeuralResult(const SentenceNeuralRequest& request, std::span<const double> scores);
  // Re-ranks go to `service` (not owned; it must outlive the attachment) instead of the neural
  // worker; null detaches. Work sent to the previous service is cancelled first.
  void AttachNeuralService(SentenceServiceLifecycle* service);

  void SetCompletionNotification(const std::function<void()>& notification);
  void ConfigureLearning(std::shared_ptr<SentenceLearningWorker> worker, std::u16string policy,
                         std::vector<std::u16string> compatible);
  void RefreshLearning();

  // Keys and commits.
  SentenceControlResult KeyDown(int key, bool shift);
  SentenceControlResult ProcessEditingKey(int key, bool shift, const SelectionKeys& keys,
                                          const SentencePunctuation& punctuation);
  bool CommitKey(int key, bool shift) const;
  // Throws std::out_of_range "Native candidate index" or std::runtime_error "Native candidate
  // is unavailable".
  std::u16string SelectCandidate(std::uint64_t index);
  // Throws std::logic_error "Current sentence completion was not applied".
  std::u16string FinishWithPunctuation(std::u16string_view punctuation);
  std::u16string FinishLiteral();
  bool CancelEmptyPunctuation();
  std::u16string ExportLiteralRaw() const;

  RuntimeSentenceDecoder& decoder;
  std::shared_ptr<SentenceLearningWorker> learningWorker;
  std::shared_ptr<const SentenceLearningSnapshot> learningSource;
  std::u16string learningPolicy;
  std::vector<std::u16string> compatiblePolicies;
  RuntimeSentenceInputSettings settings;
  std::optional<std::uint64_t> backspaceBudget;
  SentenceCompositionSession session;
  bool neuralShadow = false;    // re-ranks go to neuralSession instead of session
  bool neuralEnabled = true;    // re-ranking wanted
  bool decodeOnWorker = false;  // EnsureCurrent waits for the worker instead of decoding here
  std::unique_ptr<SentenceCompositionSession> neuralSession;
  std::exception_ptr decodeError;
  DecodeWorker decodeWorker;
  std::unique_ptr<NeuralWorker> neuralWorker;         // only with a scorer
  SentenceServiceLifecycle* neuralService = nullptr;  // attached shared service, not owned
  std::uint64_t scheduledNeuralGeneration = 0;
  std::uint64_t commitStopGeneration = 0;
  std::uint64_t scheduledNeuralEpoch = 0;  // service epoch of the request last sent to it
  std::exception_ptr neuralError;
  std::optional<std::chrono::steady_clock::time_point> neuralDeadline;

 private:
  bool BackquoteLookup() const;
  bool ApplyCompletion(const DecodeWorker::Completion& completion);
  bool ApplyNeuralCompletion(const SentenceNeuralRequest& request, std::span<const double> scores,
                             const std::exception_ptr& error);
  void ScheduleWhenChanged(std::uint64_t before);
  SentenceControlResult Backspace();
  std::optional<char16_t> TypedUnit(int key, bool shift) const;
  // The steps of KeyDown, each for one kind of key.
  SentenceControlResult FinishBarePinyinGuide();
  SentenceControlResult OneCodeSpace();
  SentenceControlResult OneCodeReturn();
  SentenceControlResult ControlKey(int key, bool shift);
  std::optional<std::u16string> AppendTyped(char16_t unit);
};

}  // namespace tolvane::core
