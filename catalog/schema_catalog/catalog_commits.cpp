// Settings commits, schema selection and skin removal: every settings writer of the catalog,
// serialised with the other processes of the data root on the settings lock.
#include "catalog/schema_catalog/catalog_commits.h"

#include <system_error>

#include "catalog/data_directory/data_layout_support.h"
#include "catalog/profile/profile_files.h"
#include "catalog/schema_catalog/applied_settings.h"
#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/settings/selection_key_store.h"
#include "core/table/settings/atomic_file_write.h"
#include "core/table/settings/private_folders.h"
#include "platform/distributed_notification_center.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

// Always returns false, so a caller can report and fail in one statement; a null `error` drops the
// message.
bool Refuse(platform::Error* error, int code, std::string message) {
  if (error) {
    *error = SettingsError(code, std::move(message));
  }
  return false;
}

// "selection.json" beside "config.txt"; the older single-file form keeps the selection inside.
fs::path SelectionFile(const fs::path& settings) {
  return settings.filename() == kProfileConfigName ? settings.parent_path() / kProfileSelectionName
                                                   : settings;
}

// Completes a group left by an interrupted write, so that what is kept for a rollback is what
// readers see.
bool CompletePendingGroup(const fs::path& settings, platform::Error* error) {
  std::error_code ignored;
  if (settings.filename() != kProfileConfigName ||
      !fs::exists(settings.parent_path() / kProfileJournalName, ignored)) {
    return true;
  }
  std::optional<SettingsDocument> current = TLReadProfile(settings, error);
  return current && TLWriteProfile(settings, *current, error);
}

// The selection file's bytes, nothing when it does not exist; false when it cannot be read.
bool KeepSelectionFile(const fs::path& file, std::optional<std::string>& kept,
                       platform::Error* error) {
  std::error_code code;
  // symlink_status does not follow links, so a dangling link goes on to the read and is not
  // recorded as missing; recorded so, it would be deleted by a later restore.
  if (!fs::exists(fs::symlink_status(file, code))) {
    kept.reset();
    return true;
  }
  kept = TLReadWholeFile(file, code);
  return kept || platform::FailPosix(error, code);
}

// Nothing kept means the file did not exist before, so restoring removes it. A file already gone
// counts as success, since remove sets no error code for it.
bool RestoreSelectionFile(const fs::path& file, const std::optional<std::string>& kept) {
  if (kept) {
    return core::WriteFileAtomically(file, *kept, core::NewFile::kPrivate);
  }
  std::error_code code;
  fs::remove(file, code);
  return !code;
}

}  // namespace

CatalogCommits::CatalogCommits(TolvaneSchemaCatalog& catalog, const CatalogShared& shared,
                               AppliedSettings& applied)
    : catalog_(catalog), shared_(shared), applied_(applied) {}

// Gathers the catalog state a commit needs into one value, so that the background commit works
// from it without reading the catalog off the main thread.
CommitContext CatalogCommits::commitContext() const {
  return {catalog_.names(), catalog_.selectedName(), catalog_.lastOrdinaryName(),
          shared_.services.skins.skinURL};
}

void CatalogCommits::postSettingsChanged() {
  shared_.post(kSettingsChangedNotification);
  platform::DistributedNotificationCenter::Default().Post(
      {kSettingsChangedDistributed, shared_.preferences.string(), nlohmann::json::object()});
}

bool CatalogCommits::commitChanges(const SettingsChanges& changes, platform::Error* error) {
  return commitChangesWithSelectionBaseline(changes, std::nullopt, error);
}

bool CatalogCommits::commitChangesWithSelectionBaseline(
    const SettingsChanges& changes, const std::optional<std::string>& selectionBaseline,
    platform::Error* error) {
  // Only the selection keys are compared on this path: the single string is wrapped as a baseline
  // with one key. Without it the commit has no baseline at all.
  if (!selectionBaseline) {
    return commitChangesWithSettingsBaseline(changes, nullptr, error);
  }
  const SettingsSnapshot baseline = {{"ordinarySelectionKeys", *selectionBaseline}};
  return commitChangesWithSettingsBaseline(changes, &baseline, error);
}

bool CatalogCommits::commitChangesWithSettingsBaseline(const SettingsChanges& changes,
                                                       const SettingsSnapshot* baseline,
                                                       platform::Error* error) {
  // Empty changes succeed without taking the lock, writing or posting anything.
  if (changes.empty()) {
    return true;
  }
  return saveChanges(changes, false, baseline, error);
}

bool CatalogCommits::saveChanges(const SettingsChanges& changes, bool toggleHidden,
                                 const SettingsSnapshot* baseline, platform::Error* error) {
  // The lock lives until this function returns, so it covers the write and also the applying and
  // posting in commitLocked.
  std::optional<platform::FileLock> lock = TrySettingsLock(shared_.preferences);
  if (!lock) {
    return Refuse(error, kSettingsLockBusyCode, "设置正在由其他进程保存或无法写入，请稍后重试。");
  }
  return commitLocked(changes, toggleHidden, baseline, error);
}

// The lock is not taken here because saveSelection already holds it around its own checks and
// calls this in the middle.
bool CatalogCommits::commitLocked(const SettingsChanges& changes, bool toggleHidden,
                                  const SettingsSnapshot* baseline, platform::Error* error) {
  std::optional<SettingsDocument> committed = CommitSettingsLocked(
      shared_.preferences, changes, baseline, toggleHidden, commitContext(), error);
  if (!committed) {
    return false;
  }
  // A switch being staged applies its result only once the composition has been retired.
  if (!stagingSelection_) {
    applied_.applyCommitted(*committed);
    postSettingsChanged();
  }
  return true;
}

void CatalogCommits::commitChangesAsync(const SettingsChanges& changes,
                                        std::optional<SettingsSnapshot> baseline,
                                        SettingsCommitCompletion completion) {
  if (changes.empty()) {
    // Even with nothing to do, the completion runs through the main queue and not inside this
    // call, so callers see the same order in both cases.
    platform::AsyncMain([completion = std::move(completion)] {
      if (completion) {
        completion(true, std::nullopt);
      }
    });
    return;
  }
  // The skin library is asked on the main thread; the background commit gets its answer.
  CommitContext context = commitContext();
  if (auto skin = changes.find("skin"); skin != changes.end() && skin->is_string()) {
    const std::string name = skin->get<std::string>();
    const std::optional<fs::path> file = context.skinURL ? context.skinURL(name) : std::nullopt;
    // The answer is fixed for the one skin being saved; a question about any other name gets
    // nothing.
    context.skinURL = [name, file](const std::string& asked) {
      return asked == name ? file : std::nullopt;
    };
  }
  // `this` may be gone by the time the work finishes. The background part uses only captured
  // copies, and `this` is touched on the main thread after `alive` has been checked.
  std::weak_ptr<bool> alive = shared_.alive;
  platform::AsyncGlobal(
      platform::QueueClass::kUtility,
      [alive, this, changes, baseline = std::move(baseline), context = std::move(context),
       settings = shared_.preferences, completion = std::move(completion)] {
        platform::Error error;
        std::optional<SettingsDocument> committed;
        // The settings folder must exist before the lock is tried; if it cannot be created, the
        // lock is skipped and the POSIX error is what the completion receives.
        const std::error_code created = core::CreatePrivateFolders(settings.parent_path());
        if (created) {
          platform::FailPosix(&error, created);
        } else if (std::optional<platform::FileLock> lock = WaitForSettingsLock(settings)) {
          committed = CommitSettingsLocked(settings, changes, baseline ? &*baseline : nullptr,
                                           false, context, &error);
        } else {
          error = SettingsError(kSettingsLockBusyCode,
                                "无法取得设置写锁（最多等待2秒），草稿已保留，请重试。");
        }
        const bool success = committed.has_value();
        platform::AsyncMain([alive, this, success, error, completion] {
          // The completion below runs even when the catalog is gone, since the write itself has
          // happened; only applying and posting are skipped.
          if (alive.lock() && success) {
            applied_.setSettingsApplyError(std::nullopt);
            // Reads the files again instead of applying `committed`: the lock has been released by
            // now, and a later write by another process is then picked up as well.
            applied_.reloadPreferences();
            postSettingsChanged();
          }
          if (completion) {
            completion(success, success ? std::nullopt : std::optional<platform::Error>(error));
          }
        });
      });
}

bool CatalogCommits::toggleHiddenCandidates(platform::Error* error) {
  // Calls saveChanges directly because the change object is empty; commitChanges would return true
  // without toggling anything.
  return saveChanges(SettingsChanges::object(), true, nullptr, error);
}

bool CatalogCommits::saveAppearance(const std::string& skin, bool vertical, double fontSize) {
  // The three values go in one commit, so they are accepted or refused together. The null error
  // means the caller learns only success or failure.
  return commitChanges({{"skin", skin}, {"vertical", vertical}, {"fontSize", fontSize}}, nullptr);
}

bool CatalogCommits::saveSelection(const std::string& name) {
  return commitChanges({{"schema", name}}, nullptr);
}

// Switches schema in two stages under one lock: write the new name, then let `retire` end the
// composition. Only when that succeeds are the settings applied and posted; otherwise the kept
// selection file is put back.
bool CatalogCommits::saveSelection(const std::string& name, const std::string& expected,
                                   const std::optional<std::string>& revision,
                                   const SelectionRetireBlock& retire, platform::Error* error) {
  // `retire` is the caller's code and may come back here while a switch is staged. Refusing keeps
  // the inner call from clearing the flag and from taking a half-made switch as its starting
  // point.
  if (!retire || stagingSelection_) {
    return Refuse(error, kSettingsRefusedCode, "方案切换正在进行。");
  }
  // Held to the end, so no other process using the lock can write between the comparison, the
  // commit and a restore.
  std::optional<platform::FileLock> lock = TrySettingsLock(shared_.preferences);
  if (!lock) {
    return Refuse(error, kSettingsRefusedCode, "设置正在保存，请稍后再切换。");
  }
  const fs::path selection = SelectionFile(shared_.preferences);
  std::optional<std::string> kept;
  // The order matters: bytes kept before the pending group was completed could be older than what
  // readers see, and a restore would bring them back.
  if (!CompletePendingGroup(shared_.preferences, error) ||
      !KeepSelectionFile(selection, kept, error)) {
    return false;
  }
  std::optional<SettingsDocument> stored = TLReadProfile(shared_.preferences, error);
  if (!stored) {
    return false;
  }
  const auto schema = stored->find("schema");
  const std::string current = schema != stored->end() && schema->is_string()
                                  ? schema->get<std::string>()
                                  : catalog_.selectedName();
  // `expected` is compared with the stored name, so a switch by another process is noticed even
  // before this one has re-read the settings. The catalog's own selection counts only when the
  // file holds no string for "schema".
  if (current != expected) {
    return Refuse(error, kSettingsRefusedCode, "方案已被其他窗口修改，请重新选择。");
  }
  const auto storedRevision = stored->find("selectionRevision");
  const std::string currentRevision = storedRevision != stored->end() && storedRevision->is_string()
                                          ? storedRevision->get<std::string>()
                                          : "";
  // Without a revision this check is skipped. An empty one demands that none is stored: "" against
  // a stored "r2" is refused, as is "r1" against "r2".
  if (revision && *revision != currentRevision) {
    return Refuse(error, kSettingsRefusedCode, "已有更新的方案选择，已取消此前的延迟切换。");
  }
  // While this is set, commitLocked writes but neither applies nor posts, so the catalog still
  // holds the old choices when `retire` runs.
  stagingSelection_ = true;
  if (!commitLocked({{"schema", name}}, false, nullptr, error)) {
    stagingSelection_ = false;
    return false;
  }
  const bool retired = retire();
  // Cleared on both outcomes, as on the failed commit above; left set, it would refuse each later
  // switch and stop synchronous commits from being applied.
  stagingSelection_ = false;
  if (retired) {
    applied_.reloadPreferences();
    postSettingsChanged();
    return true;
  }
  // No reload is needed here, because the staged name never reached the applied choices. The
  // message tells whether the file could be put back.
  return Refuse(error, kSettingsRefusedCode,
                RestoreSelectionFile(selection, kept)
                    ? "文档状态已改变，未切换方案；原方案设置已恢复。"
                    : "未能清除组字，且恢复方案设置失败。请检查设置文件后重新选择方案。");
}

void CatalogCommits::transferSelectionKeys(std::optional<std::string> keys, std::string baseline,
                                           SelectionKeysTransferCompletion completion) {
  std::weak_ptr<bool> alive = shared_.alive;
  platform::AsyncGlobal(
      platform::QueueClass::kUtility,
      [alive, this, keys = std::move(keys), baseline = std::move(baseline),
       settings = shared_.preferences, completion = std::move(completion)] {
        platform::Error error;
        // Without `keys` this only reads the stored ones and `baseline` goes unused. A read
        // reports its result through the same completion but causes no reload and no notification,
        // as `saved` stays false.
        std::optional<std::string> result =
            keys ? TLSaveSelectionKeysAtURL(TLProfileAccess(), settings, *keys, baseline, &error)
                 : TLReadSelectionKeysAtURL(TLProfileAccess(), settings, &error);
        const bool saved = keys && result;
        platform::AsyncMain([alive, this, saved, result, error, completion] {
          if (alive.lock() && saved) {
            applied_.reloadPreferences();
            postSettingsChanged();
          }
          if (completion) {
            completion(result, result ? std::nullopt : std::optional<platform::Error>(error));
          }
        });
      });
}

std::optional<fs::path> CatalogCommits::archiveSkin(const std::string& name,
                                                    platform::Error* error) {
  // Kept until the skin has been archived, so that no other process using the lock can select it
  // between the check and the removal.
  std::optional<platform::FileLock> lock = TrySettingsLock(shared_.preferences);
  if (!lock) {
    Refuse(error, kSettingsRefusedCode, "设置或皮肤正在由其他进程修改，请稍后重试。");
    return std::nullopt;
  }
  // If the settings cannot be read, the skin in use is unknown and nothing is removed. The read's
  // own error is dropped for the message below.
  std::optional<SettingsDocument> stored = TLReadProfile(shared_.preferences, nullptr);
  if (!stored || !stored->is_object()) {
    Refuse(error, kSettingsRefusedCode, "配置文件损坏，无法确认正在使用的皮肤，未移除。");
    return std::nullopt;
  }
  std::string inUse = catalog_.skinName();
  if (auto skin = stored->find("skin"); skin != stored->end()) {
    if (!skin->is_string()) {
      Refuse(error, kSettingsRefusedCode, "皮肤配置无效，未移除。");
      return std::nullopt;
    }
    // The stored skin overrides the catalog's: with "A" applied here and "B" in the file, "B" is
    // refused and "A" may go. The applied skin counts only when the file has no "skin".
    inUse = skin->get<std::string>();
  }
  if (name == inUse) {
    Refuse(error, kSettingsRefusedCode, "此皮肤正在使用，请先选择其他皮肤并保存。");
    return std::nullopt;
  }
  // The skin library's function is optional, and calling an empty std::function would throw.
  if (!shared_.services.skins.archiveSkin) {
    Refuse(error, kSettingsRefusedCode, "皮肤库不可用，未移除。");
    return std::nullopt;
  }
  return shared_.services.skins.archiveSkin(name, error);
}

}  // namespace tolvane::catalog
