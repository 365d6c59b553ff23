// Schema queries, readiness and status texts of the catalog.
#include "catalog/schema_catalog/schema_queries.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

#include "catalog/library/native_schema_library.h"
#include "catalog/profile/rime_schema_names.h"
#include "catalog/schema_catalog/option_values.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/schema_catalog/schema_rediscovery.h"
#include "catalog/schema_catalog/schema_reloads.h"
#include "catalog/schema_catalog/sentence_model_policy.h"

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

// valid() has to come first, since waiting on a future without a shared state is undefined. The
// zero wait only asks for the state and does not block.
bool FutureReady(const SentenceFuture& future) {
  return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The names of the library's visible entries that hold a regular file `file`, in listing order.
std::vector<std::string> LibraryEntriesWith(const fs::path& library, const char* file) {
  std::vector<std::string> found;
  std::error_code error;
  // With the error_code form, a library folder that does not exist yields an empty list.
  fs::directory_iterator it(library, error);
  // The increment overwrites whatever the file test left in error, so an entry without the wanted
  // file does not end the walk.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(".") && fs::is_regular_file(it->path() / file, error)) {
      found.push_back(name);
    }
  }
  return found;
}

}  // namespace

SchemaQueries::SchemaQueries(const TolvaneSchemaCatalog& catalog, const CatalogShared& shared,
                             LoadedSchemas& loaded, const SchemaRediscovery& library,
                             const SchemaReloads& reloads, const SentenceModelPolicy& model)
    : catalog_(catalog),
      shared_(shared),
      loaded_(loaded),
      library_(library),
      reloads_(reloads),
      model_(model) {}

std::vector<std::string> SchemaQueries::names() const {
  std::vector<std::string> list = TLBuiltinNativeSchemas();
  for (const std::string& name : library_.nativeNames()) {
    AppendOnce(list, name);
  }
  std::vector<std::string> rime;
  if (shared_.services.rime.schemaNames) {
    rime = shared_.services.rime.schemaNames();
  }
  // Keeps one Rime entry in the list even when the service is absent or reports no schemas.
  if (rime.empty()) {
    rime.push_back(kRimePlaceholderName);
  }
  for (const std::string& name : rime) {
    AppendOnce(list, name);
  }
  // A selected schema whose folder has gone stays in the list this way, while isReady() still
  // answers false for it because the library does not list it.
  for (const std::string& name : {catalog_.selectedName(), catalog_.previousSchemeName()}) {
    if (TLValidNativeSchemaName(name)) {
      AppendOnce(list, name);
    }
  }
  return list;
}

bool SchemaQueries::isRime(std::string_view name) const {
  return TLRimeSchemaIdentifier(name).has_value();
}

// The kind follows from the name alone: given a valid native name, "五笔86整句" is a sentence schema
// and "桐码单字" is not.
bool SchemaQueries::isSentence(std::string_view name) const {
  return TLValidNativeSchemaName(name) && name.find("整句") != std::string_view::npos;
}

// A sentence schema whose automatic sentences are switched off counts as an ordinary table, here
// and in the readiness and status queries.
bool SchemaQueries::usesSentenceEngine(std::string_view name) const {
  return isSentence(name) && OptionTruth(catalog_.inputOptions(), "sentenceAutomatic", true);
}

InputOptions SchemaQueries::sentenceSessionOptions(std::string_view name) const {
  InputOptions options = catalog_.inputOptions();
  if (isSentence(name)) {
    // The journal lies in the schema's own folder, so each sentence schema learns separately;
    // other kinds get the options without this path.
    options["learningJournalPath"] =
        (shared_.libraryFolder() / std::string(name) / kLearningJournalName).string();
  }
  return options;
}

// What counts as ready depends on the kind: the service's answer for Rime, a loaded table for
// ordinary schemas, and for the sentence engine an available model plus finished, non-null data.
bool SchemaQueries::isReady(std::string_view name) {
  if (name.empty() || !Contains(names(), name)) {
    return false;
  }
  if (isRime(name)) {
    return shared_.services.rime.available && shared_.services.rime.available(name);
  }
  if (!library_.lists(name)) {
    return false;
  }
  if (usesSentenceEngine(name)) {
    if (!model_.sentenceModelAvailable()) {
      return false;
    }
    const SentenceFuture future = loaded_.sentence(name, nullptr);
    if (!FutureReady(future)) {
      return false;
    }
    try {
      // get() cannot block here because the future is ready, but it rethrows a stored failure.
      // Outside service mode that is the broken promise, so the schema is not ready.
      return future.get() != nullptr;
    } catch (...) {
      return false;
    }
  }
  return loaded_.hasLexicon(name);
}

// The first matching state wins. A running preparation is reported before a stored error, so a
// retry hides the message of the attempt before it.
std::string SchemaQueries::preparationStatus(std::string_view name) {
  if (name.empty() || !Contains(names(), name)) {
    return "未知方案";
  }
  if (isRime(name)) {
    return rimeStatus(name);
  }
  if (!library_.lists(name)) {
    return "方案源目录已移除或没有可用码表，请恢复后刷新原生方案列表。";
  }
  if (reloads_.isPreparing(name)) {
    return "正在后台重新准备；原会话保留";
  }
  if (const std::string* error = reloads_.preparationError(name)) {
    return *error;
  }
  const std::string ready =
      isSentence(name) && !usesSentenceEngine(name) ? "普通码表已就绪（自动整句关闭）" : kReadyText;
  if (!usesSentenceEngine(name)) {
    return loaded_.hasLexicon(name) ? ready : "码表尚未就绪，可重新准备";
  }
  return sentenceStatus(name, ready);
}

std::string SchemaQueries::rimeStatus(std::string_view name) const {
  const auto& rime = shared_.services.rime;
  const bool ready = rime.ready && rime.ready();
  // The service's own text is used while the engine is not ready or once it offers the schema.
  // Only a ready engine that lacks the schema leads to the two texts below, which tell one that
  // can still be prepared from one that is gone.
  if (!ready || (rime.available && rime.available(name))) {
    return rime.status ? rime.status() : "Rime 尚未启动";
  }
  if (rime.canPrepare && rime.canPrepare(name)) {
    return "方案源已发现，从输入菜单选择后首次准备";
  }
  return "方案未部署或已移除，请检查 Rime 数据目录后重新部署";
}

// Names the earliest missing step: first the model, then a preparation entry, then its completion,
// then its result.
std::string SchemaQueries::sentenceStatus(std::string_view name, const std::string& ready) {
  if (!model_.sentenceModelAvailable()) {
    return model_.modelIssue() ? *model_.modelIssue()
                               : "整句模型未就绪：" + model_.model().string();
  }
  const SentenceFuture future = loaded_.sentence(name, nullptr);
  if (!future.valid()) {
    return "整句尚未准备，可重新准备";
  }
  if (!FutureReady(future)) {
    return "正在准备整句解码器";
  }
  try {
    // A finished preparation may still hold a null pointer, which gets a text of its own; an
    // exception is reported with its message.
    return future.get() ? ready : "整句准备未返回结果，可重新准备";
  } catch (const std::exception& failure) {
    return std::string("整句准备失败：") + failure.what();
  } catch (...) {
    return "整句准备失败，可重新准备";
  }
}

std::optional<fs::path> SchemaQueries::tableDirectory(std::string_view name,
                                                      bool userAdjustments) const {
  if (name.empty() || !Contains(names(), name) || isRime(name)) {
    return std::nullopt;
  }
  // The adjustments folder is formed from the name without a look at the disk, so the returned
  // path need not exist yet.
  if (userAdjustments) {
    return shared_.libraryFolder() / std::string(name);
  }
  return TLNativeSchemaDirectory(shared_.tables, shared_.preferences, name);
}

// The two fixed names are listed in any case, and folders that still hold a learning journal are
// added even if their schema is no longer listed.
std::vector<std::string> SchemaQueries::learningSchemaNames() const {
  std::vector<std::string> list = {"桐整句", "五笔86整句"};
  for (const std::string& name : names()) {
    if (isSentence(name)) {
      AppendOnce(list, name);
    }
  }
  for (const std::string& name :
       LibraryEntriesWith(shared_.libraryFolder(), kLearningJournalName)) {
    if (isSentence(name)) {
      AppendOnce(list, name);
    }
  }
  // Sorts by the bytes of the UTF-8 text, which puts "五笔86整句" before "桐整句".
  std::sort(list.begin(), list.end());
  return list;
}

// Keeps the order of names() and then appends folders that hold an adjustment file, so words saved
// for a schema that has left the list can still be reached.
std::vector<std::string> SchemaQueries::userWordSchemaNames() const {
  std::vector<std::string> list;
  for (const std::string& name : names()) {
    if (TLValidNativeSchemaName(name)) {
      list.push_back(name);
    }
  }
  for (const std::string& name : LibraryEntriesWith(shared_.libraryFolder(), kAdjustmentFileName)) {
    if (TLValidNativeSchemaName(name)) {
      AppendOnce(list, name);
    }
  }
  return list;
}

}  // namespace tolvane::catalog
