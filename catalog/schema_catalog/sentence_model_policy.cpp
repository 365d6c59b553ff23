// The sentence model in use and the re-ranker policy of the catalog.
#include "catalog/schema_catalog/sentence_model_policy.h"

#include <chrono>
#include <system_error>

#include "catalog/schema_catalog/option_values.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/schema_catalog/schema_rediscovery.h"
#include "catalog/schema_catalog/schema_reloads.h"
#include "sentence_host/neural/neural_configuration.h"

namespace tolvane::catalog {
namespace {

using namespace std::chrono_literals;

constexpr auto kModelChangeRetry = 250ms;
constexpr char kRerankerModelName[] = "sentence-qwen-q8.gguf";
constexpr char kUnsupportedFormat[] = "此版本的栖桐不支持已安装的整句模型格式。";

// With the error code overload a missing or unreachable path yields false instead of throwing.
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

SentenceModelPolicy::SentenceModelPolicy(TolvaneSchemaCatalog& catalog, const CatalogShared& shared,
                                         LoadedSchemas& loaded, SchemaReloads& reloads,
                                         const SchemaRediscovery& library,
                                         std::filesystem::path model)
    : catalog_(catalog),
      shared_(shared),
      loaded_(loaded),
      reloads_(reloads),
      library_(library),
      model_(std::move(model)) {}

// Passes no reason along with the disabled state; refreshNeuralPolicy later decides whether the
// re-ranker may be loaded.
void SentenceModelPolicy::createReranker() {
  sentence_host::TLConfigureNeural(model_.parent_path() / kRerankerModelName, false, std::nullopt);
}

// Depends on model_, so it must run again whenever that changes. Every early return leaves the
// issue empty: without a receipt, or with one for another folder, the model counts as usable.
void SentenceModelPolicy::readModelFormat() {
  modelIssue_.reset();
  const ModelServices& services = shared_.services.model;
  if (!services.installReceipt) {
    return;
  }
  const std::optional<platform::PropertyDictionary> receipt = services.installReceipt("sentence");
  if (!receipt) {
    return;
  }
  // Only the receipt's own model can have its format; the bundle's copy always fits.
  const auto root = receipt->find("root");
  // The root is two levels above the model file: for /m/sentence/data/a.bin it must read
  // /m/sentence. The comparison is of plain text, so the same folder spelled differently does not
  // match.
  const std::string* rootText = root == receipt->end() ? nullptr : root->second.Get<std::string>();
  if (!rootText || *rootText != model_.parent_path().parent_path().string()) {
    return;
  }
  // A receipt without the key passes, as do 1 and 1.0; 2 or the text "1" sets the issue.
  if (const auto format = receipt->find("model_format");
      format != receipt->end() && !IsFormatOne(format->second)) {
    modelIssue_ = kUnsupportedFormat;
  }
}

bool SentenceModelPolicy::sentenceModelAvailable() const {
  return !modelIssue_ && IsRegularFile(model_);
}

void SentenceModelPolicy::installedModelChanged() {
  if (!catalog_.canPublishInputOptions()) {
    // A burst of notices while the user types ends in one run once input is idle.
    std::weak_ptr<bool> alive = shared_.alive;
    modelChangeRetry_ = platform::Timer::OneShot(kModelChangeRetry, [alive, this] {
      if (alive.lock()) {
        installedModelChanged();
      }
    });
    return;
  }
  // A notice that arrives when input is idle may find a retry still pending, which would run the
  // whole change a second time.
  modelChangeRetry_.Cancel();
  modelChangeRun();
}

// The order matters: the format is read for the new model_, the reloads capture that path, and the
// re-ranker policy is judged last from both.
void SentenceModelPolicy::modelChangeRun() {
  sentence_host::TLInvalidateNeuralModel();
  if (shared_.services.model.activeModel) {
    model_ = shared_.services.model.activeModel();
  }
  readModelFormat();
  // A copy, so the loop stays valid should a call inside it change the list.
  const std::vector<std::string> snapshot = library_.nativeNames();
  for (const std::string& name : snapshot) {
    if (!catalog_.isSentence(name)) {
      continue;
    }
    // Makes loads still running with the old model stale. Such a load returns without clearing its
    // preparing mark, which is why stopPreparing follows.
    loaded_.newEpoch(name);
    loaded_.forgetPreparation(name);
    reloads_.clearPreparationError(name);
    reloads_.stopPreparing(name);
    loaded_.raiseGeneration(name);
    if (shared_.prepareModels && sentenceModelAvailable()) {
      reloads_.reloadUserSchema(name);
    }
  }
  refreshNeuralPolicy();
  shared_.post(kSettingsChangedNotification);
}

// No value means the re-ranker may be resident. The first obstacle wins: with both sentenceNeural
// and sentenceAutomatic off, only the text for the first is given.
std::optional<std::string> SentenceModelPolicy::neuralResidencyReason() const {
  if (modelIssue_) {
    return modelIssue_;
  }
  const InputOptions& options = catalog_.inputOptions();
  if (!OptionTruth(options, "sentenceNeural", true)) {
    return "已关闭";
  }
  if (!OptionTruth(options, "sentenceAutomatic", true)) {
    return "自动整句已关闭，使用普通码表输入";
  }
  if (!catalog_.isSentence(catalog_.selectedName())) {
    return "当前方案不使用，切换原生整句后加载";
  }
  // Both files are needed, the model itself and the re-ranker beside it; either one missing keeps
  // the re-ranker out.
  if (!IsRegularFile(model_) || !IsRegularFile(model_.parent_path() / kRerankerModelName)) {
    return "整句模型不完整，未加载 Q8";
  }
  return std::nullopt;
}

// Does nothing outside service mode. The answer depends on the options, the selected schema and
// the files on disk, so it has to be asked again after any of them changes.
void SentenceModelPolicy::refreshNeuralPolicy() {
  if (!shared_.prepareModels) {
    return;
  }
  const std::optional<std::string> reason = neuralResidencyReason();
  sentence_host::TLConfigureNeural(model_.parent_path() / kRerankerModelName, !reason, reason);
}

}  // namespace tolvane::catalog
