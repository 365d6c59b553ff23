// Editing operations of the sentence composition: typing, deletion, control keys, paging,
// selection, cancel and raw replacement.

#include "core/sentence/input/sentence_composition_session.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "core/sentence/sentence_learning_view.h"
#include "core/table/keys/virtual_keys.h"

namespace tolvane::core {
namespace {

constexpr char16_t kBackquote = u'`';

// The lower limit of 1 also protects the division in MovePage: a page size of 0 becomes 1, and 50
// becomes 10.
std::uint64_t PageSizeOf(int pageSize) {
  return static_cast<std::uint64_t>(std::clamp(pageSize, 1, 10));
}

}  // namespace

bool SentenceCompositionSession::Current() const {
  // Both tests are needed: edits advance the generation, which outdates the applied result even if
  // the code later reads the same, and the code comparison ties the list to what is typed.
  return appliedGeneration == generation && context.raw == display.code;
}

// Highlight, paging, selection and publishing index into this list, so while echoing their
// positions refer to the echo candidates.
const SentenceCandidateList& SentenceCompositionSession::VisibleList() const {
  return Echoing() ? echo.List() : display.List();
}

std::shared_ptr<const SentenceLockedPrefix> SentenceCompositionSession::ActiveLockedPrefix() const {
  return lockedPrefixes.empty() ? nullptr : lockedPrefixes.back();
}

std::uint64_t SentenceCompositionSession::ActiveLockedCodeLength() const {
  return lockedPrefixes.empty() ? 0 : lockedPrefixes.back()->code.size();
}

// Called before an edit touches the code, so that an exhausted counter throws with the code
// intact. Without it the counter would wrap to 0 and old results could match a new generation.
void SentenceCompositionSession::Guard() const {
  if (generation == std::numeric_limits<std::uint64_t>::max()) {
    throw std::overflow_error("Sentence composition generation exhausted");
  }
}

void SentenceCompositionSession::PageReset() {
  // A choice made in the echo list is forgotten only when a later page was showing; on the first
  // page it survives.
  if (page != 0) {
    echoHighlight = 0;
    echoHighlightValid = false;
  }
  page = 0;
  pageMoved = false;
}

void SentenceCompositionSession::NavigationReset() {
  highlight = 0;
  highlightMoved = false;
  highlightChosen = false;
}

void SentenceCompositionSession::TrackerReset() {
  commitTracker.Reset();
  emptyCodeTracker.Reset();
}

// The applied generation is left alone: FullClear advances the generation instead, and that is
// what makes Current() false.
void SentenceCompositionSession::ResultClear() {
  result = SentenceLatticeResult{};
  evidence = SentenceEarlyEvidence{};
  display.Clear();
}

void SentenceCompositionSession::NeuralClear() {
  neuralCode.clear();
  neuralText.clear();
}

// Guard comes first so that a throw leaves the session whole. Advancing the generation outdates
// decodes still under way. Learning is cleared only on request, so a caller can keep the staged
// corrections.
void SentenceCompositionSession::FullClear(bool clearLearning) {
  Guard();
  DropEcho();
  beforeBackquote.reset();
  lockedPrefixes.clear();
  if (clearLearning)
    learning.Clear();
  context.Clear();
  NeuralClear();
  Advance();
  PageReset();
  NavigationReset();
  ResultClear();
  TrackerReset();
  firstRankOnly = false;
}

void SentenceCompositionSession::RememberValid() {
  // A code without candidates leaves the earlier echo in place. If "ab" had candidates and "abx"
  // has none, typing another unit still keeps the list of "ab".
  if (!Current() || display.Empty())
    return;
  echo = display;
  // Only a highlight the user chose on the first page is carried over; otherwise the echo starts
  // at its first candidate.
  echoHighlightValid = highlightChosen && page == 0;
  echoHighlight = echoHighlightValid ? highlight : 0;
}

// Requires an applied result that came back empty, not merely one still awaited, and a typed code
// that properly extends the echo's: with echo code "ab", "abx" echoes while "ab" itself does not.
bool SentenceCompositionSession::Echoing() const {
  return appliedGeneration == generation && context.raw == display.code && display.Empty() &&
         !echo.Empty() && context.raw.size() > echo.code.size() &&
         context.raw.starts_with(echo.code);
}

// The plain way of typing, without length limit or commit. RememberValid has to run before the
// unit is added, because Current() compares the code with the displayed one.
void SentenceCompositionSession::Append(char16_t unit) {
  RememberValid();
  Guard();
  PageReset();
  highlight = 0;
  context.raw.push_back(unit);
  Advance();
  highlightMoved = false;
  highlightChosen = false;
  emptyCodeTracker.Reset();
}

// Whether the code holds a backquote whose rest may still grow into a code.
bool SentenceCompositionSession::HasOpenBackquote(
    const SentenceProperPrefixTest& properPrefix) const {
  // Each backquote is tried with everything after it: "ab`cd`e" tests "`cd`e" and then "`e".
  // Without a test function no backquote counts as open.
  for (std::size_t at = context.raw.find(kBackquote); at != std::u16string::npos;
       at = context.raw.find(kBackquote, at + 1)) {
    if (properPrefix && properPrefix(std::u16string_view(context.raw).substr(at)))
      return true;
  }
  return false;
}

// Whether typing on from a highlighted sentence takes that sentence for the code so far.
bool SentenceCompositionSession::ContinuesHighlight(char16_t unit) const {
  // The range takes in the backquote and the letters a to z, which directly follow it. The first
  // candidate is excluded, and the sentence must read past the locked code, or accepting it would
  // lock nothing new.
  return highlightMoved && unit >= u'`' && unit <= u'z' && highlight != 0 && Current() &&
         highlight < display.List().size() && display.List()[highlight].boundary &&
         display.List()[highlight].boundary->codeEnd > context.lockedLength;
}

SentenceCommitContext SentenceCompositionSession::AppendCommitContext(bool allowed) const {
  SentenceCommitContext commit;
  commit.allowed = allowed;
  commit.navigated = highlightMoved || pageMoved;
  commit.enabled = true;
  commit.allowTruncated = false;
  commit.raw = context.raw;
  commit.committedText = context.committedText;
  commit.lockedLength = context.lockedLength;
  commit.commitLength = context.commitLength;
  // Fixed, whatever minimum tail AppendWithAutoCommit was given; that one goes to the tracker as a
  // separate argument.
  commit.minimumTail = 3;
  return commit;
}

// Commits the proposed beginning of the grown code; the candidates that still read it stay.
std::u16string SentenceCompositionSession::CommitProposal(const SentenceCommitProposal& proposal,
                                                          SentenceCompositionContext next,
                                                          SentenceEmptyCodeTracker pending) {
  SentenceCandidateList kept;
  for (const auto& c : display.List()) {
    if (c.text.starts_with(proposal.text))
      kept.push_back(c);
  }
  // Runs while the context and the list are still those of the code before the new unit. The
  // prefix is then applied to `next`, which already holds that unit, so the keystroke is not lost
  // when `next` becomes the context.
  LockCommitted(proposal);
  std::u16string committed = next.ApplyPrefix(proposal);
  context = std::move(next);
  emptyCodeTracker = std::move(pending);
  display.Replace(std::move(kept));
  PageReset();
  highlight = 0;
  Advance();
  highlightMoved = false;
  highlightChosen = false;
  firstRankOnly = true;
  commitTracker.Reset();
  NeuralClear();
  return committed;
}

// One of three things happens to the unit: it continues from a highlighted sentence, it completes
// a proposal that commits the beginning of the code, or it is simply added and TryAutoCommit
// decides. No value means nothing was committed, which includes a unit dropped at the length
// limit.
std::optional<std::u16string> SentenceCompositionSession::AppendWithAutoCommit(
    char16_t unit, bool autoCommit, std::uint64_t minimumTail, const SentenceCommitHook& commitHook,
    const SentenceProperPrefixTest& properPrefix, const SentenceCodeTest& isCode) {
  if (context.Unlocked().size() >= kSentenceUnlockedCodeLimit)
    return std::nullopt;
  RememberValid();
  Guard();
  // The copy is taken before the backquote is added and after RememberValid, so
  // PrepareBarePinyinGuide can return to exactly this state, echo list included.
  if (unit == kBackquote)
    beforeBackquote = std::make_shared<SentenceCompositionSession>(*this);
  // Looks at the code without the new unit. An open backquote only withholds permission for the
  // proposal; the unit is still added.
  const bool openBackquote = HasOpenBackquote(properPrefix);
  if (ContinuesHighlight(unit))
    return AcceptHighlighted(unit, autoCommit);

  // The new code and tracker are built as copies and installed only afterwards, so an exception
  // from one of the callbacks leaves the typed code as it was.
  SentenceCompositionContext next = context;
  next.raw.push_back(unit);
  SentenceEmptyCodeTracker pending = emptyCodeTracker;
  const auto proposal =
      pending.Append(result, evidence, AppendCommitContext(autoCommit && !openBackquote), next.raw,
                     minimumTail, commitHook, properPrefix, isCode);
  if (proposal)
    return CommitProposal(*proposal, std::move(next), std::move(pending));

  context = std::move(next);
  emptyCodeTracker = std::move(pending);
  // The page and highlight are reset only after TryAutoCommit, so that it still sees whether the
  // user had navigated.
  Advance();
  auto committed = TryAutoCommit(autoCommit, minimumTail);
  PageReset();
  highlight = 0;
  highlightMoved = false;
  highlightChosen = false;
  return committed;
}

// The user moved to a sentence and typed on: that sentence is taken for the code so far.
std::optional<std::u16string> SentenceCompositionSession::AcceptHighlighted(char16_t unit,
                                                                            bool autoCommit) {
  // Copied, because the list it comes from is replaced further down.
  const SentenceBeamState accepted = display.List()[highlight];
  const std::uint64_t codeEnd = accepted.boundary->codeEnd;
  // Learning needs the code, list and highlight of the moment of choice, so it is captured before
  // any of them changes.
  learning.Capture(context.raw, LearningCandidates(display.List()), highlight,
                   std::max(context.lockedLength, ActiveLockedCodeLength()), isSupplementPhrase,
                   false);
  // The prefix holds only the code the sentence reads: code "abcd" with a sentence ending at 2
  // locks "ab". It is built before the new unit is added, so that unit stays outside it.
  auto prefix = std::make_shared<const SentenceLockedPrefix>(SentenceLockedPrefix{
      context.raw.substr(0, std::min<std::uint64_t>(context.raw.size(), codeEnd)),
      accepted.text.String(), accepted.boundary});
  std::optional<std::u16string> committed;
  // Without automatic commit the sentence is only locked and nothing is returned; the text stays
  // in the composition.
  if (autoCommit) {
    committed = context.ApplyPrefix(SentenceCommitProposal{accepted.text.String(), codeEnd, 1.0});
    learning.Release(accepted.text, codeEnd, *committed);
  }
  lockedPrefixes.push_back(std::move(prefix));
  PageReset();
  highlight = 0;
  context.raw.push_back(unit);
  Advance();
  // The accepted sentence alone remains in the list, while the old result and evidence go, since
  // they also describe the readings that were passed over.
  display.Replace(SentenceCandidateList{accepted});
  result = SentenceLatticeResult{};
  evidence = SentenceEarlyEvidence{};
  NavigationReset();
  firstRankOnly = false;
  TrackerReset();
  return committed;
}

// Gives the code length of the highlighted sentence's last word. With code "abcde" and word ends 2
// and 5 it is 3, or 1 if 4 units are locked. It falls back to 1 when the list is outdated or the
// sentence does not end with the code.
std::uint64_t SentenceCompositionSession::LastCharacterCodeLength() const {
  if (!Current() || highlight >= display.List().size())
    return 1;
  const SentenceBoundary* last = display.List()[highlight].boundary.get();
  if (!last || last->codeEnd != context.raw.size())
    return 1;
  std::uint64_t start = last->previous ? last->previous->codeEnd : 0;
  start = std::max(start, context.lockedLength);
  return context.raw.size() > start ? context.raw.size() - start : 1;
}

void SentenceCompositionSession::Backspace(bool wholeSegment) {
  RememberValid();
  // Measured before anything is deleted, because it depends on the list still matching the code.
  const std::uint64_t n = wholeSegment ? LastCharacterCodeLength() : 1;
  Guard();
  // With 6 units typed, 4 locked and 3 to delete, the first pass leaves 5 and the second clears
  // the composition. When all the code is locked nothing is deleted.
  for (std::uint64_t i = 0; i < n && context.raw.size() != context.lockedLength; ++i) {
    if (context.raw.size() - context.lockedLength > 1) {
      context.raw.pop_back();
    } else {
      // The committed prefix cannot be deleted: the last unlocked unit ends the composition.
      context.Clear();
    }
  }
  learning.Edited(context.raw.size());
  // Drops uncommitted prefixes that no longer leave any code behind them. With prefixes of 2 and 4
  // units, none committed, and the code cut from 5 to 4, the longer goes and the shorter becomes
  // active. Those within the committed length stay.
  while (!lockedPrefixes.empty() && lockedPrefixes.back()->code.size() > context.lockedLength &&
         lockedPrefixes.back()->code.size() >= context.raw.size()) {
    lockedPrefixes.pop_back();
  }
  Advance();
  PageReset();
  NavigationReset();
  TrackerReset();
  // The echo is shown only for codes that extend its own, so it goes once deletion cuts into that
  // code.
  if (!context.raw.starts_with(echo.code))
    DropEcho();
  if (context.raw.empty()) {
    display.Clear();
    evidence = SentenceEarlyEvidence{};
    highlight = 0;
    firstRankOnly = false;
    NeuralClear();
  }
}

// Editing keys act at once, whether or not the list is up to date. Tab, Space, Up and Down depend
// on the candidates: if those do not answer the present code, the second flag is set and no choice
// is made.
SentenceControlResult SentenceCompositionSession::ControlKey(int key, bool shift, int pageSize,
                                                             bool enterClear, bool tabClear) {
  SentenceControlResult handled{true, false, std::nullopt};
  switch (key) {
    case kVirtualKeyBackspace:
      Backspace(false);
      return handled;
    case kVirtualKeyEscape:
      Cancel();
      return handled;
    case kVirtualKeyReturn:
      if (enterClear) {
        Cancel();
      } else {
        handled.commit = FinishLiteral();
      }
      return handled;
    case kVirtualKeyTab:
    case kVirtualKeySpace:
    case kVirtualKeyUp:
    case kVirtualKeyDown:
      break;
    default:
      return {};
  }
  emptyCodeTracker.Reset();
  if (!Current())
    return {true, true, std::nullopt};
  const bool emptyList = VisibleList().empty();
  if (key == kVirtualKeySpace) {
    // Space on an empty list is still reported as handled, but commits nothing.
    if (!emptyList)
      handled.commit = FinishSelected(u"");
    return handled;
  }
  if (key == kVirtualKeyTab && emptyList) {
    if (tabClear)
      Cancel();
    return handled;
  }
  MoveHighlight(key, shift, pageSize);
  return handled;
}

void SentenceCompositionSession::RecordFirstChoice() {
  // A first choice recorded before the code changed belongs to another list: it ends at another
  // code length, and comparing with it would learn nothing.
  if (learning.firstChoice && firstChoiceGeneration != generation)
    learning.firstChoice.reset();
  // Only the first move within a generation records the leading candidate; later moves keep it, so
  // the final choice is compared with what was offered first. An empty policy records nothing.
  if (!display.Empty() && !learning.firstChoice && !learning.policy.empty()) {
    learning.firstChoice = LearningCandidate(display.List().front());
    firstChoiceGeneration = generation;
  }
}

void SentenceCompositionSession::MoveHighlight(int key, bool shift, int pageSize) {
  RecordFirstChoice();
  // Set even if there is nothing to move to, which is enough to stop neural re-ranking.
  highlightMoved = true;
  commitTracker.Reset();
  const std::uint64_t size = PageSizeOf(pageSize);
  const std::uint64_t first = page * size;
  const std::uint64_t total = VisibleList().size();
  if (total <= first)
    return;
  const std::uint64_t n = std::min(total - first, size);
  const bool backward = key == kVirtualKeyUp || (key == kVirtualKeyTab && shift);
  // Wraps within the page. With 12 candidates and pages of 5, page 1 covers 5 to 9: forward from 9
  // gives 5 + (5 % 5) = 5, backward from 5 gives 5 + (4 % 5) = 9. Adding n before subtracting 1
  // keeps the unsigned value from going below zero.
  highlight =
      backward ? first + ((highlight - first + n - 1) % n) : first + ((highlight - first + 1) % n);
  highlightChosen = true;
  if (Echoing()) {
    echoHighlight = highlight;
    echoHighlightValid = true;
  }
}

bool SentenceCompositionSession::MovePage(bool backward, int pageSize) {
  const std::uint64_t total = VisibleList().size();
  if (!Current() || total == 0)
    return false;
  const std::uint64_t size = PageSizeOf(pageSize);
  // The last page is (total - 1) / size: 12 candidates in pages of 5 end at page 2, and 10 end at
  // page 1. At either end the page stays put, yet the call still returns true and counts as
  // navigation.
  const std::uint64_t target =
      backward ? (page == 0 ? 0 : page - 1) : std::min(page + 1, (total - 1) / size);
  pageMoved = true;
  TrackerReset();
  if (target != page) {
    page = target;
    highlight = target * size;
    // Paging puts the highlight on the first candidate of the new page without counting it as
    // chosen, so typing on does not accept that sentence through ContinuesHighlight.
    highlightMoved = false;
    highlightChosen = false;
  }
  return true;
}

// The index counts from the start of the whole visible list, not from the current page; one past
// the end changes nothing.
bool SentenceCompositionSession::Select(std::uint64_t index) {
  if (index >= VisibleList().size())
    return false;
  if (Current())
    RecordFirstChoice();
  highlight = index;
  highlightMoved = true;
  highlightChosen = true;
  TrackerReset();
  if (Echoing()) {
    echoHighlight = index;
    echoHighlightValid = true;
  }
  return true;
}

void SentenceCompositionSession::Cancel() {
  FullClear(true);
}

void SentenceCompositionSession::ReplaceRaw(std::u16string_view code, std::uint64_t epoch) {
  Guard();
  std::u16string copy(code);  // the view may point into our own raw code
  Cancel();
  // The whole code starts out unlocked, with no committed text. Cancel has already advanced the
  // generation, so the new code has no applied result yet.
  context = SentenceCompositionContext{std::move(copy), {}, 0, 0};
  rawEpoch = epoch;
}

void SentenceCompositionSession::PrepareBarePinyinGuide() {
  Guard();
  // Only an unlocked trailing backquote is taken back; the emptiness test also ensures that there
  // is a last unit to read.
  if (context.Unlocked().empty() || context.raw.back() != kBackquote)
    return;
  // Held here so that the copy outlives its assignment to this session.
  const std::shared_ptr<SentenceCompositionSession> before = beforeBackquote;
  // The copy is used only if the session differs from it by exactly that one backquote. A commit
  // in between changes the unlocked length and a replaced code changes the epoch; in those cases
  // one unit is deleted instead.
  if (before && before->rawEpoch == rawEpoch && context.raw == before->context.raw + kBackquote &&
      context.Unlocked().size() == before->context.Unlocked().size() + 1) {
    const bool wasCurrent = before->Current();
    // Saved because the assignment below brings back the copy's older generation. Counting on from
    // the present value keeps results requested in the meantime from matching the restored
    // session.
    const std::uint64_t g = generation;
    *this = *before;
    generation = g + 1;
    // Marks the restored list as answering the restored code under its new generation, so it can
    // be used without another decode.
    if (wasCurrent)
      appliedGeneration = g + 1;
  } else {
    Backspace(false);
  }
  // Also drops the older copy that the assignment may have brought back with the restored session.
  beforeBackquote.reset();
}

}  // namespace tolvane::core
