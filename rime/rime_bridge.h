#pragma once

// The one process-wide binding to the Rime engine: its shared and user data folders, the lease on
// the user folder, engine set-up and initialisation, deployment, restart and user-dictionary
// synchronisation. Everything that changes engine data runs inside a maintenance window: the
// window opens on the main thread (every live session is released, the state becomes working),
// the work runs on the utility queue, and the finish publishes the new schema catalog and
// resumes the sessions on the main queue. Nothing else touches the engine while a window is open.
//
// Every entry point runs on the main thread and asserts it. Refusals answer false and put a
// Chinese message into `error` (when given); background failures show in TLRimeStatus.

#include <rime_api.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rime/rime_live_session.h"

namespace tolvane::rime {

enum class RimeEngineState : int { kNotStarted = 0, kWorking = 1, kReady = 2, kFailed = 3 };

// Work run inside a window on the utility queue; it must end with TLFinishRimeMaintenance.
using RimeMaintenanceWork = std::function<void()>;
// Completion of an on-demand preparation: (success, message).
using RimePreparationDone = std::function<void(bool, const std::string&)>;

// Starts the engine at service launch: the first deployment runs in the background.
void TLStartRime(const std::filesystem::path& sharedFolder,
                 const std::filesystem::path& userFolder);
// Window modes: stores both folders and reads the source catalog without starting the engine.
void TLReadStandaloneRimeSources(const std::filesystem::path& sharedFolder,
                                 const std::filesystem::path& userFolder);

bool TLRimeReady();
RimeEngineState TLRimeEngineState();  // readable from any thread
std::string TLRimeStatus();
std::optional<std::filesystem::path> TLRimeUserDirectory();
std::optional<std::filesystem::path> TLRimeSharedDirectory();
// The engine's log folder: "Logs" of the data root when the user folder lies in "码表", else
// "RimeLogs" beside the user folder.
std::filesystem::path TLRimeLogDirectory();
// The engine's API table; null before the first deployment initialised the engine.
RimeApi* TLRimeApi();

// Opens a deployment window that also deploys the named schema's source (menu name or empty).
bool TLRedeployRime(std::string* error, const std::string& schemaName = {});
// Finalises and re-initialises the engine, then deploys.
bool TLRestartRime(std::string* error);
// Synchronises the user dictionaries with the engine's sync folder (only when ready).
bool TLSyncRimeUserData(std::string* error);
// Opens a maintenance window: a work block when given, else a sync, else a deployment.
bool MaintainRime(bool restart, std::string* error, bool sync, const std::string& schemaName,
                  RimeMaintenanceWork work);
// Ends the open window from its worker thread (file maintenance work ends with success).
void TLFinishRimeMaintenance(bool success, const std::string& message);

// Sessions register themselves so that windows can check and release them; held weakly.
void TLRegisterRimeSession(const std::shared_ptr<RimeLiveSession>& session);

// This process's maintenance history, oldest first, at most 50 lines ("<date>  <text>").
std::vector<std::string> TLRimeMaintenanceRecord();
void RecordMaintenance(const std::string& text);

// Ends the engine and gives up the lease (the program's end; tests between scenarios). Waits for
// nothing: call it only while no window is open.
void TLStopRime();

// The version text of the program written into the engine's traits.
std::string TLRimeDistributionVersion();

}  // namespace tolvane::rime
