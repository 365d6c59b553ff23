#include "maintenance/tool/system_services.h"

#include "catalog/data_directory/data_directory_preparation.h"
#include "platform/distributed_notification_center.h"

namespace tolvane::maintenance {

MaintenanceServices SystemMaintenanceServices() {
  MaintenanceServices services;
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
