#pragma once

// The services this library can provide itself: the data-directory preparation (the same
// routine the input method runs at start) and the "org.tolvane.ModelsChanged" notice on the
// session bus. Input sources, stopping running instances, other accounts and the sentence models
// are wired in by the program's entry as they become available; until then an operation that
// needs one is refused with a message naming it.

#include "maintenance/tool/maintenance_services.h"

namespace tolvane::maintenance {

MaintenanceServices SystemMaintenanceServices();

}  // namespace tolvane::maintenance
