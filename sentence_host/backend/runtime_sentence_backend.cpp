// Construction, key dispatch and the engine state of the runtime sentence back end.

#include "sentence_host/backend/runtime_sentence_backend.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/table/lexicon/character_set.h"
#include "core/table/output/chinese_punctuation.h"
#include "core/table/output/output_state.h"
#include "core/table/output/pass_through_text.h"
#include "core/table/output/upper_case_composition.h"
#include "sentence_host/backend/sentence_short_symbols.h"
#include "sentence_host/freed_memory.h"

namespace tolvane::sentence_host {
namespace {

constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kReturn = 13;
constexpr int kSpace = 32;
constexpr int kSemicolon = 186;
constexpr int kSlash = 191;
constexpr int kBackquote = 192;
constexpr int kBracket = 219;
constexpr int kQuote = 222;

core::UpperCaseServices SentenceUpperCaseServices() {
  return core::MakeUpperCaseServices([](std::u16string_view) {
    // Sentence mode runs no reminder timer.
    throw std::logic_error("Unexpected timer in sentence punctuation");
  });
}

}  // namespace

RuntimeSentenceBackend::State::State(std::shared_ptr<const PreparedLexicon> data,
                                     const core::RuntimeSentenceInputSettings& inputSettings,
                                     const NeuralScorerFunction& scorer,
                                     const core::RuntimeSentenceSettings& settings)
    : lexicon(std::move(data)) {
  if (!lexicon || !lexicon->schema)
    throw std::invalid_argument("Sentence schema is required");
  decoder = std::make_unique<core::RuntimeSentenceDecoder>(
      *lexicon->schema, lexicon->modelPath, settings, lexicon->pinyin.get(), lexicon);
  input = std::make_unique<core::RuntimeSentenceInput>(*decoder, inputSettings, scorer);
  input->neuralSession.reset();
  input->neuralShadow = true;
  input->decodeOnWorker = true;
}

RuntimeSentenceBackend::State::~State() {
  input.reset();
  decoder.reset();
  lexicon.reset();
}

RuntimeSentenceBackend::RuntimeSentenceBackend(
    std::shared_ptr<const PreparedLexicon> prepared,
    core::RuntimeSentenceInputSettings inputSettings, std::map<int, std::vector<int>> selectionKeys,
    std::shared_ptr<core::SentenceLearningWorker> learningWorker, std::u16string learningProfile,
    NeuralScorerFunction scorer, NeuralPolicy policy,
    std::optional<core::RuntimeSentenceSettings> decoderSettings, core::OrdinarySettings ordinary,
    core::OutputContext outputContext, std::vector<std::u16string> compatibleProfiles,
    std::shared_ptr<SentenceIndexCache> indexes)
    : ordinary_(std::move(ordinary)),
      outputContext_(std::move(outputContext)),
      outer_(SentenceUpperCaseServices()),
      selectionKeys_(core::SelectionBindings(selectionKeys.begin(), selectionKeys.end())),
      inputSettings_(std::move(inputSettings)),
      prepared_(std::move(prepared)),
      indexes_(std::move(indexes)),
      scorer_(std::move(scorer)),
      learningWorker_(std::move(learningWorker)),
      learningProfile_(std::move(learningProfile)),
      compatibleProfiles_(std::move(compatibleProfiles)),
      policy_(std::move(policy)) {
  if (!prepared_)
    throw std::invalid_argument("Sentence schema is required");
  // The table session here has no mixed decoder bound: its codes are typed as plain codes.
  ordinary_.mixedInput = false;
  if (decoderSettings)
    decoderSettings_ = std::move(*decoderSettings);
  else
    decoderSettings_ = prepared_->settings;
  decoderSettings_.lattice.singleCodeSpace = inputSettings_.oneCodeSpace;
  auto lexicon = indexes_ ? indexes_->Get(prepared_, decoderSettings_, false) : prepared_;
  state_ = std::make_unique<State>(std::move(lexicon), inputSettings_, scorer_, decoderSettings_);
  PolicyCheck();
  state_->input->ConfigureLearning(learningWorker_, learningProfile_, compatibleProfiles_);
}

RuntimeSentenceBackend::~RuntimeSentenceBackend() = default;

bool RuntimeSentenceBackend::Composing() const {
  return !outer_.Composition().Raw().empty();
}

std::u16string RuntimeSentenceBackend::Raw() const {
  if (Composing())
    return outer_.Composition().Raw();
  return state_->input->ExportLiteralRaw();
}

void RuntimeSentenceBackend::PolicyCheck() {
  if (!policy_.generation)
    return;
  const auto [generation, ready] = policy_.generation();
  if (policyApplied_ && generation == appliedGeneration_)
    return;
  policyApplied_ = true;
  appliedGeneration_ = generation;
  auto& input = *state_->input;
  input.neuralEnabled = ready;
  input.CancelNeural();
  input.commitStopGeneration = 0;
  input.ScheduleNeural();
}

std::function<bool()> RuntimeSentenceBackend::StillCurrent() const {
  if (!policy_.generation)
    return {};
  return [generation = policy_.generation, applied = appliedGeneration_] {
    const auto [now, ready] = generation();
    return ready && now == applied;
  };
}

void RuntimeSentenceBackend::SetRefreshNotification(std::function<void()> notification) {
  refreshNotification_ = notification;
  state_->input->SetCompletionNotification(notification);
  if (notification && policy_.subscribe) {
    subscription_ = policy_.subscribe(std::move(notification));
  } else {
    subscription_.reset();
  }
}

void RuntimeSentenceBackend::SetCommitCancellation(std::function<bool()> cancelled) {
  commitCancellation_ = std::move(cancelled);
}

bool RuntimeSentenceBackend::IsCommitKey(const SentenceKey& key) const {
  if (key.punctuation)
    return !Composing() && state_->input->CommitKey(key.virtualKey, key.shift);
  return key.literal || key.virtualKey == kReturn || key.virtualKey == kSpace ||
         key.selection >= 0 || !key.text.empty();
}

void RuntimeSentenceBackend::Observe(const SentenceKey& key, std::u16string_view text,
                                     bool handled) {
  core::InputKeyEvent event;
  event.virtualKey = key.virtualKey;
  event.shift = key.shift;
  core::PostProcessResult result;
  result.handled = handled;
  result.commit = std::u16string(text);
  outer_.ProcessExternalResult(event, key.virtualKey, std::move(result), outputContext_);
}

std::u16string RuntimeSentenceBackend::FinishLiteral() {
  if (!Composing())
    return state_->input->FinishLiteral();
  std::u16string raw = outer_.Composition().Raw();
  outer_.Composition().Clear();
  return raw;
}

std::optional<std::u16string> RuntimeSentenceBackend::Punctuation(int key, bool shift) {
  auto& post = outer_.PostProcessor();
  if (key == kQuote)
    return post.history.EmitQuote(shift);
  if (shift) {
    if (auto symbol = core::ResolveShiftChineseSymbol(key, ordinary_.englishPunctuation)) {
      return symbol;
    }
  }
  return core::ResolveChineseSymbol(key, ordinary_.englishPunctuation, ordinary_.slashIsDunhao,
                                    post.state);
}

bool RuntimeSentenceBackend::ShortSymbolStart(const SentenceKey& key) const {
  if (!key.punctuation || key.shift)
    return false;
  const auto& metadata = state_->lexicon->schema->metadata;
  return (key.virtualKey == kSemicolon && metadata.semicolonSymbol) ||
         (key.virtualKey == kSlash && metadata.slashSymbol) ||
         (key.virtualKey == kBracket && metadata.bracketSymbol);
}

bool RuntimeSentenceBackend::BackquoteLookup(const SentenceKey& key) const {
  const auto& pinyin = state_->lexicon->pinyin;
  return key.virtualKey == kBackquote && !key.shift && inputSettings_.backquotePinyin && pinyin &&
         pinyin->CodeCount() > 0;
}

SentenceUpdate RuntimeSentenceBackend::Apply(const SentenceKey& key) {
  const std::u16string raw = Raw();
  if (key.observeOnly) {
    Observe(key, u"", false);
    return {};
  }
  statusText_.clear();
  PolicyCheck();
  if (key.chinese >= 0)
    return ApplyChineseMode(key, raw);
  if (key.englishText) {
    if (!raw.empty())
      throw std::logic_error("English text cannot bypass owned composition");
    SentenceUpdate update;
    update.commitText = *key.englishText;
    Observe(key, *key.englishText, true);
    return update;
  }
  if (key.characterSet >= 0)
    return ApplyCharacterSet(key);
  if (key.literal || (raw.empty() && !key.characters.empty())) {
    SentenceUpdate update;
    update.commitText = key.literal ? FinishLiteral() : key.characters;
    Observe(key, *update.commitText, true);
    return update;
  }
  if (Composing() || (raw.empty() && ShortSymbolStart(key))) {
    const auto& lexicon = *state_->lexicon;
    return SentenceShortSymbols::Apply(key, outer_, *lexicon.schema, lexicon.pinyin.get(),
                                       ordinary_, selectionKeys_, inputSettings_.backquotePinyin,
                                       outputContext_);
  }
  if (raw.empty()) {
    if (auto update = ApplyWithoutComposition(key))
      return std::move(*update);
  }
  return ApplySentenceKey(key, raw);
}

SentenceUpdate RuntimeSentenceBackend::ApplyChineseMode(const SentenceKey& key,
                                                        std::u16string_view raw) {
  SentenceUpdate update;
  update.confirmedChinese = key.chinese;
  if (key.chinese == 0 && !raw.empty())
    update.commitText = FinishLiteral();
  // A mode switch ends what a key had started; the history of what was sent stays.
  outer_.PostProcessor().state.endsWithDigit = false;
  outer_.Composition().Ordinary().ResetPage();
  update.raw = Raw();
  update.refresh = !update.commitText;
  return update;
}

SentenceUpdate RuntimeSentenceBackend::ApplyCharacterSet(const SentenceKey& key) {
  RebuildState(key.characterSet == 1);
  SentenceUpdate update = Composing() ? ShortSnapshot() : Snapshot();
  update.refresh = true;
  return update;
}

std::optional<SentenceUpdate> RuntimeSentenceBackend::ApplyWithoutComposition(
    const SentenceKey& key) {
  SentenceUpdate update;
  if (key.punctuation && !BackquoteLookup(key)) {
    if (auto suffix = outer_.ResolveSentenceSuffix(key.virtualKey, key.shift, ordinary_)) {
      Observe(key, *suffix, true);
      update.commitText = std::move(suffix);
    }
    return update;
  }
  if (key.selection >= 0 || !key.text.empty())
    return std::nullopt;
  switch (key.virtualKey) {
    case kBackspace:
      update.deleteBefore = true;
      break;
    case kTab:
      update.commitText = u"\t";
      break;
    case kReturn:
      update.commitText = u"\n";
      break;
    case kSpace:
      update.commitText = u" ";
      break;
    default:
      if (core::IsPassThroughOutputDigit(key.virtualKey, key.shift, false, false, false)) {
        update.commitText = core::GuessPassThroughText(key.virtualKey, false, false);
      }
  }
  if (!update.commitText && !update.deleteBefore)
    return std::nullopt;
  Observe(key, update.commitText.value_or(u""), !update.deleteBefore);
  return update;
}

SentenceUpdate RuntimeSentenceBackend::ApplySentenceKey(const SentenceKey& key,
                                                        std::u16string_view raw) {
  auto& input = *state_->input;
  const bool hasText = !key.text.empty();
  if (!raw.empty() && key.selection < 0 &&
      (hasText || input.CommitKey(key.virtualKey, key.shift))) {
    if (!AwaitImplicitCommit(hasText || key.punctuation)) {
      SentenceUpdate refused = DisplaySnapshot(input.session);
      refused.failed = !CommitCancelled();
      return refused;
    }
  }
  std::optional<std::u16string> result;
  if (key.selection >= 0) {
    result = input.SelectCandidate(static_cast<std::uint64_t>(key.selection));
  } else if (!hasText) {
    result = input
                 .ProcessEditingKey(key.virtualKey, key.shift, selectionKeys_,
                                    [this](int k, bool s) { return Punctuation(k, s); })
                 .commit;
  } else if (raw.empty()) {
    result = key.text;
  } else {
    result = input.FinishWithPunctuation(key.text);
  }
  Observe(key, result.value_or(u""), true);
  SentenceUpdate update = Snapshot();
  if (!result)
    return update;
  update.commitText = result;
  if (learningWorker_) {
    auto events = input.session.learning.Take(*result);
    if (!events.empty()) {
      update.learningHandOff = [worker = learningWorker_, events = std::move(events)] {
        return worker->Confirm(events);
      };
    }
  }
  return update;
}

void RuntimeSentenceBackend::RebuildState(bool commonOnly) {
  const std::u16string saved(state_->input->session.context.Unlocked());
  auto lexicon = indexes_ ? indexes_->Get(prepared_, decoderSettings_, commonOnly) : prepared_;
  core::RuntimeSentenceSettings settings = decoderSettings_;
  settings.characterFilter =
      commonOnly ? core::CharacterSet::Bundled() : decoderSettings_.characterFilter;
  auto next = std::make_unique<State>(std::move(lexicon), inputSettings_, scorer_, settings);
  auto& input = *next->input;
  input.SetCompletionNotification(refreshNotification_);
  input.ConfigureLearning(learningWorker_, learningProfile_, compatibleProfiles_);
  ++restartCounter_;
  input.backspaceBudget.reset();
  input.session.ReplaceRaw(saved, restartCounter_);
  input.decodeError = nullptr;
  input.Schedule();
  std::swap(state_, next);
  next.reset();
  // The replaced state's decoder held its lattices; with the index build before it, far more
  // was freed than kept.
  TLReturnFreedMemory();
  policyApplied_ = false;
  PolicyCheck();
}

SentenceUpdate RuntimeSentenceBackend::ShortSnapshot() {
  const auto& lexicon = *state_->lexicon;
  return SentenceShortSymbols::Snapshot(outer_, *lexicon.schema, lexicon.pinyin.get(), ordinary_,
                                        outputContext_);
}

SentenceUpdate RuntimeSentenceBackend::Restore(std::u16string_view raw) {
  // A table key that failed left its session as it was: nothing to put back.
  if (Composing() && outer_.Composition().Raw() == raw)
    return ShortSnapshot();
  auto& input = *state_->input;
  outer_.Composition().Clear();
  input.neuralDeadline.reset();
  input.backspaceBudget.reset();
  input.session.Cancel();
  input.decodeWorker.Cancel();
  input.CancelNeural();
  input.decodeError = nullptr;
  const auto& metadata = state_->lexicon->schema->metadata;
  if (!raw.empty() &&
      ((raw[0] == u'/' && metadata.slashSymbol) || (raw[0] == u'[' && metadata.bracketSymbol) ||
       (raw[0] == u';' && metadata.semicolonSymbol))) {
    outer_.Composition().Ordinary().Import(raw);
    return ShortSnapshot();
  }
  std::u16string code(raw);
  if (inputSettings_.oneCodeSpace)
    std::replace(code.begin(), code.end(), u' ', u'_');
  input.session.ReplaceRaw(code, 0);
  input.Schedule();
  return Snapshot();
}

std::optional<SentenceUpdate> RuntimeSentenceBackend::PollRefresh() {
  if (Composing())
    return std::nullopt;
  PolicyCheck();
  auto& input = *state_->input;
  input.Pump();
  std::optional<SentenceUpdate> update;
  if (input.neuralSession) {
    update = DisplaySnapshot(*input.neuralSession);
  } else if (input.neuralError && input.neuralError != reportedNeuralError_) {
    reportedNeuralError_ = input.neuralError;
    update = DisplaySnapshot(input.session);
  }
  if (update)
    update->stillCurrent = StillCurrent();
  return update;
}

void RuntimeSentenceBackend::FinishRefresh(bool delivered) {
  auto& input = *state_->input;
  if (delivered && input.neuralSession)
    input.session = std::move(*input.neuralSession);
  input.neuralSession.reset();
}

}  // namespace tolvane::sentence_host
