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

// The two decode texts go out only with a snapshot marked failed. The neural texts are milder
// notices, since the fivegram candidates remain usable: kNeuralTimedOut and kNeuralFailedNow
// describe one commit, kNeuralFailed the state for as long as neuralError stands.
constexpr char16_t kDecodeFailed[] = u"整句计算失败，编码已保留";
constexpr char16_t kDecodeTimedOut[] = u"整句计算超时，编码已保留";
constexpr char16_t kNeuralTimedOut[] = u"神经重排等待超时，本次使用五阶候选";
constexpr char16_t kNeuralFailedNow[] = u"神经评分失败，本次使用五阶候选";
constexpr char16_t kNeuralFailed[] = u"神经评分失败，当前使用五阶候选";

// Steady time, so a change of the wall clock can neither stretch nor cut short a wait.
std::int64_t NowMs() {
  return std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count();
}

// Both tests must hold: the applied result has to belong to the latest generation, and its code
// has to equal the raw code typed so far.
bool Current(const core::SentenceCompositionSession& s) {
  return s.appliedGeneration == s.generation && s.display.code == s.context.raw;
}

}  // namespace

// Sleeps in slices of at most 25 ms until the worker is idle or 5 s have passed. The text in
// failure is chosen on either way out but shown only if decodeError is set after the pump, so
// kDecodeFailed is also the value carried through a successful decode.
SentenceUpdate RuntimeSentenceBackend::Snapshot() {
  auto& input = *state_->input;
  const auto deadline = Clock::now() + kDecodeWait;
  std::u16string failure;
  while (true) {
    const auto remaining = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (remaining < milliseconds(1)) {
      // One last look without waiting separates a decode that ended right at the deadline from one
      // still running. Only the latter is failed by hand and reported as a timeout.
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
  // The display is built after the pump, so that it reads the session and decodeError as the pump
  // leaves them.
  input.Pump();
  SentenceUpdate update = DisplaySnapshot(input.session);
  if (input.decodeError) {
    update.failed = true;
    update.runtimeStatus = failure;
  }
  return update;
}

// Builds one page of the composition. With a page size of 5 on page 2, candidates start at 10, a
// highlight of 12 becomes index 2, and a next page exists if entry 15 does.
SentenceUpdate RuntimeSentenceBackend::DisplaySnapshot(
    const core::SentenceCompositionSession& composition) {
  SentenceUpdate update = StatusSnapshot(composition);
  const std::int32_t p = inputSettings_.pageSize;
  const std::uint64_t perPage = static_cast<std::uint64_t>(std::clamp(p, 1, 10));
  const std::uint64_t count = static_cast<std::uint64_t>(std::max(p, 0));
  const std::uint64_t page = composition.page;
  const std::uint64_t first = page * perPage;
  update.candidates = composition.PublishedCandidates(first, count);
  if (composition.Echoing())
    AppendCodePastEcho(update, composition);
  // The lower bound is tested first because the subtraction is unsigned: a highlight before this
  // page would wrap to a huge index. One outside the page leaves highlightedIndex as it was.
  if (composition.highlight >= first && composition.highlight - first < update.candidates.size()) {
    update.highlightedIndex = composition.highlight - first;
  }
  update.pageIndex = page;
  update.hasNextPage = !composition.PublishedCandidates(count * (page + 1), 1).empty();
  AddAnnotations(update, composition.PublishedAnnotationTargets(page * count, count));
  return update;
}

// The code and what the composition and the back end report about themselves.
SentenceUpdate RuntimeSentenceBackend::StatusSnapshot(
    const core::SentenceCompositionSession& composition) const {
  const auto& input = *state_->input;
  SentenceUpdate update;
  update.raw = Raw();
  update.display = composition.DisplayCode();
  update.decodePending = !update.raw.empty() && !Current(composition) && !input.decodeError;
  // A status left by a commit wins over the standing neural failure. Snapshot replaces either one
  // when the decode failed.
  if (!statusText_.empty()) {
    update.runtimeStatus = statusText_;
  } else if (input.neuralError) {
    update.runtimeStatus = kNeuralFailed;
  }
  if (learningWorker_) {
    // The closure holds its own reference to the worker, so the error can still be asked for after
    // the back end is gone.
    update.learningError = [worker = learningWorker_] { return worker->LastWriteError(); };
  }
  return update;
}

// The code typed past the echo list follows each of its sentences.
void RuntimeSentenceBackend::AppendCodePastEcho(
    SentenceUpdate& update, const core::SentenceCompositionSession& composition) {
  // With raw code "abcde" and echo code "abc", the rest is "de". The echo code must not be longer
  // than the raw code, or substr throws.
  const std::u16string_view echo =
      std::u16string_view(composition.context.raw).substr(composition.echo.code.size());
  if (echo.empty())
    return;
  // Copied before the loop changes the texts, so identities keep the candidates without the added
  // code.
  update.identities = update.candidates;
  for (auto& candidate : update.candidates) {
    // An entry with a separator carries more than its display text, so it is cut down to that text
    // and gets no code appended.
    if (candidate.find(core::kCandidateEntrySeparator) == std::u16string::npos) {
      candidate += echo;
    } else {
      candidate = std::u16string(core::CandidateDisplayText(candidate));
    }
  }
}

// Each shown candidate's annotations, of its code when it has one, else of its text.
void RuntimeSentenceBackend::AddAnnotations(
    SentenceUpdate& update,
    const std::vector<std::pair<std::u16string, std::u16string>>& targets) const {
  const auto& metadata = state_->lexicon->schema->metadata;
  for (const auto& [text, code] : targets) {
    const bool immediate = !code.empty();
    update.immediateAnnotations.push_back(immediate);
    const std::u16string& target = immediate ? code : text;
    // Empty strings are still pushed, because the annotation lists are matched to targets by
    // position and a skipped entry would shift the later ones.
    if (target.empty()) {
      update.annotations.emplace_back();
      update.splitAnnotations.emplace_back();
      update.combinedAnnotations.emplace_back();
      continue;
    }
    // For a target with a code, all three calls get the same flags. They differ only for plain
    // text, where the flags are false/true here, true/false for split and true/true for combined.
    update.annotations.push_back(
        Bracketed(core::CandidateAnnotation(target, metadata, false, immediate, !immediate)));
    update.splitAnnotations.push_back(
        Bracketed(core::CandidateAnnotation(target, metadata, false, true, false)));
    update.combinedAnnotations.push_back(
        Bracketed(core::CandidateAnnotation(target, metadata, false, true, !immediate)));
  }
}

// Once the decode has settled, the re-rank has until settledAt plus its wait; past that it is
// stopped.
void RuntimeSentenceBackend::BoundNeuralWait(std::int64_t settledAt) {
  // If the decode settled at 10000 ms and it is now 10300, the deadline is set 700 ms ahead. It is
  // set only when none exists, so later passes of the loop don't move it.
  auto& input = *state_->input;
  const auto now = NowMs();
  if (now >= settledAt + kNeuralWait.count()) {
    if (input.NeuralPending() || (policy_.loading && policy_.loading())) {
      statusText_ = kNeuralTimedOut;
    }
    input.StopNeuralForCommit();
  } else if (!input.neuralDeadline) {
    input.neuralDeadline = Clock::now() + milliseconds(settledAt + kNeuralWait.count() - now);
  }
}

// Takes a re-ranked session made for the policy in force; false while one for an older policy
// waits.
bool RuntimeSentenceBackend::AdoptNeuralSession() {
  auto& input = *state_->input;
  if (!input.neuralSession)
    return true;
  // The policy generation may have moved on since the re-rank began. A policy without a generation
  // function skips this test.
  if (policy_.generation && policy_.generation().first != appliedGeneration_)
    return false;
  input.session = std::move(*input.neuralSession);
  input.neuralSession.reset();
  return true;
}

// Sleeps on whatever the commit is waiting for: the decode worker while the result is stale, then
// the neural worker. While a policy is loading it just sleeps. The 5 ms slice lets the caller's
// loop notice a cancellation soon.
void RuntimeSentenceBackend::WaitCommitSlice(bool loading, bool current) {
  auto& input = *state_->input;
  if (!loading && !current) {
    input.decodeWorker.WaitIdle(kCommitSlice);
  } else if (!loading && input.neuralWorker) {
    input.neuralWorker->WaitIdle(kCommitSlice);
  } else {
    std::this_thread::sleep_for(kCommitSlice);
  }
}

// Loops until the result is current and the re-rank is done or out of time. A decode that becomes
// current 1200 ms after the start gives the re-rank until about 2200 ms, after which the answer is
// still true, with the timeout status.
bool RuntimeSentenceBackend::AwaitImplicitCommit(bool allowWithoutCandidates) {
  auto& input = *state_->input;
  const auto start = NowMs();
  bool settled = Current(input.session);
  auto settledAt = start;
  // Every return goes through here, so no re-rank started for this commit outlives the answer.
  const auto give = [&](bool answer) {
    input.StopNeuralForCommit();
    return answer;
  };
  while (true) {
    if (CommitCancelled())
      return give(false);
    if (settled)
      BoundNeuralWait(settledAt);
    PolicyCheck();
    input.Pump();
    if (!AdoptNeuralSession())
      continue;
    // A failed re-rank only sets the status and doesn't refuse the commit, unlike a decode error
    // below.
    if (input.neuralError)
      statusText_ = kNeuralFailedNow;
    const bool loading = policy_.loading && policy_.loading();
    const auto now = NowMs();
    const bool current = Current(input.session);
    const bool pending = input.NeuralPending();
    if (input.decodeError)
      return give(false);
    // However the wait began, a result that is not current gives up after five seconds.
    if (now - start >= kDecodeWait.count() && !current)
      return give(false);
    // A current but empty result has nothing to re-rank, so the caller's choice decides at once.
    if (current && input.session.display.Empty())
      return give(allowWithoutCandidates);
    if (current) {
      // The re-rank's second counts from the first pass that saw a current result, so settledAt is
      // kept once settled.
      const auto x = settled ? settledAt : now;
      if (!(pending || loading) || now - x >= kNeuralWait.count()) {
        if (pending || loading)
          statusText_ = kNeuralTimedOut;
        return give(true);
      }
      settled = true;
      settledAt = x;
    }
    WaitCommitSlice(loading, current);
  }
}

}  // namespace tolvane::sentence_host
