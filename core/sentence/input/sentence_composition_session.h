#pragma once

// The state of one whole-sentence composition: the typed code and its committed prefixes, the
// applied decode result and the list shown, page and highlight, the list last shown with
// candidates (kept visible while a longer code has none), the automatic-commit trackers, the
// staged corrections and the neural re-rank state. It decodes nothing: it forms requests, takes
// back prepared results, answers the display and commits. Used on the sentence host thread
// only; a value type whose copies share only constant data.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/learning/sentence_learning_selection.h"
#include "core/learning/sentence_learning_snapshot.h"
#include "core/sentence/input/sentence_commit_tracker.h"
#include "core/sentence/input/sentence_composition_context.h"
#include "core/sentence/input/sentence_composition_request.h"
#include "core/sentence/input/sentence_control_result.h"
#include "core/sentence/input/sentence_display_snapshot.h"
#include "core/sentence/input/sentence_empty_code_tracker.h"
#include "core/sentence/sentence_early_evidence.h"
#include "core/sentence/sentence_lattice_result.h"

namespace tolvane::core {

// The unlocked code never grows beyond this many units; further units are dropped.
inline constexpr std::uint64_t kSentenceUnlockedCodeLimit = 128;

// A position in a combined neural and five-gram order.
struct SentenceNeuralRank {
  std::uint64_t index = 0;
  double score = 0;
};

// Orders the first min(5, n) candidates by their five-gram score combined with one neural score
// each. Throws std::invalid_argument "Wrong sentence neural score count" or "Nonfinite sentence
// neural score".
std::vector<SentenceNeuralRank> RankSentenceNeural(std::span<const SentenceBeamState> candidates,
                                                   std::span<const double> scores, bool adjustable);

// The code split at the sentence's word ends by single spaces; std::out_of_range "Invalid
// sentence boundary" for ends outside the code.
std::u16string SegmentedSentenceCode(std::u16string_view code,
                                     const std::shared_ptr<const SentenceBoundary>& last);

class SentenceCompositionSession {
 public:
  // Typing and deletion.
  void Append(char16_t unit);
  std::optional<std::u16string> AppendWithAutoCommit(char16_t unit, bool autoCommit,
                                                     std::uint64_t minimumTail,
                                                     const SentenceCommitHook& commitHook,
                                                     const SentenceProperPrefixTest& properPrefix,
                                                     const SentenceCodeTest& isCode = {});
  void Backspace(bool wholeSegment);
  std::uint64_t LastCharacterCodeLength() const;

  // Backspace, Tab, Return, Escape, Space, Up and Down.
  SentenceControlResult ControlKey(int key, bool shift, int pageSize, bool enterClear,
                                   bool tabClear);
  bool MovePage(bool backward, int pageSize);
  bool Select(std::uint64_t index);
  void Cancel();
  // Starts over with `code`; results for another epoch are refused afterwards.
  void ReplaceRaw(std::u16string_view code, std::uint64_t epoch);
  // Takes back a trailing backquote, restoring the session as it was before it when possible.
  void PrepareBarePinyinGuide();
  bool Echoing() const;
  void RememberValid();

  // Decoding.
  SentenceCompositionRequest Request() const;
  // On the decode worker; std::runtime_error "Sentence display preparation canceled" on stop.
  static SentencePreparedDisplay PrepareDisplay(
      const SentenceCompositionRequest& request,
      const std::shared_ptr<const SentenceLatticeResult>& lattice, const std::stop_token& stop);
  // Installs a completion only while it answers the composition as it is now.
  bool Apply(const SentenceCompositionRequest& request, const SentenceLatticeResult& lattice,
             const SentenceEarlyEvidence& evidence, SentencePreparedDisplay prepared);
  bool DecodeFailed(const SentenceCompositionRequest& request);

  // Display.
  std::u16string DisplayCode() const;
  std::vector<std::u16string> PublishedCandidates(std::uint64_t start, std::uint64_t count) const;
  std::vector<std::pair<std::u16string, std::u16string>> PublishedAnnotationTargets(
      std::uint64_t start, std::uint64_t count) const;

  // Commits.
  std::optional<std::u16string> TryAutoCommit(bool autoCommit, std::uint64_t minimumTail);
  void LockCommitted(const SentenceCommitProposal& proposal);
  std::optional<std::u16string> FinishSelected(std::u16string_view suffix);
  std::u16string FinishLiteral();

  // Neural re-ranking and learning.
  std::optional<SentenceNeuralRequest> NeuralRequest() const;
  bool ApplyNeural(const SentenceNeuralRequest& request, std::span<const double> scores,
                   bool autoSelect);
  void ConfigureLearning(std::shared_ptr<const SentenceLearningSnapshot> snapshot,
                         std::u16string policy);

  // The applied result answers the code as it is now.
  bool Current() const;
  // The echo list while echoing, else the display list.
  const SentenceCandidateList& VisibleList() const;
  // The active locked prefix, or null.
  std::shared_ptr<const SentenceLockedPrefix> ActiveLockedPrefix() const;

  SentenceCompositionContext context;
  SentenceLearningSelection learning;
  SentenceSupplementTest isSupplementPhrase;
  std::vector<std::shared_ptr<const SentenceLockedPrefix>> lockedPrefixes;  // oldest first
  SentenceCompetingBoundaryEnd competingBoundaryEnd;
  std::shared_ptr<const SentenceLearningSnapshot> learningSnapshot;
  std::u16string learningPolicy;
  SentenceCommitTracker commitTracker;
  SentenceEmptyCodeTracker emptyCodeTracker;
  SentenceDisplaySnapshot display;
  SentenceLatticeResult result;
  std::uint64_t page = 0;
  bool pageMoved = false;
  SentenceDisplaySnapshot echo;
  std::uint64_t echoHighlight = 0;
  bool echoHighlightValid = false;
  SentenceEarlyEvidence evidence;
  std::uint64_t generation = 0;
  std::uint64_t rawEpoch = 0;
  std::uint64_t appliedGeneration = 0;
  std::uint64_t highlight = 0;
  bool highlightMoved = false;
  bool highlightChosen = false;
  bool firstRankOnly = false;
  std::uint64_t firstChoiceGeneration = 0;  // the generation learning.firstChoice was taken in
  std::shared_ptr<SentenceCompositionSession> beforeBackquote;
  std::uint64_t neuralGeneration = 0;
  std::u16string neuralCode;
  std::u16string neuralText;

 private:
  void Guard() const;
  void Advance() { ++generation; }
  void PageReset();
  void NavigationReset();
  void TrackerReset();
  void ResultClear();
  void NeuralClear();
  void FullClear(bool clearLearning);
  void DropEcho() { echo.Clear(); }
  void RecordFirstChoice();
  void MoveHighlight(int key, bool shift, int pageSize);
  std::uint64_t ActiveLockedCodeLength() const;
  std::optional<std::u16string> AcceptHighlighted(char16_t unit, bool autoCommit);
  // The steps of AppendWithAutoCommit.
  bool HasOpenBackquote(const SentenceProperPrefixTest& properPrefix) const;
  bool ContinuesHighlight(char16_t unit) const;
  SentenceCommitContext AppendCommitContext(bool allowed) const;
  std::u16string CommitProposal(const SentenceCommitProposal& proposal,
                                SentenceCompositionContext next, SentenceEmptyCodeTracker pending);
};

}  // namespace tolvane::core
