// Rediscovery of the native schema library and the watches that start it.
#include "catalog/schema_catalog/schema_rediscovery.h"

#include <algorithm>
#include <exception>

#include "catalog/library/native_schema_library.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/schema_catalog/schema_reloads.h"
#include "platform/dispatch.h"

namespace tolvane::catalog {

namespace fs = std::filesystem;
using platform::QueueClass;

SchemaRediscovery::SchemaRediscovery(TolvaneSchemaCatalog& catalog, const CatalogShared& shared,
                                     LoadedSchemas& loaded, SchemaReloads& reloads)
    : catalog_(catalog), shared_(shared), loaded_(loaded), reloads_(reloads) {}

// Works on the calling thread and treats a failed scan as an empty one, whereas
// finishRediscovery() keeps the earlier lists after a failure. The stamps read here are the
// baseline for the first reloadRestamped().
void SchemaRediscovery::discover() {
  const std::vector<std::string> discovered =
      TLDiscoverNativeSchemas(shared_.preferences).value_or(std::vector<std::string>{});
  nativeNames_ = TLOrderedNativeSchemas(shared_.tables, shared_.preferences, discovered);
  nativeSourceStamps_ = TLNativeSchemaStamps(shared_.preferences, discovered)
                            .value_or(std::map<std::string, std::string>{});
}

void SchemaRediscovery::startWatches() {
  std::weak_ptr<bool> alive = shared_.alive;
  nativeSourceWatch_ = std::make_unique<TLNativeSchemaWatch>(
      TLNativeSchemaLibrary(shared_.preferences), [alive, this] {
        if (alive.lock()) {
          refreshNativeSchemas();
        }
      });
  std::vector<std::string> watched;
  // Taken from the catalog's full list, so built-in schemas and a selected one without a folder
  // are watched too.
  for (const std::string& name : catalog_.names()) {
    if (!catalog_.isRime(name)) {
      watched.push_back(name);
    }
  }
  replaceUserLexiconWatch(watched);
}

bool SchemaRediscovery::lists(std::string_view name) const {
  return std::find(nativeNames_.begin(), nativeNames_.end(), name) != nativeNames_.end();
}

// Scans in the background, one scan at a time. Three calls during a running scan only set the flag
// and lead to a single further scan, which sees the changes of all three.
void SchemaRediscovery::refreshNativeSchemas() {
  if (nativeSourceWatch_) {
    nativeSourceWatch_->updateWatch();
  }
  reloads_.refreshPinyinLexicon();
  if (refreshingNative_) {
    refreshNativeAgain_ = true;
    return;
  }
  refreshingNative_ = true;
  std::weak_ptr<bool> alive = shared_.alive;
  platform::AsyncGlobal(QueueClass::kUtility, [preferences = shared_.preferences, alive, this] {
    // The optionals keep a failed scan apart from a library that is really empty; only the latter
    // may remove schemas.
    std::optional<std::vector<std::string>> discovered;
    std::optional<std::map<std::string, std::string>> stamps;
    try {
      discovered = TLDiscoverNativeSchemas(preferences);
      if (discovered) {
        stamps = TLNativeSchemaStamps(preferences, *discovered);
      }
    } catch (...) {
      discovered.reset();
    }
    platform::AsyncMain(
        [alive, this, discovered = std::move(discovered), stamps = std::move(stamps)]() mutable {
          // Checked on the main queue before this is used, since the catalog may have gone during
          // the scan.
          if (alive.lock()) {
            finishRediscovery(std::move(discovered), std::move(stamps));
          }
        });
  });
}

void SchemaRediscovery::finishRediscovery(
    std::optional<std::vector<std::string>> discovered,
    std::optional<std::map<std::string, std::string>> stamps) {
  // Cleared first: the repeat at the end goes through refreshNativeSchemas(), which would
  // otherwise take the scan for still running and only set the flag again.
  refreshingNative_ = false;
  if (discovered && stamps) {
    std::vector<std::string> ordered =
        TLOrderedNativeSchemas(shared_.tables, shared_.preferences, *discovered);
    const bool changed = ordered != nativeNames_;
    // The old lists are moved out and the new ones put in place before the steps below, because
    // lists() and reloadRestamped() read the members.
    const std::vector<std::string> oldNames = std::move(nativeNames_);
    const std::map<std::string, std::string> oldStamps = std::move(nativeSourceStamps_);
    nativeNames_ = std::move(ordered);
    nativeSourceStamps_ = std::move(*stamps);
    if (changed) {
      dropRemoved(oldNames);
      replaceUserLexiconWatch(nativeNames_);
    }
    // Runs even if the names are the same, since an edited source changes its stamp and not its
    // name.
    reloadRestamped(oldStamps);
    if (changed) {
      shared_.post(kNativeSchemasChangedNotification);
    }
  }
  // Also reached after a failed scan, so a request that arrived meanwhile is not lost.
  if (refreshNativeAgain_) {
    refreshNativeAgain_ = false;
    refreshNativeSchemas();
  }
}

// Clears the state of sentence schemas that have left the list; tables of ordinary schemas are not
// dropped here. The epoch is renewed so that results of work begun earlier no longer count.
void SchemaRediscovery::dropRemoved(const std::vector<std::string>& oldNames) {
  for (const std::string& name : oldNames) {
    if (!lists(name) && catalog_.isSentence(name)) {
      loaded_.newEpoch(name);
      loaded_.forgetPreparation(name);
      loaded_.drop(name);
      reloads_.stopPreparing(name);
    }
  }
}

void SchemaRediscovery::reloadRestamped(const std::map<std::string, std::string>& oldStamps) {
  const std::vector<std::string> listed = nativeNames_;
  for (const std::string& name : listed) {
    const auto before = oldStamps.find(name);
    const auto after = nativeSourceStamps_.find(name);
    const bool hadBefore = before != oldStamps.end();
    const bool hasAfter = after != nativeSourceStamps_.end();
    // A reload follows when a stamp appears, disappears or changes: none to "a" or "a" to "b"
    // reloads, "a" to "a" does not. The stamps are compared only after the inequality test has
    // shown that both exist.
    if ((hadBefore || hasAfter) && (hadBefore != hasAfter || before->second != after->second)) {
      reloads_.reloadUserSchema(name);
    }
  }
}

// The names are given when a watch is made, so a changed list needs a new watch. Without the
// service the pointer stays null, which the two methods below allow for.
void SchemaRediscovery::replaceUserLexiconWatch(const std::vector<std::string>& names) {
  if (!shared_.services.userLexiconWatch) {
    return;
  }
  std::weak_ptr<bool> alive = shared_.alive;
  userLexiconWatch_ = shared_.services.userLexiconWatch(
      shared_.libraryFolder(), names, [alive, this](const std::vector<std::string>& changed) {
        if (alive.lock()) {
          for (const std::string& name : changed) {
            reloads_.reloadUserSchema(name);
          }
        }
      });
}

void SchemaRediscovery::refreshUserLexicons() {
  if (userLexiconWatch_) {
    userLexiconWatch_->refresh();
  }
}

void SchemaRediscovery::acceptCurrentSchema(const std::string& name) {
  if (userLexiconWatch_) {
    userLexiconWatch_->acceptCurrentSchema(name);
  }
}

// Imports on a worker and reports on the main queue. The completion is called even if the catalog
// has gone by then; only the refresh depends on alive.
void SchemaRediscovery::importNativeSchemaDirectory(const fs::path& folder,
                                                    SchemaImportCompletion completion) {
  std::weak_ptr<bool> alive = shared_.alive;
  platform::AsyncGlobal(QueueClass::kUtility, [folder, preferences = shared_.preferences, alive,
                                               this, completion = std::move(completion)] {
    platform::Error error;
    std::optional<fs::path> imported;
    try {
      imported = TLImportNativeSchemaDirectory(folder, preferences, &error);
    } catch (const std::exception& failure) {
      // An exception takes the same form as a reported failure, so the completion has one kind of
      // error to handle.
      error = {std::string(kNativeImportErrorDomain), 1, failure.what()};
    }
    platform::AsyncMain([alive, this, imported, error, completion] {
      if (imported && alive.lock()) {
        // This only starts a scan. The completion below therefore runs before the imported schema
        // is in the list; kNativeSchemasChangedNotification tells when the list has changed.
        refreshNativeSchemas();
      }
      if (completion) {
        completion(imported, imported ? std::nullopt : std::optional<platform::Error>(error));
      }
    });
  });
}

}  // namespace tolvane::catalog
