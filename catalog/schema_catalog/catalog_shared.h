#pragma once

// What every part of the schema catalog shares: the files it was made with, the services of the
// layers above, its mode, and the token that its blocks bound for the main queue hold.

#include <filesystem>
#include <functional>
#include <memory>

#include "catalog/schema_catalog/catalog_services.h"
#include "catalog/settings/settings_document.h"

namespace tolvane::catalog {

// The schema selected while the settings name none, and the start-up load's fallback.
inline constexpr char kDefaultSchemaName[] = "桐码单字";

struct CatalogShared {
  std::filesystem::path tables;       // the data root's "码表"
  std::filesystem::path preferences;  // the settings file "config.txt"
  bool prepareModels = false;         // service mode: everything is prepared in the background
  CatalogServices services;
  const void* sender = nullptr;  // the object of the catalog's local notices
  // Weakly held by every block bound for the main queue; reset first when the catalog ends.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  // The native schema library beside the settings file.
  std::filesystem::path libraryFolder() const;
  // Posts a local notice with the catalog as its object.
  void post(const char* name, nlohmann::json userInfo = nlohmann::json::object()) const;
};

// Runs `work` on the main queue unless the catalog is gone by then (`alive` expired). Take
// `alive` on the main thread, before the work leaves it.
void OnMainWhileAlive(std::weak_ptr<bool> alive, std::function<void()> work);

}  // namespace tolvane::catalog
