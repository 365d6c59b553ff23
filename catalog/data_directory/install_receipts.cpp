#include "catalog/data_directory/install_receipts.h"

#include <cstdlib>
#include <string>

#include "catalog/settings/property_list_file.h"
#include "platform/user_folders.h"

namespace tolvane::catalog {
namespace fs = std::filesystem;
namespace {

const char* testConfiguration() {
  return std::getenv(kTestConfigVariable);
}

}  // namespace

fs::path TLInstallReceiptFolder() {
  return platform::CurrentUserFolders().maintenanceState;
}

std::optional<platform::PropertyDictionary> TLInstallReceipt(std::string_view component) {
  if (testConfiguration() != nullptr)
    return std::nullopt;
  try {
    platform::PropertyValue value =
        ReadPropertyListFile(TLInstallReceiptFolder() / (std::string(component) + ".plist"));
    if (const auto* dictionary = value.Get<platform::PropertyDictionary>())
      return *dictionary;
  } catch (const std::exception&) {
    // A missing or damaged receipt gives nothing.
  }
  return std::nullopt;
}

fs::path TLActiveDataRoot() {
  if (const char* configuration = testConfiguration(); configuration && configuration[0] != 0)
    return fs::path(configuration).parent_path();
  if (const auto receipt = TLInstallReceipt("base")) {
    const auto root = receipt->find("root");
    const std::string* text = root != receipt->end() ? root->second.Get<std::string>() : nullptr;
    if (text && fs::path(*text).is_absolute())
      return *text;
  }
  return platform::CurrentUserFolders().data;
}

}  // namespace tolvane::catalog
