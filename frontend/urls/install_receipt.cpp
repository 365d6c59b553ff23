#include "frontend/urls/install_receipt.h"

#include <cstdlib>
#include <string>

#include "catalog/settings/property_list_file.h"

namespace tolvane::frontend {
namespace fs = std::filesystem;
namespace {

fs::path homeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && home[0] == '/' ? fs::path(home) : fs::path("/");
}

const char* testConfiguration() {
  return std::getenv(kTestConfigVariable);
}

// The receipt's "root" when it is a string.
std::optional<std::string> receiptRoot(std::string_view component) {
  const auto receipt = TLInstallReceipt(component);
  if (!receipt)
    return std::nullopt;
  const auto found = receipt->find("root");
  if (found == receipt->end() || !found->second.Is<std::string>())
    return std::nullopt;
  return *found->second.Get<std::string>();
}

}  // namespace

fs::path TLInstallReceiptFolder() {
  return homeFolder() / "Library/Application Support/org.tolvane.maintenance";
}

std::optional<platform::PropertyDictionary> TLInstallReceipt(std::string_view component) {
  if (testConfiguration() != nullptr)
    return std::nullopt;
  try {
    platform::PropertyValue value = catalog::ReadPropertyListFile(
        TLInstallReceiptFolder() / (std::string(component) + ".plist"));
    if (const auto* dictionary = value.Get<platform::PropertyDictionary>())
      return *dictionary;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

fs::path TLActiveDataRoot() {
  if (const char* configuration = testConfiguration(); configuration && configuration[0] != 0)
    return fs::path(configuration).parent_path();
  if (const auto root = receiptRoot("base"); root && fs::path(*root).is_absolute())
    return *root;
  return homeFolder() / "Library/Application Support/Tolvane";
}

fs::path TLActiveConfiguration() {
  if (const char* configuration = testConfiguration(); configuration && configuration[0] != 0)
    return configuration;
  return TLActiveDataRoot() / "config.txt";
}

fs::path TLActiveModel(const fs::path& resources) {
  const auto root = receiptRoot("sentence");
  const fs::path extension =
      root && fs::path(*root).is_absolute() ? fs::path(*root) : TLActiveDataRoot() / "整句扩展";
  fs::path candidate = extension / kModelFile;
  if (root)
    return candidate;
  std::error_code error;
  const fs::path bundled = resources / kModelFile;
  return fs::exists(bundled, error) ? bundled : candidate;
}

}  // namespace tolvane::frontend
