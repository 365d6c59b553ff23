/*
 * Answers three read-only questions about the bridge: which user dictionaries are published, where
 * the engine synchronises, and how the whole set-up stands as text. Each function asserts the main
 * thread and reads the one shared BridgeState without changing it. The first two give nothing
 * until the engine is ready, while the report can be built in every state and puts a placeholder
 * where a value is absent.
 */
#include "rime/rime_diagnostics.h"

#include <cstring>

#include "catalog/profile/rime_schema_names.h"
#include "platform/dispatch.h"
#include "rime/bridge_state.h"

namespace tolvane::rime {
namespace fs = std::filesystem;
namespace {

std::string PathOrNotStarted(const std::optional<fs::path>& path) {
  return path ? path->string() : "未启动";
}

// A deployed schema counts as ready even when it also has a user source file, because that test
// comes first. A schema without a title shows its menu name, and one without an identifier shows
// empty brackets.
std::string SchemaLines(const RimeSourceCatalog& catalog) {
  std::string lines;
  for (const auto& name : catalog.schemaList) {
    auto title = catalog.schemaTitles.find(name);
    std::string state = catalog.deployedSchemas.contains(name) ? "已就绪"
                        : catalog.sourcePaths.contains(name)   ? "有用户源文件"
                                                               : "待准备";
    lines += (title != catalog.schemaTitles.end() ? title->second : name) + " [" +
             catalog::TLRimeSchemaIdentifier(name).value_or("") + "] — " + state + "\n";
  }
  return lines;
}

}  // namespace

std::vector<RimeDictionaryTarget> TLRimeUserDictionaryTargets() {
  platform::AssertMainThread("Rime target snapshot is main-thread only");
  if (!TLRimeReady())
    return {};
  return Bridge().dictionaryTargets;
}

std::optional<fs::path> TLRimeUserSyncDirectory() {
  platform::AssertMainThread("Rime directories must be queried on the main thread");
  const BridgeState& bridge = Bridge();
  RimeApi* api = bridge.rimeApi.load();
  if (!TLRimeReady() || !bridge.engineInitialized.load() || !api)
    return std::nullopt;
  char buffer[4096];
  // The call below returns nothing, so the zeroed buffer is what reveals that no folder was
  // written: its first byte is still NUL.
  std::memset(buffer, 0, sizeof buffer);
  api->get_user_data_sync_dir(buffer, sizeof buffer);
  // A path that fills the buffer is thus cut to 4095 bytes instead of being read past its end.
  buffer[sizeof buffer - 1] = '\0';
  if (buffer[0] == '\0')
    return std::nullopt;
  return fs::path(buffer);
}

std::string TLRimeDiagnosticSummary() {
  platform::AssertMainThread("Diagnostics must snapshot on main");
  const BridgeState& bridge = Bridge();
  RimeApi* api = bridge.rimeApi.load();
  // Two cases stay apart in the report: no API table reads as "未初始化", while a table that gives no
  // version leaves the engine text empty.
  const char* version = api && api->get_version ? api->get_version() : nullptr;
  std::string engine = !api ? "未初始化" : version ? version : "";
  std::string logFolder = bridge.userDirectory ? TLRimeLogDirectory().string() : "未启动";
  std::string record;
  for (const auto& line : bridge.maintenanceRecord)
    record += (record.empty() ? "" : "\n") + line;
  return "栖桐 Rime 部署诊断\n生成时间：" + CurrentDateText() + "\n应用版本：" +
         TLRimeDistributionVersion() + "\n引擎：" + engine + "\n状态：" + TLRimeStatus() +
         "\n用户数据：" + PathOrNotStarted(bridge.userDirectory) + "\n随包数据：" +
         PathOrNotStarted(bridge.sharedDirectory) + "\n日志目录：" + logFolder + "\n\n方案状态\n" +
         SchemaLines(bridge.catalog) + "\n本次进程维护记录（最多50条）\n" +
         (record.empty() ? "暂无" : record) + "\n";
}

}  // namespace tolvane::rime
