/*
 * Carries out a deployment or a user-dictionary sync and reports the outcome, exceptions included,
 * through TLFinishRimeMaintenance. Deploy takes the folder lease before it writes editable
 * sources, initialises the engine if needed and then lets DeploySources run the checks and builds.
 * The engine reports its verdict through a callback into the shared maintenanceResult, which is
 * reset before each run and read after the maintenance thread is joined.
 */
#include "rime/lifecycle/deploy_worker.h"

#include <glog/logging.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "catalog/profile/rime_schema_names.h"
#include "core/table/settings/atomic_file_write.h"
#include "core/table/settings/private_folders.h"
#include "platform/dispatch.h"
#include "rime/bridge_state.h"
#include "rime/lifecycle/custom_patches.h"
#include "rime/lifecycle/editable_sources.h"
#include "rime/rime_text.h"

namespace tolvane::rime {
namespace fs = std::filesystem;
namespace {

constexpr std::array<const char*, 3> kDefaultDeployment = {"tung", "tungci", "pinyin_simp"};

// Only the final "deploy" verdicts are stored, as 1 or -1. Other notifications leave the value
// alone, so 0 after a run means that no verdict came.
void MaintenanceNotification(void*, RimeSessionId, const char* type, const char* value) {
  if (!type || !value || std::strcmp(type, "deploy") != 0)
    return;
  if (std::strcmp(value, "success") == 0)
    Bridge().maintenanceResult.store(1);
  if (std::strcmp(value, "failure") == 0)
    Bridge().maintenanceResult.store(-1);
}

void AcquireLease(const fs::path& user) {
  int code = Bridge().runtimeLease.Acquire(RimeLockFilePath(user));
  if (code == 0)
    return;
  if (code == EWOULDBLOCK) {
    throw std::runtime_error(
        "此 Rime 数据目录正由另一个栖桐进程使用。退出该进程后，选择“重新部署 Rime”重试。");
  }
  const char* text = std::strerror(code);
  throw std::runtime_error(std::string("无法锁定 Rime 数据目录：") + (text ? text : "") +
                           "。请检查目录权限后重新部署。");
}

// An empty log folder makes the engine write to standard error.
std::string PrepareLogFolder(const fs::path& folder) {
  std::error_code error = core::CreatePrivateFolders(folder);
  // The mode is set even when the folder was already there, so an older folder with wider access
  // is narrowed to its owner.
  if (!error && ::chmod(folder.c_str(), 0700) != 0) {
    error = std::error_code(errno, std::generic_category());
  }
  if (!error)
    return folder.string();
  std::string reason = error.message().empty() ? "未知错误" : error.message();
  // RecordMaintenance asserts the main thread and this runs on the worker, hence the hop. The text
  // is captured by value because this function returns before the block runs.
  platform::AsyncMain(
      [reason] { RecordMaintenance("日志目录不可用，警告/错误改写stderr：" + reason); });
  return {};
}

// The engine logs through glog, which keeps a symbolic link to the newest file of each
// severity beside the logs. The log folder lies in the data directory, which holds no links
// (the maintenance tool refuses to migrate one, so an update would fail): no links are made.
void KeepLogFolderFreeOfLinks() {
  for (int severity = 0; severity < google::NUM_SEVERITIES; ++severity)
    google::SetLogSymlink(severity, "");
}

void InitializeEngine(const DeployJob& job) {
  BridgeState& bridge = Bridge();
  RimeApi* api = rime_get_api();
  bridge.rimeApi.store(api);
  // RimeTraits holds bare pointers, so these strings, the version and the log folder must stay
  // alive until setup and initialize have returned.
  std::string shared = job.shared.string(), user = job.user.string();
  std::string version = TLRimeDistributionVersion();
  std::string logFolder = PrepareLogFolder(job.logFolder);
  RimeTraits traits{};
  // Records the struct's size, from which the engine tells which trait fields the caller knows.
  RIME_STRUCT_INIT(RimeTraits, traits);
  traits.shared_data_dir = shared.c_str();
  traits.user_data_dir = user.c_str();
  traits.distribution_name = "Tolvane";
  traits.distribution_code_name = "tolvane";
  traits.distribution_version = version.c_str();
  traits.app_name = "rime.tolvane";
  // Level 1 is warning in glog's scale, so informational messages are dropped.
  traits.min_log_level = 1;
  traits.log_dir = logFolder.c_str();
  // Setup runs once per process: a restart clears engineInitialized but not setupDone. The links
  // are turned off first because setup starts the logging.
  if (!bridge.setupDone) {
    KeepLogFolderFreeOfLinks();
    api->setup(&traits);
    bridge.setupDone = true;
  }
  api->initialize(&traits);
  api->set_notification_handler(&MaintenanceNotification, nullptr);
  bridge.engineInitialized.store(true);
}

// Builds a double-quoted YAML scalar with a backslash before each quote and backslash: a"b\c
// becomes "a\"b\\c".
std::string QuotedYaml(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Without "sync_dir" in "installation.yaml" the engine syncs into "sync" of the process's
// working folder; pin it to the user folder before the engine reads the file.
void PinSyncFolder(const fs::path& user) {
  fs::path file = user / "installation.yaml";
  std::string text;
  // symlink_status also reports a dangling link as existing, so it goes to the read instead of
  // passing for a missing file.
  if (fs::exists(fs::symlink_status(file))) {
    auto bytes = ReadBoundedFile(file, kCustomPatchLimit);
    if (!bytes)
      throw std::runtime_error("无法读取 Rime 安装信息 installation.yaml。");
    text = std::move(*bytes);
    // Only a key at the start of a line counts; "# sync_dir: x" or an indented key does not stop
    // the append.
    if (text.starts_with("sync_dir:") || text.find("\nsync_dir:") != std::string::npos)
      return;
    // Without this newline a file ending in "a: 1" would become "a: 1sync_dir: ..." and lose both
    // keys.
    if (!text.empty() && !text.ends_with('\n'))
      text += '\n';
  }
  text += "sync_dir: " + QuotedYaml((user / "sync").string()) + "\n";
  if (!core::WriteFileAtomically(file, text, core::NewFile::kPrivate)) {
    throw std::runtime_error("无法写入 Rime 安装信息 installation.yaml。");
  }
}

bool DeploySchemaFile(RimeApi* api, const fs::path& file) {
  return api->deploy_schema(file.c_str());
}

// The deployment proper, once the engine is initialised. Returns the given schema's result.
void DeploySources(RimeApi* api, const DeployJob& job) {
  // Patches are checked and the sync folder is pinned before start_maintenance, since the engine
  // reads these files while it deploys.
  CheckCustomPatches(api, job.user);
  PinSyncFolder(job.user);
  RimeSourceCatalog catalog;
  if (!CollectSourceCatalog(job.user, job.shared, api, catalog)) {
    throw std::runtime_error("找不到有效的 Rime 方案或袖珍拼音。");
  }
  std::optional<fs::path> given;
  // The requested schema is looked up before maintenance starts, so an unknown name fails without
  // a build.
  if (!job.schemaName.empty()) {
    auto found = catalog.sourcePaths.find(job.schemaName);
    if (found == catalog.sourcePaths.end()) {
      throw std::runtime_error("找不到当前 Rime 方案的源文件，请检查码表目录后重试。");
    }
    given = found->second;
  }
  std::vector<fs::path> listed;
  for (const char* id : kDefaultDeployment) {
    auto name = catalog::TLRimeSchemaName(id);
    if (!name)
      continue;
    auto found = catalog.sourcePaths.find(*name);
    // An empty `given` differs from every path, so all schemas found are listed. A requested
    // default schema is left out here and deployed once, at the end.
    if (found != catalog.sourcePaths.end() && found->second != given)
      listed.push_back(found->second);
  }
  // Cleared first, or a success left from an earlier run could be taken for this one.
  Bridge().maintenanceResult.store(0);
  // When this returns false there is no maintenance thread to join and no verdict to test, so the
  // schema deployments follow directly. After a join, a missing verdict (0) fails just like -1.
  if (api->start_maintenance(True)) {
    api->join_maintenance_thread();
    if (Bridge().maintenanceResult.load() != 1) {
      throw std::runtime_error("Rime 部署维护失败，原配置保留，请检查自定义补丁后重试。");
    }
  }
  for (const auto& path : listed) {
    if (!DeploySchemaFile(api, path)) {
      throw std::runtime_error("方案 " + path.filename().string() + " 部署失败");
    }
  }
  if (!given)
    return;
  // The source is read again because the file may have changed since the catalogue was collected;
  // its identity must still match the requested name.
  auto source = ReadSchemaSource(*given, api);
  if (!source || source->identity != job.schemaName || !DeploySchemaFile(api, *given)) {
    throw std::runtime_error(
        "所选 Rime 方案源已变化、无法读取或部署失败；原选择保留，请检查方案及词典。");
  }
}

void Deploy(const DeployJob& job) {
  BridgeState& bridge = Bridge();
  RimeApi* api = bridge.rimeApi.load();
  // Clearing the flag makes the later check initialise the engine again. A plain redeployment
  // skips this and keeps the running engine.
  if (job.restart && bridge.engineInitialized.load() && api) {
    api->finalize();
    bridge.engineInitialized.store(false);
  }
  // Must be asked before the folder is created, or PrepareEditableSources would be told that a new
  // folder had existed.
  bool userExisted = fs::exists(job.user);
  if (const std::error_code error = core::CreatePrivateFolders(job.user))
    throw fs::filesystem_error("Cannot create the Rime user folder", job.user, error);
  AcquireLease(job.user);
  PrepareEditableSources(job.shared, job.user, userExisted);
  if (!bridge.engineInitialized.load())
    InitializeEngine(job);
  DeploySources(bridge.rimeApi.load(), job);
}

}  // namespace

fs::path RimeLockFilePath(const fs::path& user) {
  std::error_code error;
  // Resolving links gives two paths to one folder the same lock file; weakly_canonical also
  // accepts a folder that does not exist yet.
  fs::path resolved = fs::weakly_canonical(user, error);
  if (error)
    resolved = user;
  // A trailing slash leaves an empty file name: "/a/Rime/" becomes "/a/Rime", and the lock is
  // "/a/Rime.runtime.lock".
  if (!resolved.has_filename())
    resolved = resolved.parent_path();
  return resolved.parent_path() / (resolved.filename().string() + ".runtime.lock");
}

void RunDeployWorker(const DeployJob& job) {
  try {
    Deploy(job);
  } catch (const std::exception& error) {
    TLFinishRimeMaintenance(false, error.what());
    return;
  } catch (...) {
    // Errors of other types must also end the window, because MaintainRime refuses new work while
    // engineState is 1.
    TLFinishRimeMaintenance(false, "词典部署异常");
    return;
  }
  TLFinishRimeMaintenance(true, "");
}

void RunSyncWorker() {
  const char* failed = "用户词典同步失败或未收到成功确认，请检查同步目录权限并重启 Rime 后重试。";
  try {
    RimeApi* api = Bridge().rimeApi.load();
    Bridge().maintenanceResult.store(0);
    // A missing engine, a sync that does not start and a run without a success verdict all fall
    // through to the same failure report.
    if (api && api->sync_user_data()) {
      api->join_maintenance_thread();
      if (Bridge().maintenanceResult.load() == 1) {
        TLFinishRimeMaintenance(true, "");
        return;
      }
    }
    TLFinishRimeMaintenance(false, failed);
  } catch (const std::exception& error) {
    TLFinishRimeMaintenance(false, error.what());
  } catch (...) {
    TLFinishRimeMaintenance(false, "用户词典同步异常，请重启 Rime 后重试。");
  }
}

}  // namespace tolvane::rime
