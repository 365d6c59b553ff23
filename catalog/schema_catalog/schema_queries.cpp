// Schema queries, readiness and status texts of the catalog.
#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

#include "catalog/library/native_schema_library.h"
#include "catalog/profile/rime_schema_names.h"
#include "catalog/schema_catalog/option_values.h"
#include "catalog/schema_catalog/schema_catalog.h"

namespace tolvane::catalog {

namespace fs = std::filesystem;

namespace {

constexpr char kReadyText[] = "已就绪";

bool Contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

void AppendOnce(std::vector<std::string>& list, std::string_view name) {
  if (!Contains(list, name)) {
    list.emplace_back(name);
  }
}

bool FutureReady(const SentenceFuture& future) {
  return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The names of the library's visible entries that hold a regular file `file`, in listing order.
std::vector<std::string> LibraryEntriesWith(const fs::path& library, const char* file) {
  std::vector<std::string> found;
  std::error_code error;
  fs::directory_iterator it(library, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(".") && fs::is_regular_file(it->path() / file, error)) {
      found.push_back(name);
    }
  }
  return found;
}

}  // namespace

std::vector<std::string> TolvaneSchemaCatalog::names() const {
  std::vector<std::string> list = TLBuiltinNativeSchemas();
  for (const std::string& name : nativeNames_) {
    AppendOnce(list, name);
  }
  std::vector<std::string> rime;
  if (services_.rime.schemaNames) {
    rime = services_.rime.schemaNames();
  }
  if (rime.empty()) {
    rime.push_back(kRimePlaceholderName);
  }
  for (const std::string& name : rime) {
    AppendOnce(list, name);
  }
  for (const std::string& name : {selectedName_, previousSchemeName_.value_or("")}) {
    if (TLValidNativeSchemaName(name)) {
      AppendOnce(list, name);
    }
  }
  return list;
}

bool TolvaneSchemaCatalog::isRime(std::string_view name) const {
  return TLRimeSchemaIdentifier(name).has_value();
}

bool TolvaneSchemaCatalog::isSentence(std::string_view name) const {
  return TLValidNativeSchemaName(name) && name.find("整句") != std::string_view::npos;
}

bool TolvaneSchemaCatalog::usesSentenceEngine(std::string_view name) const {
  return isSentence(name) && OptionTruth(inputOptions_, "sentenceAutomatic", true);
}

std::shared_ptr<const core::SchemaLexicon> TolvaneSchemaCatalog::schema(
    std::string_view name) const {
  const auto it = schemas_.find(std::string(name));
  return it == schemas_.end() ? nullptr : it->second;
}

SentenceFuture TolvaneSchemaCatalog::sentence(std::string_view name) {
  return sentence(name, nullptr);
}

SentenceFuture TolvaneSchemaCatalog::sentence(
    std::string_view name, std::shared_ptr<sentence_host::SentenceIndexCache>* indexes) {
  if (indexes) {
    indexes->reset();
  }
  const auto it = futures_.find(std::string(name));
  if (it == futures_.end()) {
    return {};
  }
  std::shared_ptr<sentence_host::SentenceIndexCache> cache = it->second.indexes.lock();
  if (!cache) {
    cache = NewSentenceIndexes();
    it->second.indexes = cache;
  }
  recentSentenceIndexes_ = cache;
  if (indexes) {
    *indexes = cache;
  }
  return it->second.future;
}

std::uint64_t TolvaneSchemaCatalog::lexiconGeneration(std::string_view name) const {
  const auto it = lexiconGenerations_.find(std::string(name));
  return it == lexiconGenerations_.end() ? 0 : it->second;
}

std::uint64_t TolvaneSchemaCatalog::epoch(std::string_view name) const {
  const auto it = lexiconEpochs_.find(std::string(name));
  return it == lexiconEpochs_.end() ? 0 : it->second;
}

InputOptions TolvaneSchemaCatalog::sentenceSessionOptions(std::string_view name) const {
  InputOptions options = inputOptions_;
  if (isSentence(name)) {
    options["learningJournalPath"] =
        (libraryFolder() / std::string(name) / kLearningJournalName).string();
  }
  return options;
}

bool TolvaneSchemaCatalog::isReady(std::string_view name) {
  if (name.empty() || !Contains(names(), name)) {
    return false;
  }
  if (isRime(name)) {
    return services_.rime.available && services_.rime.available(name);
  }
  if (!Contains(nativeNames_, name)) {
    return false;
  }
  if (usesSentenceEngine(name)) {
    if (!sentenceModelAvailable()) {
      return false;
    }
    const SentenceFuture future = sentence(name);
    if (!FutureReady(future)) {
      return false;
    }
    try {
      return future.get() != nullptr;
    } catch (...) {
      return false;
    }
  }
  return schemas_.contains(std::string(name));
}

bool TolvaneSchemaCatalog::isPreparing(std::string_view name) const {
  return preparingSchemas_.contains(std::string(name));
}

std::string TolvaneSchemaCatalog::preparationStatus(std::string_view name) {
  if (name.empty() || !Contains(names(), name)) {
    return "未知方案";
  }
  if (isRime(name)) {
    const auto& rime = services_.rime;
    const bool ready = rime.ready && rime.ready();
    if (!ready || (rime.available && rime.available(name))) {
      return rime.status ? rime.status() : "Rime 尚未启动";
    }
    if (rime.canPrepare && rime.canPrepare(name)) {
      return "方案源已发现，从输入菜单选择后首次准备";
    }
    return "方案未部署或已移除，请检查 Rime 数据目录后重新部署";
  }
  if (!Contains(nativeNames_, name)) {
    return "方案源目录已移除或没有可用码表，请恢复后刷新原生方案列表。";
  }
  if (isPreparing(name)) {
    return "正在后台重新准备；原会话保留";
  }
  if (const auto it = preparationErrors_.find(std::string(name)); it != preparationErrors_.end()) {
    return it->second;
  }
  const std::string ready =
      isSentence(name) && !usesSentenceEngine(name) ? "普通码表已就绪（自动整句关闭）" : kReadyText;
  if (!usesSentenceEngine(name)) {
    return schemas_.contains(std::string(name)) ? ready : "码表尚未就绪，可重新准备";
  }
  if (!sentenceModelAvailable()) {
    return modelIssue_ ? *modelIssue_ : "整句模型未就绪：" + model_.string();
  }
  const SentenceFuture future = sentence(name);
  if (!future.valid()) {
    return "整句尚未准备，可重新准备";
  }
  if (!FutureReady(future)) {
    return "正在准备整句解码器";
  }
  try {
    return future.get() ? ready : "整句准备未返回结果，可重新准备";
  } catch (const std::exception& failure) {
    return std::string("整句准备失败：") + failure.what();
  } catch (...) {
    return "整句准备失败，可重新准备";
  }
}

std::filesystem::path TolvaneSchemaCatalog::libraryFolder() const {
  return TLNativeSchemaLibrary(preferences_);
}

std::filesystem::path TolvaneSchemaCatalog::nativeSchemaLibrary() const {
  return libraryFolder();
}

std::optional<fs::path> TolvaneSchemaCatalog::tableDirectory(std::string_view name,
                                                             bool userAdjustments) const {
  if (name.empty() || !Contains(names(), name) || isRime(name)) {
    return std::nullopt;
  }
  if (userAdjustments) {
    return libraryFolder() / std::string(name);
  }
  return TLNativeSchemaDirectory(tables_, preferences_, name);
}

std::vector<std::string> TolvaneSchemaCatalog::learningSchemaNames() const {
  std::vector<std::string> list = {"桐整句", "五笔86整句"};
  for (const std::string& name : names()) {
    if (isSentence(name)) {
      AppendOnce(list, name);
    }
  }
  for (const std::string& name : LibraryEntriesWith(libraryFolder(), kLearningJournalName)) {
    if (isSentence(name)) {
      AppendOnce(list, name);
    }
  }
  std::sort(list.begin(), list.end());
  return list;
}

std::vector<std::string> TolvaneSchemaCatalog::userWordSchemaNames() const {
  std::vector<std::string> list;
  for (const std::string& name : names()) {
    if (TLValidNativeSchemaName(name)) {
      list.push_back(name);
    }
  }
  for (const std::string& name : LibraryEntriesWith(libraryFolder(), kAdjustmentFileName)) {
    if (TLValidNativeSchemaName(name)) {
      AppendOnce(list, name);
    }
  }
  return list;
}

}  // namespace tolvane::catalog
