/*
 * Carries out parsed management requests and reports success as a bool. TLPerformDesktopRequest
 * separates schema actions, which need a listed native schema, from the rest, which go to
 * TLPerformDesktopAction; both routes reach folders through TLOpenDesktopFolder. Windows and the
 * optional file manager override come from one shared DesktopServices value, so it has to be
 * installed before requests arrive. A table export outlives its request: the `exporting` flag
 * stays set from the dialog until cancellation or the end of the write.
 */
#include "frontend/urls/management_urls.h"

#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <system_error>

#include "catalog/data_directory/data_directory_preparation.h"
#include "catalog/library/native_schema_library.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "frontend/urls/desktop_alert.h"
#include "frontend/urls/file_dialogs.h"
#include "frontend/urls/manual_window.h"
#include "platform/bundle.h"
#include "platform/default_applications.h"
#include "skins/library/skin_library.h"
#include "user_words/table_export.h"

namespace tolvane::frontend {
namespace fs = std::filesystem;
namespace {

DesktopServices& services() {
  static DesktopServices installed;
  return installed;
}

// Set while a URL export's save dialog or write is under way; a second one is refused.
bool exporting = false;

// Rime schemas and names the catalog does not list are refused, and so is any name while no
// catalog exists.
bool listedNativeSchema(const std::string& name) {
  const auto& catalog = catalog::TLCatalog;
  if (!catalog || catalog->isRime(name))
    return false;
  for (const std::string& listed : catalog->names())
    if (listed == name)
      return true;
  return false;
}

bool openInFileManager(const fs::path& folder) {
  if (services().openFolder)
    return services().openFolder(folder);
  return platform::OpenFolder(folder);
}

// The data root: the parent of the catalog's native schema library, else of the skin folder.
fs::path baseFolder() {
  if (catalog::TLCatalog)
    return catalog::TLCatalog->nativeSchemaLibrary().parent_path();
  return skin::TLUserSkinDirectory().parent_path();
}

bool openNativeFolder(const std::optional<std::string>& schema) {
  const auto& catalog = catalog::TLCatalog;
  // The name is validated before it becomes part of a path, and only the currently selected
  // schema's folder may be opened: a request for a listed but unselected one fails.
  if (!schema || !catalog || !catalog::TLValidNativeSchemaName(*schema) ||
      catalog->selectedName() != *schema || !listedNativeSchema(*schema))
    return false;
  const fs::path folder = catalog->nativeSchemaLibrary() / *schema;
  std::error_code error;
  return fs::is_directory(folder, error) && openInFileManager(folder);
}

// Clears the flag first on both outcomes, so another export can start even after a failure.
void finishExport(const std::optional<platform::Error>& failure, const fs::path& target) {
  exporting = false;
  if (failure)
    TLShowDesktopAlert("码表导出失败", failure->message);
  else
    TLRevealFile(target);
}

bool exportNativeTable(const std::string& name) {
  const auto& catalog = catalog::TLCatalog;
  if (exporting || !catalog)
    return false;
  const std::shared_ptr<const core::SchemaLexicon> schema = catalog->schema(name);
  if (!schema)
    return false;
  // Set before the dialog opens because TLChooseSaveFile returns at once; a second request
  // meanwhile gets false.
  exporting = true;
  TLChooseSaveFile(
      name + "-完整码表.txt",
      "导出“" + name +
          "”完整原生码表，包含已应用的用户调整和候选顺序；不包含模型、拆分注释或整句学习记录。",
      [name, schema](std::optional<fs::path> target) {
        // The catalog is looked up again, since it may have changed or gone while the dialog was
        // open. The captured `schema`, by contrast, is the one found when the request came.
        const auto& current = catalog::TLCatalog;
        if (!target || !current) {
          exporting = false;
          return;
        }
        // An aliasing shared_ptr: it points at the lexicon member but shares ownership of the
        // whole schema, which thus lives as long as the export holds the lexicon.
        std::shared_ptr<const core::CompactLexicon> lexicon(schema, &schema->lexicon);
        user_words::ExportTable(name, std::move(lexicon), current->isRime(name), *target,
                                baseFolder(), current->bundledTablesDirectory(),
                                [file = *target](const std::optional<platform::Error>& failure) {
                                  finishExport(failure, file);
                                });
      });
  // True means the dialog was started, not that a file was written.
  return true;
}

bool performSchemaRequest(const DesktopRequest& request) {
  if (!request.schema || !listedNativeSchema(*request.schema))
    return false;
  const std::string& name = *request.schema;
  if (request.action == "add-word") {
    if (!services().showAddWordForSchema)
      return false;
    services().showAddWordForSchema(name);
    return true;
  }
  if (request.action == "export-table")
    return exportNativeTable(name);
  return TLOpenDesktopFolder("native-folder", name, nullptr);
}

}  // namespace

void TLSetDesktopServices(DesktopServices installed) {
  services() = std::move(installed);
}

bool TLPerformDesktopRequest(const DesktopRequest& request) {
  if (TLIsSchemaAction(request.action))
    return performSchemaRequest(request);
  return TLPerformDesktopAction(request.action);
}

bool TLPerformDesktopAction(std::string_view action) {
  if (TLIsGlobalFolderAction(action))
    return TLOpenDesktopFolder(action, std::nullopt, nullptr);
  const auto call = [](const std::function<void()>& service) {
    if (!service)
      return false;
    service();
    return true;
  };
  if (action == "settings")
    return call(services().showSettings);
  if (action == "support")
    return call(services().showSkinResources);
  if (action == "manual") {
    TLShowManual();
    return true;
  }
  return false;
}

bool TLOpenDesktopFolder(std::string_view action, const std::optional<std::string>& schema,
                         platform::Error* error) {
  if (action == "native-folder")
    return openNativeFolder(schema);
  const std::optional<std::string> relative = TLDesktopFolderPath(action);
  if (!relative)
    return false;
  const fs::path base = baseFolder();
  if (base.empty())
    return false;
  // Joining an empty path would add a trailing separator, "/data" becoming "/data/", so the root
  // is used as it is.
  const fs::path folder = relative->empty() ? base : base / *relative;
  std::error_code failure;
  fs::create_directories(folder, failure);
  if (failure)
    return platform::Fail(error, "POSIX", failure.message(), failure.value());
  // The skin folder exists by now, so missing skins are put back before it is shown.
  if (action == "skin-folder" &&
      !catalog::TLRestoreMissingSkins(platform::BundleResourcesPath(), base, error))
    return false;
  return openInFileManager(folder);
}

void TLRevealFile(const fs::path& file) {
  openInFileManager(file.parent_path());
}

bool TLShowFolder(const fs::path& folder) {
  return openInFileManager(folder);
}

bool TLDesktopExportRunning() {
  return exporting;
}

void TLShowDesktopFolder(std::string_view action) {
  platform::Error error;
  // A refused action or a file manager failure leaves `error` empty, which selects the general
  // text.
  if (!TLOpenDesktopFolder(action, std::nullopt, &error))
    TLShowDesktopAlert("无法打开目录",
                       error.message.empty() ? "文件管理器未能打开该目录。" : error.message);
}

void TLDesktopURLHandler::openURLs(const std::vector<std::string>& urls) const {
  std::vector<DesktopRequest> passed;
  for (const std::string& url : urls) {
    std::optional<DesktopRequest> request = TLDesktopRequestForURL(url);
    if (!request || std::find(passed.begin(), passed.end(), *request) != passed.end())
      continue;
    passed.push_back(*request);
    if (handler_)
      handler_(*request);
  }
}

}  // namespace tolvane::frontend
