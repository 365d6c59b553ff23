#pragma once

// The decoder of one sentence session: prepared sentence data, a language model read from a
// model file, the session's learning snapshot and locked prefix. Turns a raw code into the
// ranked lattice and, on request, its early evidence; answers a repeated request from memory and
// hands its last lattice to the next search so that typing or deleting a letter reuses it.
//
// Decodes run on the decode worker; SetLearning and IsProperCodePrefix come from the host
// thread. Neither copied nor moved: the function objects handed to the search refer to it.

#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/learning/sentence_learning_snapshot.h"
#include "core/sentence/deferred_release.h"
#include "core/sentence/prepared_sentence_data.h"
#include "core/sentence/runtime_sentence_settings.h"
#include "core/sentence/sentence_beam_step.h"
#include "core/sentence/sentence_early_evidence.h"
#include "core/sentence/sentence_fivegram_model.h"
#include "core/sentence/sentence_isolation_penalty.h"
#include "core/sentence/sentence_lattice_decode.h"
#include "core/sentence/sentence_lattice_result.h"
#include "core/sentence/sentence_ngram.h"
#include "core/sentence/sentence_penalty_memo.h"
#include "core/table/lexicon/compact_lexicon.h"
#include "core/table/lexicon/schema_lexicon.h"

namespace tolvane::core {

// What a decode returns, shared as a constant.
struct RuntimeSentenceResult {
  std::shared_ptr<const SentenceLatticeResult> lattice;
  SentenceEarlyEvidence evidence;  // empty when not asked for
};

class RuntimeSentenceDecoder {
 public:
  using PreparedLexicon = PreparedSentenceLexicon;

  static std::shared_ptr<const PreparedLexicon> Prepare(
      std::shared_ptr<const SchemaLexicon> schema, std::shared_ptr<const CompactLexicon> pinyin,
      const RuntimeSentenceSettings& settings, const std::filesystem::path& modelPath) {
    return PrepareSentenceData(std::move(schema), std::move(pinyin), settings, modelPath);
  }
  static SentenceLexicon BuildLexicon(const CompactLexicon& table,
                                      const RuntimeSentenceSettings& settings,
                                      const CompactLexicon* pinyin) {
    return BuildSentenceLexicon(table, settings, pinyin);
  }

  // A file beginning with "NRSKNM01" is an n-gram image; anything else is read as a five-gram
  // model, which needs boundaryScoring (std::invalid_argument "Fivegram search requires BOS/EOS
  // scoring"). The model readers' errors pass through. Without `prepared` the decoder prepares
  // its own data from the schema lexicon, the settings and `pinyin`.
  RuntimeSentenceDecoder(const SchemaLexicon& schema, const std::filesystem::path& modelPath,
                         RuntimeSentenceSettings settings, const CompactLexicon* pinyin,
                         std::shared_ptr<const PreparedLexicon> prepared);
  RuntimeSentenceDecoder(const RuntimeSentenceDecoder&) = delete;
  RuntimeSentenceDecoder& operator=(const RuntimeSentenceDecoder&) = delete;

  // Under the mutex. A request equal to the last one (normalised raw code, evidence switch,
  // context, same locked prefix object) returns the last result itself. Throws
  // std::runtime_error "Sentence decode canceled" on a stop request, before or after the work;
  // a failed or stopped decode leaves the cached result as it was.
  std::shared_ptr<const RuntimeSentenceResult> DecodeResult(
      std::u16string_view raw, bool wantEvidence, std::u16string_view context,
      std::shared_ptr<const SentenceLockedPrefix> locked, const std::stop_token& stop);

  // The search itself; the caller holds the mutex.
  SentenceLatticeResult DecodeLocked(std::u16string_view raw, const SentenceLatticeResult* previous,
                                     bool ignoreLockedPrefix, const std::stop_token& stop);

  // Installs the snapshot and policy and empties the cache, so the next decode is fresh. Waits
  // for a running decode.
  void SetLearning(std::shared_ptr<const SentenceLearningSnapshot> snapshot, std::u16string policy);

  // Drops the cached result and its lattice, as when a composition ends, so that the memory is
  // not held until the next decode; they are freed off the calling thread. Waits for a running
  // decode.
  void Forget();

  // Whether the code begins a longer code of the sentence lexicon. Takes no lock.
  bool IsProperCodePrefix(std::u16string_view code) const;
  // Whether the code, normalised like a raw code, is a code of the sentence lexicon. Takes no
  // lock.
  bool IsSentenceCode(std::u16string_view code) const;

  // The three-token transition over the n-gram image. Throws std::logic_error "Fivegram search
  // requires complete history" with a five-gram model.
  SentenceTransition LegacyTransition();

  std::mutex& Mutex() { return mutex_; }
  const RuntimeSentenceSettings& Settings() const { return settings_; }
  const SentenceLexicon& Lexicon() const { return *lexicon_; }
  const std::shared_ptr<const PreparedLexicon>& Prepared() const { return prepared_; }

 private:
  double TextPenalty(const SentenceBeamState& state);
  double StatePenalty(const SentenceBeamState& state, double textPenalty);
  bool HasObservedBigram(std::u16string_view first, std::u16string_view second);
  const SentenceHistoryTransition* History() const;
  void ForgetLocked();

  RuntimeSentenceSettings settings_;
  SentenceLearningQuery learning_;
  std::shared_ptr<const SentenceLockedPrefix> lockedPrefix_;
  std::unique_ptr<MappedSentenceNgram> ngram_;
  std::unique_ptr<SentenceFivegramModel::Query> fivegram_;
  SentenceHistoryTransition historyTransition_;
  std::shared_ptr<const PreparedLexicon> prepared_;
  const SentenceLexicon* lexicon_ = nullptr;
  const SentenceSupplementMatcher* supplements_ = nullptr;
  std::shared_ptr<const SentenceLatticeResult> lastLattice_;
  std::shared_ptr<const RuntimeSentenceResult> lastResult_;
  std::u16string lastRaw_;
  std::u16string lastContext_;
  bool lastWantEvidence_ = false;
  // Frees the lattices a finished composition or a change of learning or locked prefix leaves
  // behind, which take long to free, off the calling thread.
  DeferredRelease released_;
  std::mutex mutex_;
  // Built once; they refer to this decoder.
  SentenceCharacterRank rank_;
  SentenceBigramTest bigram_;
  SentenceTextPenalty textPenalty_;
  SentenceStatePenalty statePenalty_;
  // Text penalties of recent texts; a finished sentence asks for the text penalty and then the
  // state penalty of the same text, which are equal while no word relieves isolation.
  SentencePenaltyMemo penalties_;
  SentenceSupplementStep supplement_;
  SentenceTransition transition_;
};

}  // namespace tolvane::core
