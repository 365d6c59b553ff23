/*
 * Works out two paths, the configuration file and the model file, from the environment, an install
 * receipt and the data root.
 */
#include "frontend/urls/install_receipt.h"

#include <cstdlib>
#include <string>

namespace tolvane::frontend {
namespace fs = std::filesystem;
namespace {

// The receipt's "root" when it is a string.
std::optional<std::string> receiptRoot(std::string_view component) {
  // A missing receipt, a missing key and a value of another type all count as no root.
  const auto receipt = TLInstallReceipt(component);
  if (!receipt)
    return std::nullopt;
  const auto found = receipt->find("root");
  if (found == receipt->end() || !found->second.Is<std::string>())
    return std::nullopt;
  return *found->second.Get<std::string>();
}

}  // namespace

fs::path TLActiveConfiguration() {
  if (const char* configuration = std::getenv(kTestConfigVariable);
      configuration && configuration[0] != 0)
    return configuration;
  return TLActiveDataRoot() / "config.txt";
}

fs::path TLActiveModel(const fs::path& resources) {
  const auto root = receiptRoot("sentence");
  // A relative root is replaced by the data root's folder, yet it still counts as named, so the
  // bundled file is not considered.
  const fs::path extension =
      root && fs::path(*root).is_absolute() ? fs::path(*root) : TLActiveDataRoot() / "整句扩展";
  fs::path candidate = extension / kModelFile;
  if (root)
    return candidate;
  // With the error overload a failed lookup does not throw; it counts as not existing.
  std::error_code error;
  const fs::path bundled = resources / kModelFile;
  return fs::exists(bundled, error) ? bundled : candidate;
}

}  // namespace tolvane::frontend
