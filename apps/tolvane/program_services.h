#pragma once

// The seams between the front end and the windows and services built above it. Windows that
// this program does not contain yet (settings, add-word) stay absent: their requests fail.

#include <memory>
#include <string>

#include "frontend/urls/settings_port.h"
#include "platform/input_method_server.h"

namespace tolvane::app {

// Connects the management URLs and the menus to the windows and the desktop.
void InstallDesktopServices();

// What the settings message port answers with.
frontend::SettingsPortServices SettingsPortServices();

// Installs the runtime back end of the sentence sessions and answers the maker of the input
// controller of one input context, with its candidate window.
platform::InputControllerFactory ControllerFactory();

}  // namespace tolvane::app
