// Construction and the end of the catalog.
#include "catalog/schema_catalog/schema_catalog.h"

#include "catalog/library/user_schema_loader.h"
#include "platform/distributed_notification_center.h"

namespace tolvane::catalog {

namespace fs = std::filesystem;

std::unique_ptr<TolvaneSchemaCatalog> TLCatalog;

// The steps in the body depend on their order: the library is discovered and the stored settings
// are read before the start-up schema loads, and the background preparation starts only after that
// load. If the load throws, the destructor below does not run, since the object was never
// completed, but its members are still destroyed.
TolvaneSchemaCatalog::TolvaneSchemaCatalog(fs::path tables, fs::path model, fs::path preferences,
                                           bool prepareInBackground, CatalogServices services)
    : shared_{std::move(tables), std::move(preferences), prepareInBackground, std::move(services),
              this},
      publication_(*this, shared_),
      applied_(*this, shared_, publication_),
      library_(*this, shared_, loaded_, reloads_),
      reloads_(*this, shared_, loaded_, library_, modelPolicy_),
      modelPolicy_(*this, shared_, loaded_, reloads_, library_, std::move(model)),
      queries_(*this, shared_, loaded_, library_, reloads_, modelPolicy_),
      preparation_(*this, shared_, loaded_, library_, reloads_, modelPolicy_, applied_),
      commits_(*this, shared_, applied_),
      constructionQueue_(std::make_unique<platform::SerialQueue>(kConstructionQueueLabel)) {
  // The collaborators hold shared_ by reference, so they see this default too. It is set before
  // any step that can load, because calling an empty std::function throws.
  if (!shared_.services.loadSchema) {
    shared_.services.loadSchema = TLLoadUserSchema;
  }
  platform::AssertMainThread("Schema catalog belongs to the main thread");
  observeOtherProcesses();
  library_.discover();
  modelPolicy_.readModelFormat();
  if (shared_.prepareModels) {
    modelPolicy_.createReranker();
  }
  applied_.readAtStart();
  library_.startWatches();
  preparation_.loadStartupSchema();
  preparation_.startBackgroundPreparation();
  modelPolicy_.refreshNeuralPolicy();
}

TolvaneSchemaCatalog::~TolvaneSchemaCatalog() {
  // Blocks check this token on the main thread, where the catalog also ends, so from here on none
  // of them reaches a member.
  shared_.alive.reset();
  constructionQueue_.reset();  // its queued blocks use constructionMaps_, destroyed before it
  distributedObservers_.clear();
}

void TolvaneSchemaCatalog::observeOtherProcesses() {
  // Each observer keeps a weak copy beside the raw this and tests it before touching the catalog,
  // so a notice delivered after the token is reset does nothing.
  std::weak_ptr<bool> alive = shared_.alive;
  auto& bus = platform::DistributedNotificationCenter::Default();
  distributedObservers_.push_back(
      bus.AddObserver(kModelsChangedDistributed, shared_.preferences.string(),
                      [alive, this](const platform::DistributedNotification&) {
                        if (alive.lock()) {
                          installedModelChanged();
                        }
                      }));
  distributedObservers_.push_back(
      bus.AddObserver(kLexiconChangedDistributed, shared_.preferences.string(),
                      [alive, this](const platform::DistributedNotification& notice) {
                        if (alive.lock()) {
                          externalLexiconChanged(notice.userInfo);
                        }
                      }));
}

}  // namespace tolvane::catalog
