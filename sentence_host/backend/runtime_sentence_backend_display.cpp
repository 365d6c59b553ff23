// What the runtime sentence back end shows, and how long a commit waits for the decode and the
// re-rank.

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "core/table/lexicon/lexicon_metadata.h"
#include "core/table/text/text_primitives.h"
#include "sentence_host/backend/bracketed_annotation.h"
#include "sentence_host/backend/runtime_sentence_backend.h"

namespace tolvane::sentence_host {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char16_t kDecodeFailed[] = u"整句计算失败，编码已保留";
constexpr char16_t kDecodeTimedOut[] = u"整句计算超时，编码已保留";
constexpr char16_t kNeuralTimedOut[] = u"神经重排等待超时，本次使用五阶候选";
constexpr char16_t kNeuralFailedNow[] = u"神经评分失败，本次使用五阶候选";
constexpr char16_t kNeuralFailed[] = u"神经评分失败，当前使用五阶候选";

bool Current(const core::SentenceCompositionSession& s) {
  return s.appliedGeneration == s.generation && s.display.code == s.context.raw;
}

}  // namespace

SentenceUpdate RuntimeSentenceBackend::Snapshot() {
  auto& input = *state_->input;
  const auto deadline = Clock::now() + kDecodeWait;
  std::u16string failure;
  while (true) {
    const auto remaining = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (remaining < milliseconds(1)) {
      if (input.decodeWorker.WaitIdle(milliseconds(0))) {
        failure = kDecodeFailed;
      } else {
        input.FailCurrentDecode(
            std::make_exception_ptr(std::runtime_error("Fivegram decode deadline exceeded")));
        failure = kDecodeTimedOut;
      }
      break;
    }
    if (input.decodeWorker.WaitIdle(std::min(remaining, kSnapshotSlice))) {
      failure = kDecodeFailed;
      break;
    }
  }
  input.Pump();
  SentenceUpdate update = DisplaySnapshot(input.session);
  if (input.decodeError) {
    update.failed = true;
    update.runtimeStatus = failure;
  }
  return update;
}

SentenceUpdate RuntimeSentenceBackend::DisplaySnapshot(
    const core::SentenceCompositionSession& composition) {
  auto& input = *state_->input;
  SentenceUpdate update;
  update.raw = Raw();
  update.display = composition.DisplayCode();
  update.decodePending = !update.raw.empty() && !Current(composition) && !input.decodeError;
  if (!statusText_.empty()) {
    update.runtimeStatus = statusText_;
  } else if (input.neuralError) {
    update.runtimeStatus = kNeuralFailed;
  }
  if (learningWorker_) {
    update.learningError = [worker = learningWorker_] { return worker->LastWriteError(); };
  }

  const std::int32_t p = inputSettings_.pageSize;
  const std::uint64_t perPage = static_cast<std::uint64_t>(std::clamp(p, 1, 10));
  const std::uint64_t count = static_cast<std::uint64_t>(std::max(p, 0));
  const std::uint64_t page = composition.page;
  const std::uint64_t first = page * perPage;
  update.candidates = composition.PublishedCandidates(first, count);

  if (composition.Echoing()) {
    const std::u16string_view echo =
        std::u16string_view(composition.context.raw).substr(composition.echo.code.size());
    if (!echo.empty()) {
      // The code typed past the echo list follows each of its sentences.
      update.identities = update.candidates;
      for (auto& candidate : update.candidates) {
        if (candidate.find(core::kCandidateEntrySeparator) == std::u16string::npos) {
          candidate += echo;
        } else {
          candidate = std::u16string(core::CandidateDisplayText(candidate));
        }
      }
    }
  }
  if (composition.highlight >= first && composition.highlight - first < update.candidates.size()) {
    update.highlightedIndex = composition.highlight - first;
  }
  update.pageIndex = page;
  update.hasNextPage = !composition.PublishedCandidates(count * (page + 1), 1).empty();

  const auto& metadata = state_->lexicon->schema->metadata;
  for (const auto& [text, code] : composition.PublishedAnnotationTargets(page * count, count)) {
    const bool immediate = !code.empty();
    update.immediateAnnotations.push_back(immediate);
    const std::u16string& target = immediate ? code : text;
    if (target.empty()) {
      update.annotations.emplace_back();
      update.splitAnnotations.emplace_back();
      update.combinedAnnotations.emplace_back();
      continue;
    }
    update.annotations.push_back(
        Bracketed(core::CandidateAnnotation(target, metadata, false, immediate, !immediate)));
    update.splitAnnotations.push_back(
        Bracketed(core::CandidateAnnotation(target, metadata, false, true, false)));
    update.combinedAnnotations.push_back(
        Bracketed(core::CandidateAnnotation(target, metadata, false, true, !immediate)));
  }
  return update;
}

bool RuntimeSentenceBackend::AwaitImplicitCommit(bool allowWithoutCandidates) {
  auto& input = *state_->input;
  const auto nowMs = [] {
    return std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count();
  };
  const auto start = nowMs();
  bool settled = Current(input.session);
  auto settledAt = start;
  const auto give = [&](bool answer) {
    input.StopNeuralForCommit();
    return answer;
  };
  while (true) {
    if (CommitCancelled())
      return give(false);
    if (settled) {
      const auto now = nowMs();
      if (now >= settledAt + kNeuralWait.count()) {
        if (input.NeuralPending() || (policy_.loading && policy_.loading())) {
          statusText_ = kNeuralTimedOut;
        }
        input.StopNeuralForCommit();
      } else if (!input.neuralDeadline) {
        input.neuralDeadline = Clock::now() + milliseconds(settledAt + kNeuralWait.count() - now);
      }
    }
    PolicyCheck();
    input.Pump();
    if (input.neuralSession) {
      if (policy_.generation && policy_.generation().first != appliedGeneration_)
        continue;
      input.session = std::move(*input.neuralSession);
      input.neuralSession.reset();
    }
    if (input.neuralError)
      statusText_ = kNeuralFailedNow;

    const bool loading = policy_.loading && policy_.loading();
    const auto now = nowMs();
    const bool current = Current(input.session);
    const bool noCandidates = !current || input.session.display.Empty();
    const bool pending = input.NeuralPending();
    if (input.decodeError)
      return give(false);
    // However the wait began, a result that is not current gives up after five seconds.
    if (now - start >= kDecodeWait.count() && !current)
      return give(false);
    if (current && noCandidates)
      return give(allowWithoutCandidates);
    if (current) {
      const auto x = settled ? settledAt : now;
      if ((pending || loading) && now - x < kNeuralWait.count()) {
        settled = true;
        settledAt = x;
      } else {
        if (pending || loading)
          statusText_ = kNeuralTimedOut;
        return give(true);
      }
    }
    if (!loading && !current) {
      input.decodeWorker.WaitIdle(kCommitSlice);
    } else if (!loading && input.neuralWorker) {
      input.neuralWorker->WaitIdle(kCommitSlice);
    } else {
      std::this_thread::sleep_for(kCommitSlice);
    }
  }
}

}  // namespace tolvane::sentence_host
