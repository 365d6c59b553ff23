#pragma once

// The saved selection keys: the "ordinarySelectionKeys" entry of the settings profile. A save
// takes the settings lock (the configuration path + ".lock"), re-reads the profile and merges
// the edit with what another window or process saved meanwhile.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/settings/settings_document.h"
#include "platform/error.h"

namespace tolvane::catalog {

inline constexpr std::string_view kSelectionStoreErrorDomain = "Tolvane.SelectionStore";

// How the store reads and writes the settings profile of a configuration path. A failed read
// gives nothing and fills the error; a failed write answers false and fills it.
struct ProfileAccess {
  std::function<std::optional<SettingsDocument>(const std::filesystem::path&, platform::Error*)>
      read;
  std::function<bool(const std::filesystem::path&, const SettingsDocument&, platform::Error*)>
      write;
};

// How long a save waits for a busy settings lock, and how often it tries.
struct SettingsLockWait {
  std::chrono::milliseconds duration{2000};
  std::chrono::milliseconds interval{20};
};

// The saved keys ("1234567890" when the profile has none); fails when the profile cannot be
// read or its keys are invalid.
std::optional<std::string> TLReadSelectionKeysAtURL(const ProfileAccess& profile,
                                                    const std::filesystem::path& configuration,
                                                    platform::Error* error);

// Saves `keys`, edited from `baseline`, and returns the keys now saved. Keys equal to the
// baseline write nothing. Blocks up to the lock wait; run it off the main thread.
std::optional<std::string> TLSaveSelectionKeysAtURL(
    const ProfileAccess& profile, const std::filesystem::path& configuration, std::string_view keys,
    std::string_view baseline, platform::Error* error, SettingsLockWait wait = {});

}  // namespace tolvane::catalog
