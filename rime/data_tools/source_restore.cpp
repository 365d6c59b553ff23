// Restoring staged user sources: one atomic swap per file after a backup of the current sources,
// rolled back when anything else changed the folder meanwhile.

#include "platform/exclusive_file.h"
#include "platform/random_uuid.h"
#include "rime/data_tools/data_tool_files.h"
#include "rime/rime_source_tools.h"
#include "rime/rime_text.h"

namespace tolvane::rime {
namespace fs = std::filesystem;
using namespace data_tool_files;

namespace {

// What a target looked like before the backup and before any write. PublishOne compares against it
// to notice outside changes.
struct Planned {
  fs::path target;
  // Empty when the target gave no stamp; PublishOne then treats the file as new.
  std::optional<std::string> stamp;
  std::string identity;
};

struct Published {
  fs::path target;
  // For a new target this path was renamed away, so it is used only when existed is set.
  fs::path old;  // the previous file after a swap
  bool existed = false;
  std::string stamp;
};

// Undoes the published files; answers whether anything had to be left as it is.
bool RollBack(const std::vector<Published>& published, const std::vector<fs::path>& created) {
  bool kept = false;
  for (auto it = published.rbegin(); it != published.rend(); ++it) {
    std::error_code error;
    if (Stamp(it->target) != it->stamp) {
      kept = true;
    } else if (it->existed) {
      // The swap brings the previous file back and leaves the restored one under the old path,
      // where it is deleted. If the swap fails, the deletion is skipped, because the old path then
      // still holds the user's previous content.
      kept |= static_cast<bool>(platform::SwapPaths(it->target, it->old)) ||
              !fs::remove(it->old, error);
    } else {
      kept |= !fs::remove(it->target, error);
    }
  }
  RemoveCreated(created);
  return kept;
}

void PublishOne(const TLPreparedRimeSources& prepared, const fs::path& user,
                const std::string& relative, const Planned& plan, std::vector<Published>& published,
                std::vector<fs::path>& created) {
  // The plans were made before the backup and before the earlier files were published, so a change
  // during either shows up here.
  if (Stamp(plan.target) != plan.stamp)
    Fail("目标配置已被其他操作修改，停止恢复。");
  CreateParents(user, relative, created);
  // The copy sits in the target's own folder, so publishing is a swap or rename within one
  // directory.
  fs::path copy = plan.target.parent_path() / (".restore-" + platform::RandomUuidString());
  std::error_code error;
  fs::copy_file(prepared.stage() / relative, copy, error);
  if (error)
    Fail(error.message());
  // Copying takes time, so the stamp is checked once more just before publishing. Nothing has been
  // replaced yet, and only the copy needs removing.
  if (Stamp(plan.target) != plan.stamp) {
    fs::remove(copy, error);
    Fail("准备发布期间目标配置被外部修改，停止恢复。");
  }
  bool existed = plan.stamp.has_value();
  // A swap keeps the previous file under the copy's name for a later rollback. A new file has
  // nothing to keep, so it is moved by an exclusive rename.
  auto failed = existed ? platform::SwapPaths(copy, plan.target)
                        : platform::RenameExclusively(copy, plan.target);
  if (failed) {
    fs::remove(copy, error);
    Fail("无法发布恢复文件。");
  }
  // Recorded before the next check, so that if the check throws, this file is rolled back with the
  // others.
  published.push_back({plan.target, copy, existed, Stamp(plan.target).value_or("")});
  // After the swap, the copy's path holds whatever was at the target at that instant. A differing
  // identity means it was edited between the last stamp check and the swap.
  if (existed && ContentIdentity(copy) != plan.identity) {
    Fail("交换期间目标配置被外部修改，将保留修改并回退恢复。");
  }
}

RestoredRimeSources Restore(const TLPreparedRimeSources& prepared, const fs::path& shared,
                            const fs::path& userIn, const fs::path& destination) {
  if (prepared.fileNames().empty() || prepared.stage().empty())
    Fail("没有已准备的源配置。");
  fs::path user = PlainDirectory(userIn);
  PlainDirectory(prepared.stage());
  const char* unsafe = "目标包含目录、链接或特殊文件，未恢复。";
  // All targets are checked and planned before the first write, so an unsuitable one stops the
  // restore with the folder unchanged. Plans keep the order of fileNames, which the publishing
  // loop relies on to pair them by index.
  std::vector<Planned> plans;
  for (const auto& relative : prepared.fileNames()) {
    CheckParents(user, relative, unsafe);
    fs::path target = user / relative;
    auto status = fs::symlink_status(target);
    if (fs::exists(status) && !fs::is_regular_file(status))
      Fail(unsafe);
    plans.push_back({target, Stamp(target), ContentIdentity(target)});
  }
  platform::Error backupError;
  auto backup = TLExportRimeSources(shared, user, destination, &backupError);
  if (!backup)
    Fail(backupError.message.empty() ? "恢复前备份失败。" : backupError.message);
  std::vector<Published> published;
  std::vector<fs::path> created;
  try {
    for (std::size_t i = 0; i < plans.size(); ++i) {
      PublishOne(prepared, user, prepared.fileNames()[i], plans[i], published, created);
    }
  } catch (const std::exception& failure) {
    bool kept = RollBack(published, created);
    std::string message = std::string(failure.what()) + " 恢复前备份：" + backup->string() + "。";
    if (kept)
      message += "部分文件无法回退或已被外部改动，请保留现场并使用备份核对。";
    Fail(message);
  }
  // The previous files are held until every target is published, since RollBack needs them.
  // Failing to delete one no longer affects the result.
  for (const auto& file : published) {
    std::error_code ignored;
    if (file.existed)
      fs::remove(file.old, ignored);
  }
  return {published.size(), *backup};
}

}  // namespace

std::optional<RestoredRimeSources> TLRestoreRimeSources(const TLPreparedRimeSources& prepared,
                                                        const fs::path& shared,
                                                        const fs::path& user,
                                                        const fs::path& backupDestination,
                                                        platform::Error* error) {
  return AtBoundary(error, "TolvaneRimeRestore", "源配置恢复异常。",
                    [&] { return Restore(prepared, shared, user, backupDestination); });
}

}  // namespace tolvane::rime
