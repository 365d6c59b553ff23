/*
 * Binds a language model, the prepared lexicon data and the penalty functions into the callbacks
 * the lattice search takes, and keeps the last result for reuse. The constructor picks one of two
 * model kinds by the file's content; later calls tell them apart by whether fivegram_ or ngram_ is
 * set. DecodeResult drops the cache when the locked prefix changes, answers a repeated request
 * from it, and otherwise searches with the last lattice at hand before building evidence. During
 * the search TextPenalty reads and writes a memo, one reason why decodes hold the mutex.
 */
#include "core/sentence/runtime_sentence_decoder.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/sentence/sentence_beam_pending_bucket.h"
#include "core/sentence/sentence_character_ranks.h"
#include "core/sentence/sentence_edges.h"
#include "core/sentence/sentence_isolation_penalty.h"
#include "core/sentence/sentence_ngram_file.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

constexpr std::uint64_t kIsolationMinimumCodeLength = 4;
// How far back from its end a text is looked for among the known texts it continues.
constexpr std::size_t kPenaltyReach = 16;

void ThrowIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested())
    throw std::runtime_error("Sentence decode canceled");
}

std::int32_t DefaultRank(std::u16string_view text) {
  return SentenceCharacterRanks::Default().GetRank(text);
}

}  // namespace

RuntimeSentenceDecoder::RuntimeSentenceDecoder(const SchemaLexicon& schema,
                                               const std::filesystem::path& modelPath,
                                               RuntimeSentenceSettings settings,
                                               const CompactLexicon* pinyin,
                                               std::shared_ptr<const PreparedLexicon> prepared)
    : settings_(std::move(settings)), prepared_(std::move(prepared)) {
  // Either way prepared_ shares ownership of the data, which keeps the two raw pointers below
  // valid for the decoder's lifetime.
  if (prepared_ == nullptr)
    prepared_ = std::make_shared<const PreparedLexicon>(schema, settings_, pinyin);
  lexicon_ = &prepared_->lexicon;
  supplements_ = &prepared_->supplements;
  if (IsSentenceNgramImage(modelPath)) {
    ngram_ = std::make_unique<MappedSentenceNgram>(modelPath);
  } else {
    if (!settings_.boundaryScoring)
      throw std::invalid_argument("Fivegram search requires BOS/EOS scoring");
    const SentenceFivegramModel model(modelPath);
    fivegram_ = std::make_unique<SentenceFivegramModel::Query>(model.CreateQuery());
    historyTransition_.begin = fivegram_->BeginHistory();
    historyTransition_.step = [query = fivegram_.get()](SentenceLmHistory& history,
                                                        std::u16string_view token) {
      return query->Step(history, token);
    };
  }
  // Only an n-gram image can answer from three tokens; a five-gram model is stepped through
  // historyTransition_ instead.
  transition_ = [this](std::u16string_view older, std::u16string_view last,
                       std::u16string_view next) {
    if (ngram_ == nullptr)
      throw std::logic_error("Fivegram search requires complete history");
    // With boundaryScoring off, a step that touches the sentence start or end passes false for the
    // unigram part, while an inner step keeps it: (start, a, b) passes false, (a, b, c) passes
    // true.
    const bool atStart = older == std::u16string_view(&kSentenceStart, 1) ||
                         last == std::u16string_view(&kSentenceStart, 1);
    const bool atEnd = next == std::u16string_view(&kSentenceEnd, 1);
    const bool includeUnigram = atStart || atEnd ? settings_.boundaryScoring : true;
    return ngram_->Cached().LogProbability(older, last, next, includeUnigram);
  };
  rank_ = DefaultRank;
  bigram_ = [this](std::u16string_view a, std::u16string_view b) {
    return HasObservedBigram(a, b);
  };
  textPenalty_ = [this](const SentenceBeamState& state) { return TextPenalty(state); };
  statePenalty_ = [this](const SentenceBeamState& state, double textPenalty) {
    return StatePenalty(state, textPenalty);
  };
  supplement_ = [this](std::int32_t state, std::u16string_view token) {
    return supplements_->Advance(state, token);
  };
}

SentenceTransition RuntimeSentenceDecoder::LegacyTransition() {
  return transition_;
}

bool RuntimeSentenceDecoder::HasObservedBigram(std::u16string_view first,
                                               std::u16string_view second) {
  return fivegram_ != nullptr ? fivegram_->HasObservedBigram(first, second)
                              : ngram_->Cached().HasObservedBigram(first, second);
}

// A text is mostly a known text and one word more: the sum over the clusters of the text its
// last word follows, or of one before, but its last is taken over, and only the clusters from
// there on are scored.
double RuntimeSentenceDecoder::TextPenalty(const SentenceBeamState& state) {
  const std::u16string_view text = state.text;
  const std::uint64_t hash = state.TextHash();
  const SentenceBoundary* last = state.boundary.get();
  // The last boundary's serial takes part only when that boundary ends exactly where the text
  // does; otherwise lookup and store both use 0.
  const std::uint64_t serial = last != nullptr && last->textEnd == text.size() ? last->serial : 0;
  SentencePenaltyMemo::Known known;
  if (penalties_.Find(text, hash, serial, known))
    return known.penalty;
  // The nearest earlier word end within reach whose text is known and continuable.
  SentencePenaltyMemo::Known prefix;
  std::size_t from = 0;
  std::uint64_t prefixHash = hash;
  std::size_t prefixEnd = text.size();
  // Word ends are tried from the nearest backwards: in a text of 20 units one at 4 is still tried
  // (4 + 16 = 20), while one at 3 ends the walk.
  for (const SentenceBoundary* b = last; b != nullptr && b->textEnd + kPenaltyReach >= text.size();
       b = b->previous.get()) {
    if (b->textEnd >= prefixEnd || b->textEnd == 0)
      continue;
    // Takes the units between the two ends off the running hash instead of hashing each prefix
    // anew, so prefixHash and prefixEnd must always move together.
    prefixHash =
        RetractSentenceTextHash(prefixHash, text.substr(b->textEnd, prefixEnd - b->textEnd));
    prefixEnd = b->textEnd;
    if (penalties_.Find(text.substr(0, prefixEnd), prefixHash, b->serial, prefix)) {
      if (prefix.continuable)
        from = prefixEnd;
      break;
    }
  }
  // A continuable text followed by code-point clusters is continuable.
  known.continuable =
      from > 0 ? IsCodePointClusterText(text.substr(from)) : IsCodePointClusterText(text);
  if (known.continuable) {
    // The sum resumes from the prefix's closed part, not from its penalty, because the share of
    // the prefix's last cluster can change once another cluster follows it.
    known.penalty =
        ContinueSentenceIsolationPenalty(text, from, from > 0 ? prefix.closed : 0.0, rank_, bigram_,
                                         settings_.isolation, known.closed);
  } else {
    known.penalty = SentenceIsolationPenalty(text, rank_, bigram_, settings_.isolation, nullptr,
                                             1.0, kIsolationMinimumCodeLength);
  }
  penalties_.Store(text, hash, serial, known);
  return known.penalty;
}

double RuntimeSentenceDecoder::StatePenalty(const SentenceBeamState& state, double textPenalty) {
  // Without relief (a factor of 1) the boundaries change nothing: it is the text penalty, which
  // the memo would answer with what it just stored.
  if (settings_.lattice.longWordIsolationFactor == 1.0)
    return textPenalty;
  // This value depends on the word boundaries as well as the text, so it is not stored in
  // penalties_, whose entries hold text penalties.
  return SentenceIsolationPenalty(state.text, rank_, bigram_, settings_.isolation,
                                  state.boundary.get(), settings_.lattice.longWordIsolationFactor,
                                  kIsolationMinimumCodeLength);
}

// Null for an n-gram image, where transition_ is the only scorer the search is given.
const SentenceHistoryTransition* RuntimeSentenceDecoder::History() const {
  return fivegram_ != nullptr ? &historyTransition_ : nullptr;
}

SentenceLatticeResult RuntimeSentenceDecoder::DecodeLocked(std::u16string_view raw,
                                                           const SentenceLatticeResult* previous,
                                                           bool ignoreLockedPrefix,
                                                           const std::stop_token& stop) {
  return DecodeSentenceLattice(*lexicon_, raw, transition_, settings_.lattice, textPenalty_,
                               supplement_, previous, History(), &learning_, statePenalty_,
                               ignoreLockedPrefix ? nullptr : lockedPrefix_.get(), stop);
}

std::shared_ptr<const RuntimeSentenceResult> RuntimeSentenceDecoder::DecodeResult(
    std::u16string_view raw, bool wantEvidence, std::u16string_view context,
    std::shared_ptr<const SentenceLockedPrefix> locked, const std::stop_token& stop) {
  const std::lock_guard lock(mutex_);
  // Checked once the lock is held, so a request stopped while waiting for another decode starts no
  // search.
  ThrowIfStopped(stop);
  std::u16string normalized = NormalizeSentenceRaw(raw);
  // Prefixes are compared by object, not by content, so an equal prefix in a new object also
  // empties the cache. Doing this before the search keeps a lattice made under one prefix from
  // being offered under another; the cache stays empty if the search then throws.
  if (locked != lockedPrefix_) {
    ForgetLocked();
    lockedPrefix_ = std::move(locked);
  }
  if (lastResult_ != nullptr && lastRaw_ == normalized && lastWantEvidence_ == wantEvidence &&
      lastContext_ == context) {
    return lastResult_;
  }
  SentenceLatticeResult lattice = DecodeLocked(raw, lastLattice_.get(), false, stop);
  // The same code again, with only the evidence switch or the context changed, is reported as
  // costing no expansions.
  if (lastLattice_ != nullptr && lastRaw_ == normalized)
    lattice.expansions = 0;
  SentenceEarlyEvidence evidence;
  if (wantEvidence) {
    evidence = BuildSentenceEarlyEvidence(*lexicon_, lattice, transition_, settings_.lattice,
                                          textPenalty_, context, History());
  }
  auto result = std::make_shared<const RuntimeSentenceResult>(RuntimeSentenceResult{
      std::make_shared<const SentenceLatticeResult>(std::move(lattice)), std::move(evidence)});
  // A stop noticed here discards the finished result before the fields below change, so lastRaw_
  // and lastResult_ go on describing the same request.
  ThrowIfStopped(stop);
  lastContext_ = std::u16string(context);
  lastRaw_ = std::move(normalized);
  lastWantEvidence_ = wantEvidence;
  // The replaced result is freed here, after the new one is complete: handed to the releasing
  // thread, its freeing would contend for the allocator with the next key's decode.
  lastLattice_ = result->lattice;
  lastResult_ = result;
  return result;
}

void RuntimeSentenceDecoder::SetLearning(std::shared_ptr<const SentenceLearningSnapshot> snapshot,
                                         std::u16string policy) {
  const std::lock_guard lock(mutex_);
  learning_ = {std::move(snapshot), std::move(policy), false};
  // The cached lattice was made with the old snapshot, so it must neither answer a repeated
  // request nor be offered to the next search.
  ForgetLocked();
}

void RuntimeSentenceDecoder::Forget() {
  const std::lock_guard lock(mutex_);
  ForgetLocked();
}

// Both pointers are handed over because lastResult_ holds the lattice too. lastContext_ and
// lastWantEvidence_ keep their values, which cannot cause a hit, since DecodeResult first tests
// lastResult_ for null.
void RuntimeSentenceDecoder::ForgetLocked() {
  released_.Release(std::move(lastLattice_));
  released_.Release(std::move(lastResult_));
  lastLattice_.reset();
  lastResult_.reset();
  lastRaw_.clear();
}

bool RuntimeSentenceDecoder::IsProperCodePrefix(std::u16string_view code) const {
  // Under singleCodeSpace a code containing an underscore counts as no prefix, whatever the
  // lexicon holds; the code is tested as given, before normalising.
  if (settings_.lattice.singleCodeSpace && code.find(u'_') != std::u16string_view::npos)
    return false;
  const std::u16string normalized = NormalizeSentenceRaw(code);
  if (normalized.empty())
    return false;
  return lexicon_->prefixes.contains(FoldOrdinalCode(normalized));
}

bool RuntimeSentenceDecoder::IsSentenceCode(std::u16string_view code) const {
  const std::u16string normalized = NormalizeSentenceRaw(code);
  return !normalized.empty() && lexicon_->Find(FoldOrdinalCode(normalized)).has_value();
}

}  // namespace tolvane::core
