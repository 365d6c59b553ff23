// The published catalog, on-demand preparation, the background refresh and the source watch.

#include <algorithm>

#include "catalog/profile/rime_schema_names.h"
#include "platform/dispatch.h"
#include "rime/bridge_state.h"
#include "rime/rime_schema_catalog.h"
#include "rime/rime_text.h"

namespace tolvane::rime {
namespace fs = std::filesystem;
namespace {

// weakly_canonical also accepts a path whose last parts do not exist yet; if resolving fails, the
// path stays as configured.
fs::path ResolvedUserFolder() {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(*Bridge().userDirectory, error);
  return error ? *Bridge().userDirectory : resolved;
}

// The nearest existing folder at or above the user folder's parent, links resolved.
fs::path WatchedPath() {
  // Starting at the parent lets the watch see the user folder itself being created or replaced.
  // The climb ends at the root, which has no relative path.
  fs::path path = ResolvedUserFolder().parent_path();
  std::error_code error;
  while (path.has_relative_path() && !fs::is_directory(path, error))
    path = path.parent_path();
  return path;
}

bool Inside(const fs::path& path, const fs::path& folder) {
  // Compares whole components, so /a/rime2 is not inside /a/rime. A folder counts as inside
  // itself.
  auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

bool Relevant(const fs::path& changed, const fs::path& user) {
  // A change at the user folder or above it may mean that the whole folder appeared or went. Below
  // it the name must end in .schema.yaml, so a changed word list starts no scan.
  if (changed == user || Inside(user, changed))
    return true;
  return Inside(changed, user) && EndsWith(changed.filename().string(), ".schema.yaml");
}

void SourcesChanged(const std::vector<fs::path>& paths) {
  BridgeState& bridge = Bridge();
  if (!bridge.userDirectory)
    return;
  fs::path user = ResolvedUserFolder();
  bool relevant = std::any_of(paths.begin(), paths.end(),
                              [&](const fs::path& path) { return Relevant(path, user); });
  if (!relevant || bridge.refreshQueued)
    return;
  // Further reports before the posted task runs are dropped, since its refresh covers them too.
  // The task clears the flag first, so a later change can queue another.
  bridge.refreshQueued = true;
  platform::AsyncMain([] {
    Bridge().refreshQueued = false;
    TLRefreshRimeSourceCatalog();
  });
}

}  // namespace

std::vector<std::string> TLRimeSchemaNames() {
  platform::AssertMainThread("Rime catalog is main-thread only");
  return Bridge().catalog.schemaList;
}

std::string TLRimeSchemaDisplayName(const std::string& name) {
  platform::AssertMainThread("Rime titles are main-thread only");
  const auto& titles = Bridge().catalog.schemaTitles;
  auto found = titles.find(name);
  return found != titles.end() ? found->second : name;
}

bool TLRimeSchemaAvailable(const std::string& name) {
  // The catalog must list the schema as deployed; for TLRimeSchemaCanPrepare a known source is
  // enough.
  return catalog::TLRimeSchemaIdentifier(name) && TLRimeReady() &&
         Bridge().catalog.deployedSchemas.contains(name);
}

bool TLRimeSchemaCanPrepare(const std::string& name) {
  const BridgeState& bridge = Bridge();
  return !name.empty() && TLRimeReady() && !bridge.importingSources &&
         bridge.catalog.sourcePaths.contains(name);
}

bool TLPrepareRimeSchema(const std::string& name, RimePreparationDone done, std::string* error) {
  platform::AssertMainThread("Rime preparation must start on the main thread");
  std::string refusal = "方案源尚未发现或 Rime 未就绪，请先重新部署以刷新列表。";
  if (TLRimeSchemaCanPrepare(name) && MaintainRime(false, &refusal, false, name, nullptr)) {
    // Stored only once MaintainRime has accepted the work; after a refusal `done` is dropped and
    // `error` carries the text.
    Bridge().pendingPreparation = std::move(done);
    return true;
  }
  if (error)
    *error = refusal;
  return false;
}

void TLRefreshRimeSourceCatalog() {
  platform::AssertMainThread("Rime source refresh must start on the main thread");
  BridgeState& bridge = Bridge();
  RimeApi* api = bridge.rimeApi.load();
  if (!TLRimeReady() || !api || !bridge.userDirectory || bridge.importingSources)
    return;
  TLObserveRimeSourceDirectory();
  // One scan runs at a time. However many requests arrive during it, they leave a single mark and
  // lead to one more scan.
  if (bridge.refreshRunning) {
    bridge.refreshPending = true;
    return;
  }
  bridge.refreshRunning = true;
  bridge.refreshPending = false;
  // The worker gets copies because these bridge fields belong to the main thread. If the
  // generation differs when the scan ends, its result is discarded.
  std::uint64_t generation = bridge.generation;
  fs::path user = *bridge.userDirectory;
  fs::path shared = bridge.sharedDirectory.value_or(fs::path());
  platform::AsyncGlobal(platform::QueueClass::kUtility, [=] {
    auto catalog = std::make_shared<RimeSourceCatalog>();
    bool scanned = CollectSourceCatalog(user, shared, api, *catalog);
    platform::AsyncMain([=] {
      BridgeState& state = Bridge();
      state.refreshRunning = false;
      // A failed scan keeps the old catalog, and a catalog equal to the current one posts no state
      // change.
      if (scanned && state.generation == generation && TLRimeReady() &&
          !(*catalog == state.catalog)) {
        state.catalog = std::move(*catalog);
        PostStateChanged();
      }
      // refreshRunning is already false here; otherwise the call below would just set the mark
      // again.
      if (state.refreshPending) {
        state.refreshPending = false;
        TLRefreshRimeSourceCatalog();
      }
    });
  });
}

void TLObserveRimeSourceDirectory() {
  platform::AssertMainThread("Rime source watch belongs to the main thread");
  BridgeState& bridge = Bridge();
  if (!bridge.userDirectory)
    return;
  fs::path path = WatchedPath();
  if (bridge.watch && bridge.watchedPath == path)
    return;
  bridge.watch.reset();
  bridge.watchedPath = path;
  try {
    bridge.watch = std::make_unique<platform::FolderWatch>(path, &SourcesChanged);
  } catch (const std::exception&) {
    // Without a watch the next refresh comes through here and tries again.
    bridge.watch.reset();
    bridge.watchedPath.clear();
  }
}

}  // namespace tolvane::rime
