#pragma once

// The bridge's one process-wide state. Fields are main-thread only unless marked; a worker gets
// what it needs copied into its block, and only one worker runs at a time (state 1).

#include <rime_api.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/folder_watch.h"
#include "rime/rime_bridge.h"
#include "rime/rime_dictionary_targets.h"
#include "rime/rime_directory_lease.h"
#include "rime/rime_live_session.h"
#include "rime/rime_schema_catalog.h"

namespace tolvane::rime {

inline constexpr std::size_t kMaintenanceRecordLimit = 50;
inline constexpr const char* kStateChanged = "TolvaneRimeStateChanged";

struct BridgeState {
  std::atomic<int> engineState{0};             // any thread
  std::atomic<bool> engineInitialized{false};  // written by the worker
  bool setupDone = false;                      // worker only
  bool syncing = false;
  bool restarting = false;
  bool importingSources = false;
  bool refreshRunning = false;
  bool refreshPending = false;
  std::atomic<int> maintenanceResult{0};  // written on the engine's maintenance thread
  std::uint64_t generation = 0;
  std::optional<std::filesystem::path> sharedDirectory;
  std::optional<std::filesystem::path> userDirectory;
  std::vector<std::weak_ptr<RimeLiveSession>> liveSessions;
  std::atomic<RimeApi*> rimeApi{nullptr};  // set by the worker
  std::string failureText;
  std::deque<std::string> maintenanceRecord;
  RimeSourceCatalog catalog;
  std::vector<RimeDictionaryTarget> dictionaryTargets;
  RimePreparationDone pendingPreparation;
  RimeDirectoryLease runtimeLease;  // worker only; held until the process ends

  // The source-folder watch.
  std::unique_ptr<platform::FolderWatch> watch;
  std::filesystem::path watchedPath;
  bool refreshQueued = false;
};

BridgeState& Bridge();

// Live sessions still alive, expired ones dropped.
std::vector<std::shared_ptr<RimeLiveSession>> LiveSessions();
void PostStateChanged();
std::string CurrentDateText();

}  // namespace tolvane::rime
