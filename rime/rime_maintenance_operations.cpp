/*
 * Runs the Rime data tools off the main thread and brings their results back to it. Backups,
 * restores and the dictionary import go through RunInWindow, which opens a window with
 * MaintainRime, runs the tool, ends the window and posts the completion. The import of a source
 * folder opens no window and relies on the shared importingSources flag instead. Folders and the
 * API table are read before the work is queued and captured by value, so the worker does not query
 * the bridge for them.
 */
#include "rime/rime_maintenance_operations.h"

#include "platform/dispatch.h"
#include "rime/bridge_state.h"
#include "rime/rime_bridge.h"
#include "rime/rime_dictionary_targets.h"
#include "rime/rime_schema_catalog.h"

namespace tolvane::rime {
namespace {

// Opens a file-maintenance window around `tool`, whose result goes to `done` on the main queue.
template <typename Result, typename Done, typename Tool>
bool RunInWindow(const char* notReady, std::string* error, Done done, Tool tool) {
  // `notReady` covers only this refusal; when MaintainRime itself refuses, the message comes from
  // there.
  if (!TLRimeReady()) {
    if (error)
      *error = notReady;
    return false;
  }
  // The work is stored in a std::function, so everything captured here must be copyable; a
  // move-only tool or completion would not compile.
  return MaintainRime(false, error, false, "", [done = std::move(done), tool = std::move(tool)] {
    platform::Error failure;
    std::optional<Result> result = tool(&failure);
    // Ends the window whether or not the tool gave a result; without this call it would stay open.
    // A tool's failure travels only in `failure`, so it does not mark the engine as failed.
    TLFinishRimeMaintenance(true, "");
    platform::AsyncMain([done, result, failure] {
      if (done)
        done(result, failure);
    });
  });
}

}  // namespace

bool TLBackupRimeUserDictionaries(const std::filesystem::path& destination, RimeFolderDone done,
                                  std::string* error, bool snapshot) {
  RimeApi* api = TLRimeApi();
  return RunInWindow<std::filesystem::path>(
      "请先等待 Rime 就绪，再导出用户词典。", error, std::move(done),
      [api, destination, snapshot](platform::Error* failure) {
        return TLExportRimeUserDictionaries(api, destination, failure, snapshot);
      });
}

bool TLImportRimeUserDictionary(const std::string& name, const std::string& data,
                                RimeImportDone done, std::string* error) {
  const char* refusal = "请等待 Rime 就绪并填写有效的目标词典标识。";
  // Checked before the window is opened, so a bad name does not cause any session to be released.
  // The same message serves for this case and for an engine that is not ready.
  if (!TLValidRimeUserDictionaryName(name)) {
    if (error)
      *error = refusal;
    return false;
  }
  RimeApi* api = TLRimeApi();
  auto user = TLRimeUserDirectory().value_or(std::filesystem::path());
  return RunInWindow<MergedImport>(
      refusal, error, std::move(done), [api, user, name, data](platform::Error* failure) {
        return TLMergeRimeUserDictionary(api, user, name, data, failure);
      });
}

bool TLRestoreRimeSnapshot(const std::string& data, RimeSnapshotDone done, std::string* error) {
  RimeApi* api = TLRimeApi();
  auto user = TLRimeUserDirectory().value_or(std::filesystem::path());
  return RunInWindow<PreparedSnapshot>("请等待 Rime 就绪再恢复快照。", error, std::move(done),
                                       [api, user, data](platform::Error* failure) {
                                         return TLRestoreRimeUserSnapshot(api, user, data, failure);
                                       });
}

bool TLBackupRimeSources(const std::filesystem::path& destination, RimeFolderDone done,
                         std::string* error) {
  auto shared = TLRimeSharedDirectory().value_or(std::filesystem::path());
  auto user = TLRimeUserDirectory().value_or(std::filesystem::path());
  return RunInWindow<std::filesystem::path>(
      "请先等待 Rime 就绪，再备份源方案与配置。", error, std::move(done),
      [shared, user, destination](platform::Error* failure) {
        return TLExportRimeSources(shared, user, destination, failure);
      });
}

bool TLRestoreRimeSourceBackup(std::shared_ptr<TLPreparedRimeSources> prepared,
                               const std::filesystem::path& backupDestination, RimeRestoreDone done,
                               std::string* error) {
  auto shared = TLRimeSharedDirectory().value_or(std::filesystem::path());
  auto user = TLRimeUserDirectory().value_or(std::filesystem::path());
  // RunInWindow sees this wrapper as its completion, so the catalog is refreshed even when the
  // caller passed no `done`, and also after a failed restore, which may have changed files. If the
  // window is refused, the wrapper does not run.
  RimeRestoreDone refreshed = [done = std::move(done)](const auto& result, const auto& failure) {
    TLRefreshRimeSourceCatalog();
    if (done)
      done(result, failure);
  };
  return RunInWindow<RestoredRimeSources>(
      "请先等待 Rime 就绪，再恢复源配置。", error, std::move(refreshed),
      [prepared = std::move(prepared), shared, user, backupDestination](platform::Error* failure) {
        // Tested inside the window, so a null `prepared` still answers true to the caller, and the
        // error arrives through `done`.
        if (!prepared) {
          *failure = {"TolvaneRimeRestore", 1, "没有已准备的源配置。"};
          return std::optional<RestoredRimeSources>();
        }
        return TLRestoreRimeSources(*prepared, shared, user, backupDestination, failure);
      });
}

bool TLImportRimeSourceDirectory(const std::filesystem::path& folder, RimeImportSourcesDone done,
                                 std::string* error) {
  platform::AssertMainThread("Rime import must start on the main thread");
  BridgeState& bridge = Bridge();
  RimeApi* api = bridge.rimeApi.load();
  if (bridge.importingSources || !TLRimeReady() || !api) {
    if (error)
      *error = "请等待 Rime 就绪或当前导入完成。";
    return false;
  }
  // Set before the work is queued and cleared on the main queue afterwards, so a second call in
  // between is refused.
  bridge.importingSources = true;
  ++bridge.generation;
  PostStateChanged();
  auto user = bridge.userDirectory.value_or(std::filesystem::path());
  auto shared = bridge.sharedDirectory.value_or(std::filesystem::path());
  platform::AsyncGlobal(platform::QueueClass::kUtility, [=, done = std::move(done)] {
    platform::Error failure;
    // Gives the installer the identity of a schema file as ReadSchemaSource finds it, or nothing
    // when the file cannot be read as a schema.
    RimeSchemaReader reader =
        [api](const std::filesystem::path& file) -> std::optional<std::string> {
      auto source = ReadSchemaSource(file, api);
      if (!source)
        return std::nullopt;
      return source->identity;
    };
    auto installed = TLInstallRimeSourcePackage(folder, user, shared, reader, &failure);
    platform::AsyncMain([done, installed, failure] {
      // Cleared before the state change is posted and before `done` runs, so the completion may
      // start another import at once.
      Bridge().importingSources = false;
      TLRefreshRimeSourceCatalog();
      PostStateChanged();
      if (done)
        done(installed.value_or(std::vector<std::string>{}), failure);
    });
  });
  // Means only that the import was queued; its outcome is known when `done` runs.
  return true;
}

bool TLRimeImportingSources() {
  return Bridge().importingSources;
}

}  // namespace tolvane::rime
