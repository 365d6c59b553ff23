/*
 * Builds the catalog's library path and local notices, and gives work bound for the main queue a
 * check that the catalog still exists.
 */
#include "catalog/schema_catalog/catalog_shared.h"

#include "catalog/library/native_schema_library.h"
#include "platform/dispatch.h"
#include "platform/notification_center.h"

namespace tolvane::catalog {

std::filesystem::path CatalogShared::libraryFolder() const {
  return TLNativeSchemaLibrary(preferences);
}

void CatalogShared::post(const char* name, nlohmann::json userInfo) const {
  platform::NotificationCenter::Default().Post({name, sender, std::move(userInfo)});
}

void OnMainWhileAlive(std::weak_ptr<bool> alive, std::function<void()> work) {
  platform::AsyncMain([alive = std::move(alive), work = std::move(work)] {
    // Tested inside the block, since the catalog may end while the block waits in the queue.
    if (alive.lock()) {
      work();
    }
  });
}

}  // namespace tolvane::catalog
