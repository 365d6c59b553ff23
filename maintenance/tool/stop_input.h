#pragma once

// Ending the running input-method processes of this login before their program is replaced or
// removed, without losing a composition or unsaved settings: each instance is asked over its
// settings message port whether it may stop, the current input source is switched away from the
// product (the choice is reported so that a rollback can switch back), the product's sources are
// disabled for a removal, and the instances are terminated. Other accounts are never touched.

#include <functional>
#include <string>
#include <vector>

#include "maintenance/tool/input_source_system.h"

namespace tolvane::maintenance {

// Message ids of the settings port: whether no input is in progress; keep the settings draft.
inline constexpr int kIdleRequest = 2;
inline constexpr int kDraftRequest = 3;
inline constexpr const char* kSettingsPortPrefix = "org.tolvane.inputmethod.settings.";

// Process ids of this user's processes running `program` + "/Contents/MacOS/Tolvane".
std::vector<int> Running(const std::string& program);

// Asks the instance `processId`; true only for a reply of exactly the byte 1. An instance
// without a port answers yes to the idle request and, to any other, whether it has ended.
bool Request(int processId, const std::string& configuration, int messageId,
             const std::string& busAddress = {});

// Whether the dotted version `version` is at least `minimum`, compared number by number.
bool VersionAtLeast(const std::string& version, const std::string& minimum);

struct StopOptions {
  bool disable = false;    // uninstall and clean: the product's sources are disabled too
  bool force = false;      // instances that ignore termination are killed
  std::string busAddress;  // the message bus of the ports; empty for the session bus
};

// Returns the identifier selected in the product's place (empty when the product was not
// current); `selectedInstead` hears each identifier just before it is tried. Throws the
// refusal texts of the maintenance tool.
std::string TLStopInput(InputSourceSystem& system, const std::string& program,
                        const std::string& configuration, const StopOptions& options,
                        const std::function<void(const std::string&)>& selectedInstead);

}  // namespace tolvane::maintenance
