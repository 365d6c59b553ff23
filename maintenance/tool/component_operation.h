#pragma once

// The "component" command of the maintenance tool: parses and validates the arguments, plans,
// and with "--apply" runs one account's operation in this order: lock, plan, compare with the
// confirmed plan, journal, stop the program, work, prune list, commit, register, notify, log.
// Any failure before the commit rolls the transaction back. A whole-machine clean runs the clean
// of every account (this one in-process, the others as themselves) and reports them together.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "maintenance/tool/maintenance_services.h"

namespace tolvane::maintenance {

// The option dictionary: "action", "component", "scope" and every option given.
Json ParseOptions(const std::vector<std::string>& arguments);

// The report of `arguments` (the words after "component"), or throws the refusal.
Json TLComponentOperation(const std::vector<std::string>& arguments,
                          const MaintenanceServices& services);

// The accounts of this machine (or of the test root's "Users" folder) a whole-machine clean
// visits, sorted by key.
std::vector<Account> ListAccounts(const Json& options);

// Holds "maintenance.lock" in the state folder while it lives.
class MaintenanceLock {
 public:
  // Fails with "另一个维护操作正在进行。" when the lock is held or cannot be opened.
  explicit MaintenanceLock(const std::string& stateFolder);
  ~MaintenanceLock();
  MaintenanceLock(const MaintenanceLock&) = delete;
  MaintenanceLock& operator=(const MaintenanceLock&) = delete;

 private:
  int descriptor_ = -1;
};

inline constexpr const char* kUsageLine =
    "TolvaneMaintenance component status|install|uninstall|clean|recover|activate [--component "
    "base|sentence|both] [--package INSTALLER.app] [--directory DIR] [--scope user|all] [--purge] "
    "[--force] [--apply --expected-plan JSON]";

}  // namespace tolvane::maintenance
