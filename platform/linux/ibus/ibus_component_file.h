#pragma once

// The user's component description of the program, from which the desktop's daemon starts it
// on demand: at the next focus after the program's process ended, or at the daemon's start.

#include <ibus.h>

#include "platform/input_method_server.h"

namespace tolvane::platform::linux_ibus {

// The component the daemon knows the program by: named by the program's bus name, started by
// its executable, serving its engine. A floating reference.
IBusComponent* ProgramComponent(const InputMethodServerConfiguration& configuration,
                                const std::string& name);

// Writes the user's description when there is none or the program it names is gone (the
// program moved), then rewrites the registry cache so that any later daemon knows it. A
// description of another program that exists is left alone: it is an installation's own.
void RepairUserComponent(const InputMethodServerConfiguration& configuration);

}  // namespace tolvane::platform::linux_ibus
