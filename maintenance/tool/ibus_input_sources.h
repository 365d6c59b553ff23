#pragma once

// The input sources of an IBus desktop, registered per user. IBus itself reads components only
// from its system folder or from the folders of IBUS_COMPONENT_PATH, so the product's component
// lives in the user's data folder ("tolvane/ibus-component" under XDG_DATA_HOME) and the
// registration adds that folder, after the system one, to IBUS_COMPONENT_PATH in the user's
// session environment ("environment.d/60-tolvane-ibus.conf" under XDG_CONFIG_HOME), which systemd
// user sessions hand to the IBus they start at login; the same file has IBus's GTK input module in
// the applications handle keys in order (IBUS_ENABLE_SYNC_MODE). An X session that reads no
// environment.d (IBus started the im-config way) gets that variable from a marked block of
// "~/.xsessionrc", beside the user's own lines and taken out with the registration's
// environment. The running IBus is told the component at once. Enabled means listed in
// org.freedesktop.ibus.general "preload-engines"; current means IBus's global engine.
//
// Sources: the product's own source (identifier "org.tolvane.inputmethod.Tolvane") stands for
// the registration and is enabled while the session environment names the folder; the input
// mode "org.tolvane.inputmethod.Tolvane.Hans" is listed when the running IBus knows the engine
// or the component file exists. Without a running IBus only the files count and nothing is
// current.

#include <memory>
#include <string>

#include "maintenance/tool/input_source_system.h"

namespace tolvane::maintenance {

std::unique_ptr<InputSourceSystem> IBusInputSources();

// Points a registration whose component starts a program inside `oldFolder` at the program
// bundle `program` instead: the component and the URL handler entry are written afresh. Nothing
// is registered that was not; false when a file could not be written.
bool RepointRegistration(const std::string& oldFolder, const std::string& program);

}  // namespace tolvane::maintenance
