#pragma once

// What an action would do for one account, computed without changing anything: both components'
// status, where an install would put its data and whether a non-empty folder needs the user's
// confirmation, and for removals the inventory of what is removed, kept, or left alone because
// its identity cannot be confirmed. The plan is the dry-run report; an apply recomputes it under
// the lock and goes on only when it equals the plan the user confirmed.

#include <nlohmann/json.hpp>

#include "maintenance/tool/installation.h"
#include "maintenance/tool/maintenance_services.h"

namespace tolvane::maintenance {

Json Plan(const Installation& installation, const Json& options,
          const MaintenanceServices& services);

}  // namespace tolvane::maintenance
