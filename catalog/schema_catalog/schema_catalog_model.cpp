// The sentence model in use and the re-ranker policy of the catalog.
#include <chrono>
#include <system_error>

#include "catalog/schema_catalog/option_values.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "sentence_host/neural/neural_configuration.h"

namespace tolvane::catalog {
namespace {

using namespace std::chrono_literals;

// How long installedModelChanged() waits before it looks again whether input is idle.
constexpr auto kModelChangeRetry = 250ms;
constexpr char kRerankerModelName[] = "sentence-qwen-q8.gguf";
constexpr char kUnsupportedFormat[] = "此版本的栖桐不支持已安装的整句模型格式。";

// The error_code overload turns a failed lookup, such as a missing folder, into false instead of
// an exception.
bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The number 1, stored as an integer or a real; a 1 stored as text is another format.
bool IsFormatOne(const platform::PropertyValue& format) {
  const auto* integer = format.Get<std::int64_t>();
  const auto* real = format.Get<double>();
  return (integer && *integer == 1) || (real && *real == 1);
}

}  // namespace

// Records an issue only on positive evidence: a receipt for this very model that states a format
// other than 1. A missing service, receipt, root or model_format entry leaves the model accepted.
void TolvaneSchemaCatalog::readModelFormat() {
  // Cleared before the early returns, so that an issue found for an earlier model does not stay
  // attached to the present one.
  modelIssue_.reset();
  if (!services_.model.installReceipt) {
    return;
  }
  const std::optional<platform::PropertyDictionary> receipt =
      services_.model.installReceipt("sentence");
  if (!receipt) {
    return;
  }
  // Only the receipt's own model can have its format; the bundle's copy always fits.
  const auto root = receipt->find("root");
  const std::string* rootText = root == receipt->end() ? nullptr : root->second.Get<std::string>();
  // The receipt's root is compared as text with the folder two levels above the file: for model_
  // at /m/a/b.gguf it must read /m.
  if (!rootText || *rootText != model_.parent_path().parent_path().string()) {
    return;
  }
  if (const auto format = receipt->find("model_format");
      format != receipt->end() && !IsFormatOne(format->second)) {
    modelIssue_ = kUnsupportedFormat;
  }
}

bool TolvaneSchemaCatalog::sentenceModelAvailable() const {
  return !modelIssue_ && IsRegularFile(model_);
}

void TolvaneSchemaCatalog::installedModelChanged() {
  if (!canPublishInputOptions()) {
    // A burst of notices while the user types ends in one run once input is idle.
    std::weak_ptr<bool> alive = alive_;
    // The timer may fire after the catalog is gone, so alive is checked before any member is
    // touched.
    modelChangeRetry_ = platform::Timer::OneShot(kModelChangeRetry, [alive, this] {
      if (alive.lock()) {
        installedModelChanged();
      }
    });
    return;
  }
  modelChangeRetry_.Cancel();
  modelChangeRun();
}

// The order matters: the old model is invalidated, then model_ and its format are read anew,
// because sentenceModelAvailable() in the loop must judge the new file.
void TolvaneSchemaCatalog::modelChangeRun() {
  sentence_host::TLInvalidateNeuralModel();
  if (services_.model.activeModel) {
    model_ = services_.model.activeModel();
  }
  readModelFormat();
  const std::vector<std::string> snapshot = nativeNames_;
  for (const std::string& name : snapshot) {
    if (!isSentence(name)) {
      continue;
    }
    // Raising the epoch, say from 0 to 1, makes a start-up load still under way count as outdated
    // when it arrives.
    lexiconEpochs_[name] = epoch(name) + 1;
    forgetSentencePreparation(name);
    preparationErrors_.erase(name);
    preparingSchemas_.erase(name);
    lexiconGenerations_[name] = lexiconGeneration(name) + 1;
    // Without a usable model the sentence schemas stay without a preparation; nothing is queued
    // that could not finish.
    if (prepareModels_ && sentenceModelAvailable()) {
      reloadUserSchema(name);
    }
  }
  refreshNeuralPolicy();
  post(kSettingsChangedNotification);
}

// Gives the text for the first condition that fails, or nullopt if the re-ranker may be loaded. A
// format issue therefore hides a switched-off option, and that hides an unsuitable schema.
std::optional<std::string> TolvaneSchemaCatalog::neuralResidencyReason() const {
  if (modelIssue_) {
    return modelIssue_;
  }
  if (!OptionTruth(inputOptions_, "sentenceNeural", true)) {
    return "已关闭";
  }
  if (!OptionTruth(inputOptions_, "sentenceAutomatic", true)) {
    return "自动整句已关闭，使用普通码表输入";
  }
  if (!isSentence(selectedName_)) {
    return "当前方案不使用，切换原生整句后加载";
  }
  if (!IsRegularFile(model_) || !IsRegularFile(model_.parent_path() / kRerankerModelName)) {
    return "整句模型不完整，未加载 Q8";
  }
  return std::nullopt;
}

void TolvaneSchemaCatalog::refreshNeuralPolicy() {
  if (!prepareModels_) {
    return;
  }
  const std::optional<std::string> reason = neuralResidencyReason();
  // The flag and the reason come from one value, so a reason is passed exactly when loading is
  // refused.
  sentence_host::TLConfigureNeural(model_.parent_path() / kRerankerModelName, !reason, reason);
}

}  // namespace tolvane::catalog
