// The decode path of the sentence input driver: scheduling, taking results, waiting for the
// current one, the prepared decode on the worker, neural re-ranking and learning.

#include "core/sentence/input/runtime_sentence_input.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/sentence/sentence_early_evidence.h"

namespace tolvane::core {

RuntimeSentenceInput::RuntimeSentenceInput(RuntimeSentenceDecoder& sentenceDecoder,
                                           RuntimeSentenceInputSettings inputSettings,
                                           SentenceNeuralScorer scorer)
    : decoder(sentenceDecoder),
      settings(std::move(inputSettings)),
      decodeWorker([this](const SentenceCompositionRequest& request, const std::stop_token& stop) {
        return DecodePrepared(request, stop);
      }) {
  if (settings.oneCodeSpace)
    settings.autoCommit = false;
  if (auto prepared = decoder.Prepared()) {
    session.isSupplementPhrase = [prepared](std::u16string_view text) {
      return prepared->supplements.IsPhrase(text);
    };
  }
  RuntimeSentenceDecoder* owner = &decoder;
  session.competingBoundaryEnd = [owner](std::u16string_view raw, std::uint64_t locked,
                                         std::uint64_t prefixEnd, std::uint64_t clusters) {
    const auto& s = owner->Settings().lattice;
    return CompetingSentenceBoundaryEnd(owner->Lexicon(), raw, locked, prefixEnd, clusters,
                                        s.autoSelect, s.autoSelectMinimum, s.singleCodeSpace);
  };
  if (scorer) {
    neuralWorker = std::make_unique<NeuralWorker>(
        [scorer = std::move(scorer)](const SentenceNeuralRequest& request, std::stop_token stop) {
          return std::make_shared<const std::vector<double>>(scorer(request, std::move(stop)));
        });
  }
}

RuntimeSentenceInput::~RuntimeSentenceInput() {
  // The worker's own destructor stops the running score and drops any result; Cancel() could
  // throw here. A shared service outlives the driver, so it is told to drop this driver's work.
  if (neuralService)
    neuralService->CancelRequests();
  neuralWorker.reset();
}

void RuntimeSentenceInput::Schedule() {
  neuralDeadline.reset();
  decodeError = nullptr;
  RefreshLearning();
  CancelNeural();
  if (session.context.raw.empty()) {
    decodeWorker.Cancel();
    decoder.Forget();  // the composition is over: its lattice is not reused
  } else {
    decodeWorker.Submit(session.Request());
  }
}

bool RuntimeSentenceInput::ApplyCompletion(const DecodeWorker::Completion& completion) {
  const auto& prepared = *completion.result;
  return session.Apply(completion.request, *prepared.result->lattice, prepared.result->evidence,
                       prepared.display);
}

bool RuntimeSentenceInput::Pump() {
  if (neuralDeadline && std::chrono::steady_clock::now() >= *neuralDeadline) {
    StopNeuralForCommit();
  }
  bool changed = false;
  if (auto completion = decodeWorker.TakeCompleted()) {
    if (!completion->error) {
      if (ApplyCompletion(*completion)) {
        decodeError = nullptr;
        ScheduleNeural();
        changed = true;
      }
    } else if (session.DecodeFailed(completion->request)) {
      decodeError = completion->error;
    }
  }
  if (neuralWorker) {
    if (auto scored = neuralWorker->TakeCompleted()) {
      const std::span<const double> scores =
          scored->result ? std::span<const double>(*scored->result) : std::span<const double>();
      changed = ApplyNeuralCompletion(scored->request, scores, scored->error) || changed;
    }
  }
  if (neuralService) {
    if (auto scored = neuralService->TakeCompleted())
      changed = ApplyNeuralCompletion(scored->request, scored->scores, scored->error) || changed;
    // Re-sends the request when the service has moved on to a new epoch since it was sent.
    ScheduleNeural();
  }
  return changed;
}

bool RuntimeSentenceInput::ApplyNeuralCompletion(const SentenceNeuralRequest& request,
                                                 std::span<const double> scores,
                                                 const std::exception_ptr& error) {
  if (error) {
    neuralError = error;
    return false;
  }
  if (!ApplyNeuralResult(request, scores))
    return false;
  neuralError = nullptr;
  return true;
}

void RuntimeSentenceInput::EnsureCurrent() {
  Pump();
  if (session.Current())
    return;
  const SentenceCompositionRequest request = session.Request();
  try {
    if (decodeOnWorker) {
      decodeError = nullptr;
      decodeWorker.Submit(request);
      const auto deadline = std::chrono::steady_clock::now() + kDecodeDeadline;
      while (true) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (remaining >= std::chrono::milliseconds(1)) {
          if (decodeWorker.WaitIdle(std::min(remaining, kDecodeWaitSlice)))
            break;
          continue;
        }
        if (!decodeWorker.WaitIdle(std::chrono::milliseconds(0))) {
          FailCurrentDecode(
              std::make_exception_ptr(std::runtime_error("Fivegram decode deadline exceeded")));
        }
        break;
      }
      Pump();
      if (decodeError)
        std::rethrow_exception(decodeError);
      if (!session.Current())
        throw std::runtime_error("Current sentence decode unavailable");
    } else {
      const auto prepared = DecodePrepared(request, std::stop_token());
      if (session.Apply(request, *prepared->result->lattice, prepared->result->evidence,
                        prepared->display)) {
        ScheduleNeural();
      }
      decodeError = nullptr;
    }
  } catch (...) {
    decodeError = std::current_exception();
    session.DecodeFailed(request);
    throw;
  }
}

std::shared_ptr<const RuntimeSentenceInput::PreparedResult> RuntimeSentenceInput::DecodePrepared(
    const SentenceCompositionRequest& request, const std::stop_token& stop) {
  auto decoded = decoder.DecodeResult(request.raw, settings.autoCommit, request.committedText,
                                      request.lockedPrefix, stop);
  SentencePreparedDisplay display =
      SentenceCompositionSession::PrepareDisplay(request, decoded->lattice, stop);
  if (request.shrinking && display.display.Empty() && display.echo.Empty()) {
    // The user deleted into a code without candidates: echo the longest shorter code with some.
    SentenceCompositionRequest shorter = request;
    shorter.echoCode.clear();
    shorter.echoCandidates.reset();
    shorter.echoHighlight = 0;
    shorter.shrinking = false;
    std::uint64_t floor = request.lockedLength + 1;
    if (request.lockedPrefix)
      floor = std::max<std::uint64_t>(floor, request.lockedPrefix->code.size());
    while (shorter.raw.size() > floor) {
      shorter.raw.pop_back();
      const auto decodedShorter = decoder.DecodeResult(shorter.raw, false, shorter.committedText,
                                                       shorter.lockedPrefix, stop);
      const auto found =
          SentenceCompositionSession::PrepareDisplay(shorter, decodedShorter->lattice, stop);
      if (found.display.Empty())
        continue;
      SentenceCompositionRequest echoed = request;
      echoed.echoCode = found.display.code;
      echoed.echoCandidates = found.display.candidates;
      echoed.echoHighlight = 0;
      display = SentenceCompositionSession::PrepareDisplay(echoed, decoded->lattice, stop);
      if (!display.echo.Empty()) {
        display.shortenedEcho = true;
        break;
      }
    }
  }
  return std::make_shared<const PreparedResult>(PreparedResult{decoded, std::move(display)});
}

void RuntimeSentenceInput::FailCurrentDecode(std::exception_ptr error) {
  decodeWorker.Cancel();
  CancelNeural();
  session.DecodeFailed(session.Request());
  decodeError = std::move(error);
}

void RuntimeSentenceInput::ScheduleNeural() {
  if (!neuralEnabled || (!neuralWorker && !neuralService))
    return;
  if (session.generation == commitStopGeneration)
    return;
  std::uint64_t epoch = 0;
  if (neuralService) {
    const auto accepting = neuralService->AcceptingEpoch();
    if (!accepting)
      return;
    epoch = *accepting;
  }
  auto request = session.NeuralRequest();
  if (!request)
    return;
  const std::uint64_t generation = request->request.generation;
  if (generation == scheduledNeuralGeneration && epoch == scheduledNeuralEpoch)
    return;
  if (neuralService) {
    if (const auto sent = neuralService->Request(std::move(*request))) {
      scheduledNeuralEpoch = *sent;
      scheduledNeuralGeneration = generation;
    }
    return;
  }
  neuralWorker->Submit(std::move(*request));
  scheduledNeuralGeneration = generation;
}

void RuntimeSentenceInput::CancelNeural() {
  neuralSession.reset();
  if (neuralWorker)
    neuralWorker->Cancel();
  if (neuralService)
    neuralService->CancelRequests();
  scheduledNeuralGeneration = 0;
  scheduledNeuralEpoch = 0;
  neuralError = nullptr;
}

void RuntimeSentenceInput::AttachNeuralService(SentenceServiceLifecycle* service) {
  CancelNeural();
  neuralService = service;
}

void RuntimeSentenceInput::StopNeuralForCommit() {
  commitStopGeneration = session.generation;
  CancelNeural();
}

bool RuntimeSentenceInput::NeuralPending() const {
  if (neuralError || scheduledNeuralGeneration != session.generation ||
      !session.NeuralRequest().has_value()) {
    return false;
  }
  // An answer from the service can only come in the epoch the request was sent in.
  return !neuralService || neuralService->AcceptingEpoch() == scheduledNeuralEpoch;
}

bool RuntimeSentenceInput::ApplyNeuralResult(const SentenceNeuralRequest& request,
                                             std::span<const double> scores) {
  const bool autoSelect = decoder.Settings().lattice.autoSelect;
  if (!neuralShadow)
    return session.ApplyNeural(request, scores, autoSelect);
  auto copy = std::make_unique<SentenceCompositionSession>(session);
  if (!copy->ApplyNeural(request, scores, autoSelect))
    return false;
  neuralSession = std::move(copy);
  return true;
}

void RuntimeSentenceInput::SetCompletionNotification(const std::function<void()>& notification) {
  decodeWorker.SetCompletionNotification(notification);
  if (neuralWorker)
    neuralWorker->SetCompletionNotification(notification);
}

void RuntimeSentenceInput::ConfigureLearning(std::shared_ptr<SentenceLearningWorker> worker,
                                             std::u16string policy,
                                             std::vector<std::u16string> compatible) {
  compatiblePolicies = std::move(compatible);
  learningWorker = std::move(worker);
  learningPolicy = std::move(policy);
  learningSource.reset();
  decoder.SetLearning(nullptr, learningPolicy);
  session.ConfigureLearning(nullptr, learningPolicy);
  RefreshLearning();
}

void RuntimeSentenceInput::RefreshLearning() {
  if (!learningWorker)
    return;
  learningWorker->Refresh();
  auto snapshot = learningWorker->Snapshot();
  if (snapshot == learningSource)
    return;
  learningSource = snapshot;
  auto filtered =
      SentenceLearningSnapshot::forPolicy(std::move(snapshot), learningPolicy, compatiblePolicies);
  decoder.SetLearning(filtered, learningPolicy);
  session.ConfigureLearning(std::move(filtered), learningPolicy);
}

}  // namespace tolvane::core
