#pragma once

// The program's user defaults: "org.tolvane.inputmethod.Tolvane.plist" (an XML property list) in
// the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config). The settings window keeps
// the page it showed and its own frame there.

#include <filesystem>

#include "platform/property_list.h"

namespace tolvane::settings_window {

std::filesystem::path TLUserDefaultsFile();

// The file's dictionary; empty when the file is missing or damaged.
platform::PropertyDictionary ReadUserDefaults(const std::filesystem::path& defaults);
// Replaces the file atomically; false when it cannot be written.
bool WriteUserDefaults(const std::filesystem::path& defaults,
                       platform::PropertyDictionary dictionary);

// Whether "TOLVANE_TEST_CONFIG" is set (empty counts): test and development runs leave the
// user's window state alone.
bool TestConfigurationSet();

}  // namespace tolvane::settings_window
