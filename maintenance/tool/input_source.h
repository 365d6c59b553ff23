#pragma once

// Reading and changing the state of the product's input source: after an install it is
// registered, and enabled and selected again when it was before; after a failed run the earlier
// state comes back. Nothing here throws: failures show as "os_status" and "needs_settings". Every
// wait is bounded (about 3 s for a new source, 5 s for a selection or a removal to show) and is a
// tick of the input-source system. Two of the waits ask a fresh run of the tool itself
// ("--input-source-state", "--select-enabled-source ID"), which sees the desktop anew.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "maintenance/tool/input_source_system.h"

namespace tolvane::maintenance {

using Json = nlohmann::json;

// Runs the tool with `arguments` and returns the dictionary it printed, or nothing when it could
// not start, failed, printed no JSON or printed no boolean "registered".
using SourceWorker = std::function<std::optional<Json>(const std::vector<std::string>& arguments)>;

// The worker that runs the tool's own executable, standard error inherited.
SourceWorker SelfSourceWorker();
// The worker that runs the maintenance tool at `tool`.
SourceWorker ToolSourceWorker(const std::string& tool);

// {"registered", "enabled", "selected", "current"}.
Json TLSourceState(InputSourceSystem& system);
// Selects the product when `expected` is still current and the product is enabled; the state
// plus "os_status".
Json TLSelectEnabledSource(InputSourceSystem& system, const std::string& expected);
// The state once the desktop no longer lists the product, or after 5 s.
Json TLSourceStateAfterRemoval(InputSourceSystem& system, const SourceWorker& worker);
// Registers the program and brings enabled and selected to what `before` had (all on when
// `fresh`); the state plus "os_status", "needs_settings", "desired_enabled", "desired_selected".
Json TLRegisterInput(InputSourceSystem& system, const SourceWorker& worker,
                     const std::string& program, const Json& before, const std::string& temporary,
                     bool fresh);
// Puts the state of `before` back after a rolled-back run; `temporary` is the source the run
// selected in the product's place.
void TLRestoreInput(InputSourceSystem& system, const SourceWorker& worker,
                    const std::string& program, const Json& before, const std::string& temporary);

// Whether `identifier` names the product (its input mode or its own source).
bool IsProductSource(const std::string& identifier);

}  // namespace tolvane::maintenance
