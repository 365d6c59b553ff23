/*
 * Fills a set of callbacks through which the maintenance code reaches the desktop and the system.
 * The callbacks for input sources share one lazily created InputSourceSystem, which they own
 * together; the others hold no state and pass straight on to their routines. Building the set does
 * not create that system; the first callback that needs it does.
 */
#include "maintenance/tool/system_services.h"

#include <memory>

#include "catalog/data_directory/data_directory_preparation.h"
#include "maintenance/tool/account_worker.h"
#include "maintenance/tool/ibus_input_sources.h"
#include "maintenance/tool/input_source.h"
#include "maintenance/tool/installation.h"
#include "maintenance/tool/model_install.h"
#include "maintenance/tool/path_rules.h"
#include "maintenance/tool/stop_input.h"
#include "platform/distributed_notification_center.h"

namespace tolvane::maintenance {
namespace {

// The desktop's input sources, opened on first use: a status query never needs them.
class SharedSources {
 public:
  InputSourceSystem& get() {
    // A creation that throws leaves system_ empty, so the next call tries again.
    if (!system_)
      system_ = IBusInputSources();
    return *system_;
  }

 private:
  std::unique_ptr<InputSourceSystem> system_;
};

void wireInputSources(MaintenanceServices& services) {
  // Shared ownership: the lambdas outlive this function and keep the holder alive until the last
  // of them is destroyed.
  auto sources = std::make_shared<SharedSources>();
  // Fetched once during wiring and copied into the three callbacks that need it: the state after a
  // removal, registering and restoring.
  const SourceWorker worker = SelfSourceWorker();
  services.sourceState = [sources] { return TLSourceState(sources->get()); };
  services.selectEnabledSource = [sources](const std::string& expected) {
    return TLSelectEnabledSource(sources->get(), expected);
  };
  services.sourceStateAfterRemoval = [sources, worker] {
    return TLSourceStateAfterRemoval(sources->get(), worker);
  };
  services.registerInput = [sources, worker](const std::string& program, const Json& before,
                                             const std::string& temporary, bool fresh) {
    return TLRegisterInput(sources->get(), worker, program, before, temporary, fresh);
  };
  services.restoreInput = [sources, worker](const std::string& program, const Json& before,
                                            const std::string& temporary) {
    TLRestoreInput(sources->get(), worker, program, before, temporary);
  };
  services.stopInput = [sources](const std::string& program, const std::string& configuration,
                                 bool disable, bool force,
                                 const std::function<void(const std::string&)>& selectedInstead) {
    // The braces fill the stop options in order: disable, force, and a third member left at its
    // default.
    TLStopInput(sources->get(), program, configuration, {disable, force, {}}, selectedInstead);
  };
}

}  // namespace

MaintenanceServices SystemMaintenanceServices() {
  MaintenanceServices services;
  wireInputSources(services);
  services.offlineProcess = [](const Installation& installation) {
    // With a program at /apps/T.app this looks for /apps/T.app/Contents/MacOS/Tolvane.
    return OfflineProcess(Join(installation.program(), "Contents/MacOS/Tolvane"));
  };
  services.runAsAccount = [](const Account& account, const std::vector<std::string>& arguments) {
    return RunAsAccount(account, arguments);
  };
  services.installModels = InstallModels;
  // Adapts the platform error to a plain string. The text is written only on failure and through
  // an unchecked pointer, so the caller must pass a valid one.
  services.prepareData = [](const std::string& resources, const std::string& configuration,
                            std::string* error) {
    platform::Error failure;
    if (catalog::TLPrepareDataDirectory(resources, configuration, &failure))
      return true;
    *error = failure.message;
    return false;
  };
  services.postModelsChanged = [](const std::string& configuration) {
    // Without a session bus no input method can be listening; the change stands regardless.
    platform::DistributedNotificationCenter::Default().Post(
        {"org.tolvane.ModelsChanged", configuration, nlohmann::json::object()});
  };
  return services;
}

}  // namespace tolvane::maintenance
