#include "core/sentence/sentence_learned_walk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/learning/sentence_learning_snapshot.h"
#include "platform/text/utf16_code_points.h"

namespace tolvane::core {
namespace {

constexpr double kConfidenceStart = 9;     // confidence scores up to here earn nothing
constexpr double kConfidenceSlope = 0.25;  // reaches the full bonus four points later
constexpr double kConfidenceUnit = 0.075;
constexpr double kConfidenceMaximum = 0.75;

// Unit offsets of the code points of `text`, and whether it holds no unpaired surrogate.
struct CodePointStarts {
  std::vector<std::size_t> starts;
  std::ptrdiff_t lastInvalid = -1;  // offset of the last unpaired surrogate

  bool ValidFrom(std::size_t offset) const {
    return lastInvalid < static_cast<std::ptrdiff_t>(offset);
  }
};

// Fills `scan`, reusing its storage.
void ScanCodePoints(std::u16string_view text, CodePointStarts& scan) {
  scan.starts.clear();
  scan.lastInvalid = -1;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    const std::uint32_t point = platform::CodePointAt(text, at, length);
    if (length == 1 && (platform::IsHighSurrogate(point) || platform::IsLowSurrogate(point))) {
      scan.lastInvalid = static_cast<std::ptrdiff_t>(at);
    }
    scan.starts.push_back(at);
    at += length;
  }
}

double ConfidenceBonus(double confidence) {
  const double ramp = std::clamp((confidence - kConfidenceStart) * kConfidenceSlope, 0.0, 1.0);
  return std::min(std::max(confidence, 0.0) * ramp * kConfidenceUnit, kConfidenceMaximum);
}

// Every query of the snapshot scores only codes it holds or proper prefixes of them, so one
// ordered lookup rules out the three queries for most fragments.
bool MayScoreCode(const SentenceLearningSnapshot& snapshot, std::u16string_view code) {
  const auto it = snapshot.tables.lower_bound(code);
  return it != snapshot.tables.end() && it->first.starts_with(code);
}

// MayScoreCode of the spans of one raw code under one snapshot, and the snapshot's answers for
// fragments under one snapshot and policy, remembered: the learning walk asks the same spans and
// fragments for every state and edge of a decode, and the next key's decode asks most fragments
// again. Used by one thread.
class CodeSpanMemo {
 public:
  static constexpr std::size_t kLongestRaw = 256;  // longer raw codes are asked directly

  // Prepares the memo for `raw` under `learning`'s snapshot; false when the raw code is too long.
  bool Bind(const SentenceLearningQuery& learning, std::u16string_view raw) {
    if (raw.size() > kLongestRaw)
      return false;
    // A live weak pointer to the same address is the same snapshot.
    const bool sameSnapshot = learning.snapshot.get() == bound_ && !snapshot_.expired();
    if (!sameSnapshot || !SameSentenceText(learning.policy, policy_)) {
      snapshot_ = learning.snapshot;
      bound_ = learning.snapshot.get();
      policy_.assign(learning.policy);
      raw_.clear();
      width_ = 0;
      if (answers_.empty())
        answers_.resize(kAnswerSlots);
      ++generation_;  // forgets every answer
    }
    if (width_ == 0 || !SameSentenceText(raw, raw_)) {
      raw_.assign(raw);
      width_ = raw.size() + 1;
      spans_.assign(width_ * width_, kUnknown);
    }
    return true;
  }

  // What the snapshot answers for a fragment `text` of `code` after `context`.
  struct Answers {
    double prefix = 0;
    double score = 0;
    double confidence = 0;  // asked only when score is positive
    std::uint64_t hash = 0;
    std::uint64_t generation = 0;  // the memo's generation when stored; 0 for none
    std::size_t codeSize = 0;
    std::size_t textSize = 0;
    std::u16string key;  // code, text and context one after the other
  };
  const Answers& Ask(const SentenceLearningSnapshot& snapshot, std::u16string_view code,
                     std::u16string_view text, std::u16string_view context) {
    std::uint64_t hash = ExtendSentenceTextHash(kSentenceTextHashSeed, code);
    hash = ExtendSentenceTextHash(hash ^ code.size(), text);
    hash = ExtendSentenceTextHash(hash ^ text.size(), context);
    Answers& slot = answers_[SentenceTextSlot(hash, kAnswerSlots - 1)];
    const std::u16string_view key = slot.key;
    if (slot.generation == generation_ && slot.hash == hash && slot.codeSize == code.size() &&
        slot.textSize == text.size() && key.size() == code.size() + text.size() + context.size() &&
        SameSentenceText(key.substr(0, code.size()), code) &&
        SameSentenceText(key.substr(code.size(), text.size()), text) &&
        SameSentenceText(key.substr(code.size() + text.size()), context)) {
      return slot;
    }
    slot.generation = 0;  // not valid should a query throw
    slot.prefix = snapshot.prefixScore(policy_, code, text, context);
    slot.score = snapshot.score(policy_, code, text, context);
    slot.confidence = slot.score > 0 ? snapshot.confidenceScore(policy_, code, text, context) : 0.0;
    slot.hash = hash;
    slot.codeSize = code.size();
    slot.textSize = text.size();
    slot.key.assign(code);
    slot.key += text;
    slot.key += context;
    slot.generation = generation_;
    return slot;
  }

  bool MayScore(const SentenceLearningSnapshot& snapshot, std::size_t start, std::size_t end) {
    std::int8_t& known = spans_[start * width_ + end];
    if (known == kUnknown)
      known = MayScoreCode(snapshot, std::u16string_view(raw_).substr(start, end - start)) ? 1 : 0;
    return known == 1;
  }

 private:
  static constexpr std::int8_t kUnknown = -1;
  static constexpr std::size_t kAnswerSlots = 4096;  // a power of two
  std::weak_ptr<const SentenceLearningSnapshot> snapshot_;
  const SentenceLearningSnapshot* bound_ = nullptr;
  std::u16string raw_;
  std::u16string policy_;
  std::vector<Answers> answers_;
  std::uint64_t generation_ = 0;
  std::size_t width_ = 0;
  std::vector<std::int8_t> spans_;
};

// A fragment of the sentence ending with the new word, and what it is asked with.
struct LearnedFragment {
  std::u16string_view code;
  std::u16string_view text;
  std::u16string_view context;
  double earlier;  // learned score of the word end where the fragment begins
};

// Raises the prefix score and confidence bonus of `next`; returns the learned sum through this
// fragment, minus infinity when it has no score. With a memo the snapshot's answers come from
// it.
double ScoreFragment(const SentenceLearningSnapshot& snapshot, SentenceLearningQuery& learning,
                     const LearnedFragment& fragment, SentenceBeamGrowth& next,
                     CodeSpanMemo* memo) {
  const auto& [code, text, context, earlier] = fragment;
  double prefix = 0;
  double score = 0;
  double confidence = 0;
  if (memo != nullptr) {
    const CodeSpanMemo::Answers& answers = memo->Ask(snapshot, code, text, context);
    prefix = answers.prefix;
    score = answers.score;
    confidence = answers.confidence;
  } else {
    prefix = snapshot.prefixScore(learning.policy, code, text, context);
    score = snapshot.score(learning.policy, code, text, context);
    if (score > 0)
      confidence = snapshot.confidenceScore(learning.policy, code, text, context);
  }
  if (prefix > 0) {
    next.prefixLearnedScore = std::max(next.prefixLearnedScore, prefix);
    learning.used = true;
  }
  if (score <= 0)
    return -std::numeric_limits<double>::infinity();
  learning.used = true;
  next.confidenceBonus = std::max(next.confidenceBonus, ConfidenceBonus(confidence));
  return score + earlier;
}

// The word ends a learning walk from one state can reach, latest first, and the sentence start
// last when it is within reach: those from which the state's text holds at most the fragment
// limit of code points, each with its count and where its context of two code points begins;
// and the state's units from the earliest context on. Made for the last state asked about,
// since the search grows each state along several edges in a row. Not walkable when the units
// from the first word end out of reach on hold an unpaired surrogate or a word end splits a
// pair: the walk by code-point offsets then reads the whole text. Used by one thread.
class LearningReach {
 public:
  struct End {
    std::uint64_t textEnd;
    std::uint64_t codeEnd;
    double learnedScore;
    std::uint64_t points;        // code points from textEnd to the end of the state's text
    std::uint64_t contextStart;  // two code points before textEnd, or the text's start
  };

  void Of(const SentenceBeamState& state) {
    if (state.boundary == nullptr || state.boundary != boundary_ ||
        state.text.data() != text_.data() || state.text.size() != text_.size()) {
      boundary_ = state.boundary;
      text_ = state.text;
      if (!Recall())
        Make();
    }
  }

  bool walkable = false;
  std::vector<End> ends;
  std::size_t tailStart = 0;  // where `tail` begins in the state's text
  std::u16string tail;

 private:
  // Steps `at` back over the code point before it; false at an unpaired surrogate.
  bool StepBack(std::size_t& at) const {
    const char16_t unit = text_[at - 1];
    if (platform::IsLowSurrogate(unit) && at >= 2 && platform::IsHighSurrogate(text_[at - 2])) {
      at -= 2;
      return true;
    }
    --at;
    return !platform::IsHighSurrogate(unit) && !platform::IsLowSurrogate(unit);
  }

  // Steps `at` back to `textEnd`, adding the code points passed to `points`; false at an
  // unpaired surrogate, inside a pair, or when `textEnd` lies beyond `at` (past the text, or
  // before a later word end).
  bool StepBackTo(std::size_t& at, std::size_t textEnd, std::uint64_t& points) const {
    for (; at > textEnd; ++points) {
      if (!StepBack(at))
        return false;
    }
    return at == textEnd;
  }

  // Where the context of two code points before `textEnd` begins, or the text's start; false
  // at an unpaired surrogate.
  bool ContextStart(std::size_t textEnd, std::size_t& context) const {
    context = textEnd;
    for (int i = 0; i < 2 && context > 0; ++i) {
      if (!StepBack(context))
        return false;
    }
    return true;
  }

  void Make() {
    ends.clear();
    walkable = false;
    std::size_t at = text_.size();
    std::uint64_t points = 0;
    // The sentence start counts as a word end with text end, code end and learned score 0.
    for (const SentenceBoundary* b = boundary_.get();; b = b->previous.get()) {
      const std::uint64_t textEnd = b != nullptr ? b->textEnd : 0;
      if (!StepBackTo(at, textEnd, points))
        return;
      if (points > kSentenceLearnedFragmentLimit)
        break;
      std::size_t context = 0;
      if (!ContextStart(textEnd, context))
        return;
      ends.push_back({textEnd, b != nullptr ? b->codeEnd : 0, b != nullptr ? b->learnedScore : 0,
                      points, context});
      if (b == nullptr)
        break;
    }
    Finish();
    if (Keepable(boundary_.get()))
      Keep(Slot(boundary_->serial), boundary_->serial);
  }

  void Finish() {
    tailStart = ends.empty() ? text_.size() : ends.back().contextStart;
    tail.assign(text_.substr(tailStart));
    walkable = true;
  }

  // The walkable reach of a recent word end, by its serial: the serial fixes the text of every
  // state that ends with the word end, and so its reach. A state's reach is the word end's own
  // and the reach of the word end before, each a word further from the end, as far as the
  // limit; and the states of the last positions grow again at the next key. The serials of one
  // thread's word ends follow one another, so a slot for each of the latest ones keeps them.
  struct Kept {
    struct Point {
      std::uint32_t textEnd;
      std::uint32_t codeEnd;
      std::uint32_t points;
      std::uint32_t contextStart;
      double learnedScore;
    };
    static constexpr std::size_t kMostEnds = kSentenceLearnedFragmentLimit + 2;

    std::uint64_t serial = 0;  // 0 for none
    std::size_t count = 0;
    Point ends[kMostEnds];
  };
  static constexpr std::size_t kKeptSlots = 8192;  // a power of two

  // Whether the reach of a state that ends with `own` is kept by its serial: the serial vouches
  // for the text it closes.
  bool Keepable(const SentenceBoundary* own) const {
    return own != nullptr && own->serial != 0 && own->textEnd == text_.size();
  }

  Kept& Slot(std::uint64_t serial) {
    if (kept_.empty())
      kept_.resize(kKeptSlots);
    return kept_[serial & (kKeptSlots - 1)];
  }

  // The reach from a kept one: the word end's own, or that of the word end before; false when
  // neither is kept, and then nothing is changed but the kept reaches.
  bool Recall() {
    const SentenceBoundary* own = boundary_.get();
    if (!Keepable(own))
      return false;
    Kept& slot = Slot(own->serial);
    if (slot.serial == own->serial) {
      ends.resize(slot.count);
      for (std::size_t i = 0; i < slot.count; ++i)
        Unpack(slot.ends[i], 0, ends[i]);
      Finish();
      return true;
    }
    if (!Extend(*own))
      return false;
    Keep(slot, own->serial);
    return true;
  }

  // The reach of a state that ends with `own`, from the kept reach of the word end before.
  bool Extend(const SentenceBoundary& own) {
    const SentenceBoundary* before = own.previous.get();
    if (before == nullptr || before->serial == 0)
      return false;
    const Kept& earlier = Slot(before->serial);
    if (earlier.serial != before->serial)
      return false;
    std::size_t at = own.textEnd;
    std::uint64_t points = 0;  // of the word
    std::size_t context = 0;
    if (!StepBackTo(at, before->textEnd, points) || !ContextStart(own.textEnd, context))
      return false;
    std::size_t count = 0;
    while (count < earlier.count &&
           earlier.ends[count].points + points <= kSentenceLearnedFragmentLimit) {
      ++count;
    }
    ends.resize(count + 1);
    ends[0] = {own.textEnd, own.codeEnd, own.learnedScore, 0, context};
    for (std::size_t i = 0; i < count; ++i)
      Unpack(earlier.ends[i], points, ends[i + 1]);
    Finish();
    return true;
  }

  // A kept word end of a reach, `points` further from the end.
  static void Unpack(const Kept::Point& kept, std::uint64_t points, End& end) {
    end.textEnd = kept.textEnd;
    end.codeEnd = kept.codeEnd;
    end.learnedScore = kept.learnedScore;
    end.points = kept.points + points;
    end.contextStart = kept.contextStart;
  }

  // Keeps the reach in `slot` when its numbers fit.
  void Keep(Kept& slot, std::uint64_t serial) const {
    constexpr std::uint64_t kWidest = std::numeric_limits<std::uint32_t>::max();
    if (ends.size() > Kept::kMostEnds || text_.size() > kWidest ||
        std::any_of(ends.begin(), ends.end(),
                    [](const End& end) { return end.codeEnd > kWidest; })) {
      return;
    }
    for (std::size_t i = 0; i < ends.size(); ++i) {
      const End& end = ends[i];
      Kept::Point& point = slot.ends[i];
      point.textEnd = static_cast<std::uint32_t>(end.textEnd);
      point.codeEnd = static_cast<std::uint32_t>(end.codeEnd);
      point.points = static_cast<std::uint32_t>(end.points);
      point.contextStart = static_cast<std::uint32_t>(end.contextStart);
      point.learnedScore = end.learnedScore;
    }
    slot.count = ends.size();
    slot.serial = serial;
  }

  std::shared_ptr<const SentenceBoundary> boundary_;  // held, so that the address stays its own
  SentenceText text_;                                 // held likewise
  std::vector<Kept> kept_;
};

// The code points of `word`, or nothing when it holds an unpaired surrogate.
std::optional<std::uint64_t> WordPoints(std::u16string_view word) {
  std::uint64_t points = 0;
  for (std::size_t at = 0; at < word.size(); ++points) {
    std::size_t length = 1;
    const std::uint32_t point = platform::CodePointAt(word, at, length);
    if (length == 1 && (platform::IsHighSurrogate(point) || platform::IsLowSurrogate(point)))
      return std::nullopt;
    at += length;
  }
  return points;
}

// ApplyLearning over the word ends of a walkable reach: the fragment from a word end is its
// code points to the state's text end and the word's; the walk stops at the first longer than
// the limit, for no unpaired surrogate follows.
double ApplyLearningByReach(const SentenceBeamState& state, LearningReach& reach,
                            std::u16string_view word, std::uint64_t wordPoints,
                            SentenceBeamGrowth& next, const SentenceEdge& edge,
                            SentenceLearningQuery& learning, std::u16string_view raw) {
  const SentenceLearningSnapshot& snapshot = *learning.snapshot;
  thread_local CodeSpanMemo memo;
  const bool memoised = memo.Bind(learning, raw);
  const std::uint64_t codeEnd = std::min<std::uint64_t>(edge.end, raw.size());
  double best = state.learnedScore;
  bool joined = false;  // whether reach.tail is followed by the word
  for (const LearningReach::End& end : reach.ends) {
    if (end.points + wordPoints > kSentenceLearnedFragmentLimit)
      break;
    const std::uint64_t codeStart = std::min<std::uint64_t>(end.codeEnd, codeEnd);
    const std::u16string_view code = raw.substr(codeStart, codeEnd - codeStart);
    if (!(memoised ? memo.MayScore(snapshot, codeStart, codeEnd) : MayScoreCode(snapshot, code)))
      continue;
    if (!joined) {
      reach.tail.resize(state.text.size() - reach.tailStart);
      reach.tail += word;
      joined = true;
    }
    const std::u16string_view units = reach.tail;
    const LearnedFragment fragment{
        code, units.substr(end.textEnd - reach.tailStart),
        units.substr(end.contextStart - reach.tailStart, end.textEnd - end.contextStart),
        end.learnedScore};
    best = std::max(best,
                    ScoreFragment(snapshot, learning, fragment, next, memoised ? &memo : nullptr));
  }
  return best;
}

// Learned scores of the fragments that end with the new word, one per earlier word end; returns
// the best learned sum S and updates the prefix score and confidence bonus of `next`. `text` is
// the whole new sentence text from unit `offset` on, cut where no surrogate pair is split; with
// an offset the walk gives up, returning nothing, when it needs a unit before the cut (what it
// did by then it does again over the whole text, which changes nothing).
std::optional<double> ApplyLearning(const SentenceBeamState& state, std::u16string_view text,
                                    std::uint64_t offset, SentenceBeamGrowth& next,
                                    const SentenceEdge& edge, SentenceLearningQuery& learning,
                                    std::u16string_view raw) {
  const SentenceLearningSnapshot& snapshot = *learning.snapshot;
  thread_local CodePointStarts points;
  ScanCodePoints(text, points);
  thread_local CodeSpanMemo memo;
  const bool memoised = memo.Bind(learning, raw);
  const std::uint64_t codeEnd = std::min<std::uint64_t>(edge.end, raw.size());
  double best = state.learnedScore;
  // The sentence start counts as a word end with text end, code end and learned score 0.
  for (const SentenceBoundary* boundary = state.boundary.get();;
       boundary = boundary->previous.get()) {
    const std::uint64_t textEnd = boundary ? boundary->textEnd : 0;
    if (textEnd < offset)
      return std::nullopt;
    const std::uint64_t end = textEnd - offset;  // within `text`
    const std::uint64_t codeStart =
        std::min<std::uint64_t>(boundary ? boundary->codeEnd : 0, codeEnd);
    const auto first = std::lower_bound(points.starts.begin(), points.starts.end(), end);
    const std::size_t fragmentPoints = static_cast<std::size_t>(points.starts.end() - first);
    if (points.ValidFrom(end) && fragmentPoints > kSentenceLearnedFragmentLimit)
      break;
    const std::u16string_view code = raw.substr(codeStart, codeEnd - codeStart);
    if (memoised ? memo.MayScore(snapshot, codeStart, codeEnd) : MayScoreCode(snapshot, code)) {
      const std::size_t firstIndex = static_cast<std::size_t>(first - points.starts.begin());
      if (textEnd != 0 && firstIndex < 2 && offset > 0)
        return std::nullopt;  // the context begins before the cut
      const std::size_t contextStart =
          textEnd == 0 ? 0 : points.starts[firstIndex >= 2 ? firstIndex - 2 : 0];
      const LearnedFragment fragment{code, text.substr(end),
                                     text.substr(contextStart, end - contextStart),
                                     boundary ? boundary->learnedScore : 0};
      best = std::max(
          best, ScoreFragment(snapshot, learning, fragment, next, memoised ? &memo : nullptr));
    }
    if (boundary == nullptr)
      break;
  }
  return best;
}

// The units a walk over code points reads from the end of a text: the fragment limit, one code
// point that exceeds it and two of context, each of up to two units.
constexpr std::uint64_t kPointTailUnits = 2 * (kSentenceLearnedFragmentLimit + 3);

// ApplyLearning of the state's text followed by `word`, which holds surrogates: over the tail
// the walk reads, and over the whole text only when the tail does not suffice.
double ApplyLearningByPoints(const SentenceBeamState& state, std::u16string_view word,
                             SentenceBeamGrowth& next, const SentenceEdge& edge,
                             SentenceLearningQuery& learning, std::u16string_view raw) {
  const std::u16string_view older = state.text;
  const std::uint64_t size = older.size() + word.size();
  const auto unit = [&](std::uint64_t at) {
    return at < older.size() ? older[at] : word[at - older.size()];
  };
  std::uint64_t from = size > kPointTailUnits ? size - kPointTailUnits : 0;
  if (from > 0 && platform::IsLowSurrogate(unit(from)) && platform::IsHighSurrogate(unit(from - 1)))
    --from;  // keeps the pair whole
  thread_local std::u16string text;
  if (from >= older.size()) {
    text.assign(word.substr(from - older.size()));
  } else {
    text.assign(older.substr(from));
    text += word;
  }
  if (const std::optional<double> best =
          ApplyLearning(state, text, from, next, edge, learning, raw)) {
    return *best;
  }
  text.assign(older);
  text += word;
  return *ApplyLearning(state, text, 0, next, edge, learning, raw);
}

}  // namespace

double SentenceLearnedThrough(const SentenceBeamState& state, std::u16string_view word,
                              SentenceBeamGrowth& next, const SentenceEdge& edge,
                              SentenceLearningQuery* learning, std::u16string_view raw) {
  if (learning == nullptr || !learning->snapshot || learning->snapshot->empty())
    return state.learnedScore;
  thread_local LearningReach reach;
  reach.Of(state);
  const std::optional<std::uint64_t> wordPoints = WordPoints(word);
  if (reach.walkable && wordPoints)
    return ApplyLearningByReach(state, reach, word, *wordPoints, next, edge, *learning, raw);
  return ApplyLearningByPoints(state, word, next, edge, *learning, raw);
}

}  // namespace tolvane::core
