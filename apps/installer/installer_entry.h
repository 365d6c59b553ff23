#pragma once

// Where TolvaneInstaller finds what it serves: the component of its bundle, an installer payload
// it carries itself, the maintenance tool beside it, and the temporary copy a maintenance entry
// runs from (so that the tool may replace the entry while the wizard runs).

#include <filesystem>
#include <string>

namespace tolvane::installer {

struct BundleRole {
  std::filesystem::path bundle;  // empty when the program is not inside a bundle
  std::string identifier;        // "CFBundleIdentifier", or empty
  std::string kind = "base";     // "TLComponent", else the payload's component, else "base"
  bool embedded = false;         // the bundle carries its own installer payload
};

BundleRole ReadBundleRole();

// "Contents/Helpers/TolvaneMaintenance" of the bundle, else the tool beside this program.
std::filesystem::path MaintenanceToolPath(const BundleRole& role);

// Whether the bundle is a maintenance entry ("org.tolvane.maintenance." identifiers).
bool IsMaintenanceEntry(const BundleRole& role);

// Copies the bundle into "tolvane-ui-" and a UUID in the temporary folder and starts the copy
// with "--maintenance-session"; throws std::runtime_error after removing a partial copy.
void RelaunchFromTemporaryCopy(const BundleRole& role);

// Removes this program's temporary copy when its bundle is one ("tolvane-ui-" and a valid UUID,
// directly in the temporary folder); leaves anything else alone.
void RemoveTemporaryCopy(const BundleRole& role);

}  // namespace tolvane::installer
