#pragma once

// The real services of the maintenance tool: the desktop's input sources (IBus), stopping this
// login's running instances, work as another account (pkexec), the sentence models, the
// data-directory preparation (the same routine the input method runs at start) and the
// "org.tolvane.ModelsChanged" notice on the session bus.

#include "maintenance/tool/maintenance_services.h"

namespace tolvane::maintenance {

MaintenanceServices SystemMaintenanceServices();

}  // namespace tolvane::maintenance
