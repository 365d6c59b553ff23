/*
 * Owns the shared bridge state and opens and closes maintenance windows around the engine. A
 * main-thread call sets engineState to 1 and queues a worker; the worker ends in
 * TLFinishRimeMaintenance, which gathers the new catalogue and hands it to PublishFinish on the
 * main queue. There engineState becomes 2 for ready or 3 for failed, while 0 means not started.
 * Sessions are held weakly: they are released before a window's work is queued and resumed only
 * after a success.
 */
#include "rime/rime_bridge.h"

#include <ctime>

#include "catalog/profile/rime_schema_names.h"
#include "catalog/settings/property_list_file.h"
#include "platform/bundle.h"
#include "platform/dispatch.h"
#include "platform/notification_center.h"
#include "platform/property_list.h"
#include "rime/bridge_state.h"
#include "rime/lifecycle/deploy_worker.h"

namespace tolvane::rime {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLifecycleThread = "Rime lifecycle must run on the main thread";

}  // namespace

// A date as the record and the diagnostic report show it ("2026-01-02 03:04:05 +0000").
std::string CurrentDateText() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  // The formatted text takes 25 characters and the terminating NUL, so it fits.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
  return text;
}

namespace {

// Copies the folders into the job so that the worker need not read them from the bridge. The user
// folder must be set: TLStartRime sets it just before, and MaintainRime refuses without it.
DeployJob MakeDeployJob(bool restart, const std::string& schemaName) {
  const BridgeState& bridge = Bridge();
  return DeployJob{bridge.sharedDirectory.value_or(fs::path()), *bridge.userDirectory,
                   TLRimeLogDirectory(), restart, schemaName};
}

// Returns false in every case so that a caller can refuse in one return statement; `error` may be
// null.
bool Refuse(std::string* error, const std::string& message) {
  if (error)
    *error = message;
  return false;
}

// Raw input, an open composition menu or a maintenance block in any one live session is enough to
// hold maintenance back.
bool AnySessionBusy() {
  for (const auto& session : LiveSessions()) {
    if (!session->raw().empty() || session->compositionMenuActive() ||
        session->maintenanceBlocked()) {
      return true;
    }
  }
  return false;
}

// Finish, second half: publish and report on the main queue.
void PublishFinish(bool success, const std::string& message, RimeSourceCatalog catalog,
                   std::vector<RimeDictionaryTarget> targets) {
  BridgeState& bridge = Bridge();
  // After a failure the previous catalogue and dictionary targets stay in use.
  if (success) {
    bridge.dictionaryTargets = std::move(targets);
    ++bridge.generation;
    bridge.catalog = std::move(catalog);
  }
  // Taken out of the bridge before it is called, so the callback can register a new preparation
  // without having it wiped. The explicit reset is there because a moved-from value need not be
  // empty.
  RimePreparationDone done = std::move(bridge.pendingPreparation);
  bridge.pendingPreparation = nullptr;
  bridge.failureText = message;
  RecordMaintenance(success ? std::string("引擎维护完成") : "引擎维护失败：" + bridge.failureText);
  bridge.syncing = false;
  bridge.restarting = false;
  // Stored before sessions resume, so TLRimeReady already answers true to them.
  bridge.engineState.store(success ? 2 : 3);
  if (success) {
    for (const auto& session : LiveSessions())
      session->resumeAfterMaintenance();
    TLObserveRimeSourceDirectory();
  }
  PostStateChanged();
  // Called last, when engineState has left 1, so the callback sees the final state and may open
  // another window.
  if (done)
    done(success, message);
}

// Lists the user dictionaries of deployed schemas. A schema without an identifier or one that does
// not open is skipped, and a null api gives an empty list.
std::vector<RimeDictionaryTarget> CollectTargets(RimeApi* api, const RimeSourceCatalog& catalog) {
  std::vector<RimeDictionaryTarget> all;
  if (!api)
    return all;
  for (const auto& name : catalog.schemaList) {
    if (!catalog.deployedSchemas.contains(name))
      continue;
    auto id = catalog::TLRimeSchemaIdentifier(name);
    RimeConfig config{};
    if (!id || !api->schema_open(id->c_str(), &config))
      continue;
    auto title = catalog.schemaTitles.find(name);
    for (auto target : TLRimeUserDictionaryTargetsForConfig(api, &config)) {
      target.schema = name;
      // The schema name stands in when the catalogue has no title for it.
      target.title = title != catalog.schemaTitles.end() ? title->second : name;
      all.push_back(std::move(target));
    }
    api->config_close(&config);
  }
  return all;
}

}  // namespace

BridgeState& Bridge() {
  static BridgeState state;
  return state;
}

std::vector<std::shared_ptr<RimeLiveSession>> LiveSessions() {
  std::vector<std::shared_ptr<RimeLiveSession>> alive;
  auto& sessions = Bridge().liveSessions;
  // Expired entries are pruned here, so no session has to unregister itself.
  std::erase_if(sessions, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : sessions) {
    // A session can still end after the pruning, hence the lock. The returned shared pointers keep
    // sessions alive while the caller loops over them.
    if (auto session = weak.lock())
      alive.push_back(std::move(session));
  }
  return alive;
}

void PostStateChanged() {
  platform::NotificationCenter::Default().Post(platform::Notification{kStateChanged});
}

void TLStartRime(const fs::path& sharedFolder, const fs::path& userFolder) {
  platform::AssertMainThread(kLifecycleThread);
  BridgeState& bridge = Bridge();
  int expected = 0;
  // Only the step from 0 to 1 succeeds, so a second start is ignored, and so is one after a
  // failure; that case is retried through MaintainRime.
  if (!bridge.engineState.compare_exchange_strong(expected, 1))
    return;
  RecordMaintenance("开始首次部署");
  bridge.sharedDirectory = sharedFolder;
  bridge.userDirectory = userFolder;
  bridge.liveSessions.clear();
  DeployJob job = MakeDeployJob(false, "");
  platform::AsyncGlobal(platform::QueueClass::kUtility, [job] { RunDeployWorker(job); });
}

void TLReadStandaloneRimeSources(const fs::path& sharedFolder, const fs::path& userFolder) {
  platform::AssertMainThread(kLifecycleThread);
  BridgeState& bridge = Bridge();
  bridge.sharedDirectory = sharedFolder;
  bridge.userDirectory = userFolder;
  RimeSourceCatalog catalog;
  // Reads the sources without starting the engine: engineState is not touched, and an unsuccessful
  // read leaves the old catalogue in place.
  if (CollectSourceCatalog(userFolder, sharedFolder, rime_get_api(), catalog)) {
    // Carried over because the whole catalogue is replaced on the next line.
    catalog.deployedSchemas = bridge.catalog.deployedSchemas;
    bridge.catalog = std::move(catalog);
  }
}

bool TLRimeReady() {
  return Bridge().engineState.load() == 2;
}

RimeEngineState TLRimeEngineState() {
  return static_cast<RimeEngineState>(Bridge().engineState.load());
}

std::string TLRimeStatus() {
  const BridgeState& bridge = Bridge();
  switch (bridge.engineState.load()) {
    case 0:
      return "Rime 尚未启动";
    case 1:
      // Syncing and restarting only refine state 1, and with neither set the window is a
      // deployment.
      if (bridge.syncing)
        return "Rime 正在同步用户词典…";
      if (bridge.restarting)
        return "Rime 正在重启引擎…";
      return "Rime 正在部署词典…";
    case 2:
      return "Rime 已就绪";
    default:
      return "Rime 准备失败：" + bridge.failureText;
  }
}

std::optional<fs::path> TLRimeUserDirectory() {
  return Bridge().userDirectory;
}
std::optional<fs::path> TLRimeSharedDirectory() {
  return Bridge().sharedDirectory;
}

// Places the logs outside the user folder: "/p/码表/rime" gives "/p/Logs", and "/p/Rime" gives
// "/p/RimeLogs". A trailing slash is dropped first, or the parent would be the user folder itself.
fs::path TLRimeLogDirectory() {
  fs::path user = Bridge().userDirectory.value_or(fs::path());
  if (!user.has_filename())
    user = user.parent_path();
  fs::path parent = user.parent_path();
  bool usesTablesRoot = parent.filename() == "码表";
  fs::path profileRoot = usesTablesRoot ? parent.parent_path() : parent;
  return profileRoot / (usesTablesRoot ? "Logs" : "RimeLogs");
}

RimeApi* TLRimeApi() {
  return Bridge().rimeApi.load();
}

bool MaintainRime(bool restart, std::string* error, bool sync, const std::string& schemaName,
                  RimeMaintenanceWork work) {
  platform::AssertMainThread("Rime maintenance must run on the main thread");
  BridgeState& bridge = Bridge();
  // Every check comes before the first state change, so a refusal leaves the bridge as it was.
  // State 3 passes here, which allows a retry after a failed deployment.
  if (!bridge.userDirectory || bridge.engineState.load() == 1 || bridge.importingSources) {
    return Refuse(error, "Rime 尚未启动或正在部署，请稍后再试。");
  }
  // Unlike a deployment, a sync needs an engine that is running and ready, since RunSyncWorker
  // does not initialise one.
  if (sync && (bridge.engineState.load() != 2 || !bridge.engineInitialized.load())) {
    return Refuse(error, "请先完成 Rime 部署或重启，再同步用户词典。");
  }
  if (AnySessionBusy()) {
    return Refuse(error, "有 Rime 文档仍在组字或正在交付输入，请先完成该文档的输入再维护。");
  }
  RecordMaintenance(sync ? "开始同步" : restart ? "开始重启" : work ? "开始文件维护" : "开始部署");
  ++bridge.generation;
  // From here on further calls are refused until the window is finished.
  bridge.engineState.store(1);
  bridge.restarting = restart;
  bridge.syncing = sync;
  // Sessions must let go of the engine before the worker is queued, because a restart finalizes it
  // there.
  for (const auto& session : LiveSessions())
    session->releaseIdleRimeSession();
  PostStateChanged();
  // Given work takes precedence over `sync` and the deployment. It has to end with
  // TLFinishRimeMaintenance as the workers do, or the window stays open.
  if (work) {
    platform::AsyncGlobal(platform::QueueClass::kUtility, std::move(work));
  } else if (sync) {
    platform::AsyncGlobal(platform::QueueClass::kUtility, [] { RunSyncWorker(); });
  } else {
    DeployJob job = MakeDeployJob(restart, schemaName);
    platform::AsyncGlobal(platform::QueueClass::kUtility, [job] { RunDeployWorker(job); });
  }
  return true;
}

bool TLRedeployRime(std::string* error, const std::string& schemaName) {
  return MaintainRime(false, error, false, schemaName, nullptr);
}

bool TLRestartRime(std::string* error) {
  return MaintainRime(true, error, false, "", nullptr);
}

bool TLSyncRimeUserData(std::string* error) {
  return MaintainRime(false, error, true, "", nullptr);
}

void TLFinishRimeMaintenance(bool success, const std::string& message) {
  RimeSourceCatalog catalog;
  std::vector<RimeDictionaryTarget> targets;
  std::string text = message;
  if (success) {
    // The folders are set before any window opens and change only on the main thread while
    // no window is open.
    const BridgeState& bridge = Bridge();
    // Without a stored api the catalogue is still read through rime_get_api(), but CollectTargets
    // gets the null pointer and returns no targets.
    RimeApi* api = bridge.rimeApi.load();
    if (!CollectSourceCatalog(*bridge.userDirectory, bridge.sharedDirectory.value_or(fs::path()),
                              api ? api : rime_get_api(), catalog)) {
      // A deployment that succeeded is still reported as failed when its catalogue cannot be read.
      success = false;
      text = "无法读取可编辑的 Rime 方案目录。";
    } else {
      targets = CollectTargets(api, catalog);
    }
  }
  platform::AsyncMain(
      [success, text, catalog = std::move(catalog), targets = std::move(targets)]() mutable {
        PublishFinish(success, text, std::move(catalog), std::move(targets));
      });
}

void TLRegisterRimeSession(const std::shared_ptr<RimeLiveSession>& session) {
  platform::AssertMainThread(kLifecycleThread);
  Bridge().liveSessions.push_back(session);
}

void RecordMaintenance(const std::string& text) {
  platform::AssertMainThread("Maintenance history is main-thread only");
  auto& record = Bridge().maintenanceRecord;
  record.push_back(CurrentDateText() + "  " + text);
  // The oldest entries are dropped first, so the record keeps the latest kMaintenanceRecordLimit
  // lines.
  while (record.size() > kMaintenanceRecordLimit)
    record.pop_front();
}

std::vector<std::string> TLRimeMaintenanceRecord() {
  platform::AssertMainThread("Maintenance history is main-thread only");
  const auto& record = Bridge().maintenanceRecord;
  return {record.begin(), record.end()};
}

void TLStopRime() {
  platform::AssertMainThread(kLifecycleThread);
  BridgeState& bridge = Bridge();
  if (RimeApi* api = bridge.rimeApi.load(); api && bridge.engineInitialized.load()) {
    // The engine is finalized before the lease is released, so another process cannot take the
    // folder while it is in use.
    api->finalize();
  }
  bridge.engineInitialized.store(false);
  bridge.rimeApi.store(nullptr);
  bridge.runtimeLease.Release();
  bridge.watch.reset();
  bridge.watchedPath.clear();
  bridge.refreshQueued = false;
  // Back to 0, so TLStartRime works again. setupDone is not reset, which keeps a later start from
  // running the engine's setup twice.
  bridge.engineState.store(0);
  bridge.syncing = bridge.restarting = false;
  bridge.importingSources = bridge.refreshRunning = bridge.refreshPending = false;
  bridge.sharedDirectory.reset();
  bridge.userDirectory.reset();
  bridge.liveSessions.clear();
  bridge.failureText.clear();
  bridge.maintenanceRecord.clear();
  bridge.catalog = {};
  bridge.dictionaryTargets.clear();
  bridge.pendingPreparation = nullptr;
}

// A missing or unreadable property list, or a version that is not a string, ends in "development"
// instead of an exception.
std::string TLRimeDistributionVersion() {
  fs::path info = platform::BundleInfoPath();
  try {
    if (!info.empty() && fs::exists(info)) {
      auto plist = catalog::ReadPropertyListFile(info);
      if (const auto* value = plist.Find("CFBundleShortVersionString")) {
        if (const auto* text = value->Get<std::string>())
          return *text;
      }
    }
  } catch (const std::exception&) {
  }
  return "development";
}

}  // namespace tolvane::rime
