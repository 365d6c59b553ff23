#pragma once

// What the maintenance run asks of the rest of the system: the input-source registration, the
// stopping of running input-method processes, work as another account, the sentence models, the
// data-directory preparation and the change notice. The program's entry wires the real ones; a
// test hands in its own. A service left empty fails when it is needed, never silently.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tolvane::maintenance {

class Installation;
class Transaction;
using Json = nlohmann::json;

// An account of this machine that a whole-machine clean visits.
struct Account {
  std::string key;   // the decimal user id, or the folder name under a test root
  std::string name;  // the login name, or the folder name
  std::string home;
  unsigned uid = 0;
};

// The sentence models to install from a package (or from a program of the earlier layout).
struct ModelInstall {
  std::string models;  // folder holding the model files
  Json files;          // model file name -> expected SHA-256
  long long modelFormat = 1;
  std::string licences;     // folder holding the licence files
  std::string destination;  // the sentence root
  std::string version;
};

struct MaintenanceServices {
  // {"registered", "enabled", "selected", "current"} of the product's input source.
  std::function<Json()> sourceState;
  // Registers, enables and selects the input source; the registration result.
  std::function<Json(const std::string& program, const Json& before, const std::string& temporary,
                     bool fresh)>
      registerInput;
  // Puts the input-source state of `before` back.
  std::function<void(const std::string& program, const Json& before, const std::string& temporary)>
      restoreInput;
  // The state once the program is gone.
  std::function<Json()> sourceStateAfterRemoval;
  // The result of selecting an enabled source by identifier.
  std::function<Json(const std::string& identifier)> selectEnabledSource;
  // Stops running input-method processes of `configuration`; `selectedInstead` hears the source
  // selected in the program's place before it is selected.
  std::function<void(const std::string& program, const std::string& configuration, bool disable,
                     bool force, const std::function<void(const std::string&)>& selectedInstead)>
      stopInput;
  // Whether a process of the offline account runs the installation's program.
  std::function<bool(const Installation&)> offlineProcess;
  // Runs the tool as `account` with `arguments` (after "component"); its report.
  std::function<Json(const Account& account, const std::vector<std::string>& arguments)>
      runAsAccount;
  // Installs the sentence models through the transaction.
  std::function<void(const Installation&, Transaction&, const ModelInstall&)> installModels;
  // Prepares the data directory holding `configuration` from the program's `resources`; false
  // with the reason in `error` on failure.
  std::function<bool(const std::string& resources, const std::string& configuration,
                     std::string* error)>
      prepareData;
  // Tells running input methods that the sentence models changed.
  std::function<void(const std::string& configuration)> postModelsChanged;
};

// Fails with a message naming the missing service when `service` is empty.
template <typename F>
const F& Require(const F& service, const char* what);

}  // namespace tolvane::maintenance

#include <stdexcept>

namespace tolvane::maintenance {
template <typename F>
const F& Require(const F& service, const char* what) {
  if (!service)
    throw std::runtime_error(std::string("此版本的维护程序尚不支持") + what + "。");
  return service;
}
}  // namespace tolvane::maintenance
