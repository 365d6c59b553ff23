// The engine-facing user-dictionary tools: export, import merge, snapshot restore and batches.

#include <rime_levers_api.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "core/table/settings/atomic_file_write.h"
#include "platform/exclusive_file.h"
#include "platform/random_uuid.h"
#include "platform/text/utf8.h"
#include "rime/data_tools/data_tool_files.h"
#include "rime/rime_dictionary_targets.h"
#include "rime/rime_text.h"
#include "rime/rime_user_dictionary_tools.h"

namespace tolvane::rime {
namespace fs = std::filesystem;
using data_tool_files::AtBoundary;
using data_tool_files::Fail;
namespace {

// The two export limits bound one backup run; the two batch limits bound the snapshots read in one
// TLReadRimeSnapshotBatch call.
constexpr std::size_t kExportNameLimit = 256;
constexpr std::uint64_t kExportTotalLimit = 512ull * 1024 * 1024;
constexpr std::uint64_t kBatchTotalLimit = 256ull * 1024 * 1024;
constexpr std::size_t kBatchLimit = 64;
constexpr const char* kImportDomain = "TolvaneRimeImport";

[[noreturn]] void FailSystem(const std::error_code& error) {
  Fail(error.message());
}

// Checks each step down to the module's function table, since an engine build may lack any of
// them, and gives null if one is missing. Callers must still test each function they use, because
// the table itself may be shorter in another build.
RimeLeversApi* Levers(RimeApi* api) {
  if (!api || !RIME_API_AVAILABLE(api, find_module))
    return nullptr;
  RimeModule* module = api->find_module("levers");
  if (!module || !RIME_STRUCT_HAS_MEMBER(*module, module->get_api) || !module->get_api) {
    return nullptr;
  }
  return reinterpret_cast<RimeLeversApi*>(module->get_api());
}

// Covers walking the dictionary list as well as the text export, so the loop in ExportDictionaries
// can call the iterator functions without further tests.
bool HasExport(RimeLeversApi* levers) {
  return levers && RIME_API_AVAILABLE(levers, export_user_dict) &&
         RIME_API_AVAILABLE(levers, user_dict_iterator_init) &&
         RIME_API_AVAILABLE(levers, user_dict_iterator_destroy) &&
         RIME_API_AVAILABLE(levers, next_user_dict);
}

// Returns an empty string on success, with the content in bytes; otherwise the message to show,
// leaving bytes untouched.
std::string FileMessage(const char* tooLarge, const fs::path& file, std::uint64_t limit,
                        std::string& bytes) {
  struct stat info {};
  // lstat does not follow links, so a link to a suitable file is refused with the same message as
  // a file that is too large.
  if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > limit) {
    return tooLarge;
  }
  // The file may grow after the size check, so the Prepare functions test the byte count again.
  auto read = ReadBoundedFile(file, limit + 1);
  if (!read)
    return std::strerror(errno ? errno : EIO);
  bytes = std::move(*read);
  return {};
}

// The name becomes part of a file name in the stage, hence no separators and no leading dot. With
// ".userdict.txt" added, 240 units grow to at most 253. The caller passes the names already taken,
// so a duplicate can't overwrite an earlier file.
bool ExportNameUsable(const std::string& name, const std::set<std::string>& seen) {
  return !name.empty() && !name.starts_with(".") && platform::Utf16LengthOfUtf8(name) <= 240 &&
         name.find_first_of("/\\:") == std::string::npos && !HasControlCharacter(name) &&
         !seen.contains(name);
}

std::string SyncFolder(RimeApi* api) {
  char buffer[4096];
  // Zeroing first means that an engine that writes nothing yields an empty string, which ExportOne
  // reports as an unknown folder. The last byte is set again after the call so the text is always
  // terminated.
  std::memset(buffer, 0, sizeof buffer);
  api->get_user_data_sync_dir(buffer, sizeof buffer);
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

constexpr const char* kTextReadme =
    "Rime 用户词典文本备份\n"
    "由 librime export_user_dict 生成，清单记录对应词典标识和条目数。\n"
    "可供支持 Rime 用户词典文本导入的工具合并；这不是原生用户调整、方案源或数据库快照。\n"
    "文本仅包含有效词条、编码与提交次数，不含删除标记及完整学习统计。\n"
    "不包含方案、设置和同步目录；不得用“导入方案资源”或原生词库迁移读取。\n";
constexpr const char* kSnapshotReadme =
    "Rime 用户词典快照\n"
    "由 librime backup_user_dict 生成，保留删除标记、c/d/t 学习字段及元数据。\n"
    "生成时也会更新 Rime 同步目录中的同名快照。\n"
    "使用“恢复用户词典快照…”合并到快照内的目标词典，不清空目标，不保证恢复成某个历史时点。\n"
    "不包含方案和设置；各词典独立生成，非跨词典同一时刻快照。\n";

// One staged dictionary file; answers the manifest entry.
nlohmann::json ExportOne(RimeApi* api, RimeLeversApi* levers, const std::string& name,
                         const fs::path& stage, bool snapshot) {
  nlohmann::json entry = {{"dictionary", name}};
  fs::path staged;
  if (snapshot) {
    // The snapshot call takes no output path: the engine writes into its sync folder, and the file
    // is then copied from there into the stage. The text export below writes to the stage
    // directly.
    if (!levers->backup_user_dict(name.c_str()))
      Fail("无法生成 Rime 快照：" + name);
    std::string sync = SyncFolder(api);
    if (sync.empty())
      Fail("无法确定 Rime 快照目录。");
    fs::path made = fs::path(sync) / (name + ".userdb.txt");
    if (!fs::is_regular_file(fs::symlink_status(made)))
      Fail("快照未生成普通文件。");
    staged = stage / made.filename();
    std::error_code error;
    fs::copy_file(made, staged, error);
    if (error)
      FailSystem(error);
    // The snapshot call reports no entry count, so the manifest holds null instead of a number.
    entry["entries"] = nullptr;
  } else {
    staged = stage / (name + ".userdict.txt");
    // The result is the number of entries written, and a negative one means failure; 0 is accepted
    // as an empty dictionary.
    int count = levers->export_user_dict(name.c_str(), staged.c_str());
    if (count < 0)
      Fail("无法导出用户词典：" + name);
    entry["entries"] = count;
  }
  if (!fs::is_regular_file(fs::symlink_status(staged)))
    Fail("用户词典导出未生成普通文件。");
  entry["file"] = staged.filename().string();
  // ExportDictionaries reads this size back to keep its running total.
  entry["bytes"] = fs::file_size(staged);
  return entry;
}

// The engine's maintenance module, when it can export (and snapshot, when asked).
RimeLeversApi* ExportLevers(RimeApi* api, bool snapshot) {
  // Settles all the capability questions before ExportAll creates anything on disk, so an engine
  // without support leaves no trace in the destination.
  RimeLeversApi* levers = Levers(api);
  if (!levers)
    Fail("当前 Rime 未提供用户词典维护模块。");
  if (snapshot && (!RIME_API_AVAILABLE(levers, backup_user_dict) ||
                   !RIME_API_AVAILABLE(api, get_user_data_sync_dir))) {
    Fail("当前 Rime 不支持快照备份。");
  }
  if (!HasExport(levers))
    Fail("当前 Rime 用户词典导出接口不可用。");
  return levers;
}

// Each dictionary the iterator names, staged; answers the manifest's entries.
nlohmann::json ExportDictionaries(RimeApi* api, RimeLeversApi* levers,
                                  RimeUserDictIterator& iterator, const fs::path& stage,
                                  bool snapshot) {
  nlohmann::json dictionaries = nlohmann::json::array();
  std::set<std::string> seen;
  std::uint64_t total = 0;
  while (const char* next = levers->next_user_dict(&iterator)) {
    std::string name = next;
    // The count is tested before the name is added, so 256 dictionaries pass and the 257th fails.
    if (!ExportNameUsable(name, seen) || seen.size() >= kExportNameLimit) {
      Fail("用户词典名称无效、重复或超过 256 份，未发布备份。");
    }
    seen.insert(name);
    auto entry = ExportOne(api, levers, name, stage, snapshot);
    total += entry["bytes"].get<std::uint64_t>();
    // Sizes are known only once a file is staged, so the total can pass the limit by one file
    // before this stops the run. ExportAll then deletes the whole stage.
    if (total > kExportTotalLimit)
      Fail("导出总量超过 512 MiB，未发布备份。");
    dictionaries.push_back(std::move(entry));
  }
  return dictionaries;
}

// The manifest and the reader's note beside the staged files.
void WriteExportNotes(const fs::path& stage, const nlohmann::json& dictionaries,
                      const std::string& created, bool snapshot) {
  nlohmann::json manifest = {
      {"format", 1},
      {"product", "tolvane"},
      {"kind", snapshot ? "rime-user-dictionary-snapshot" : "rime-user-dictionary-text"},
      {"created", created},
      {"dictionaries", dictionaries}};
  if (auto failed =
          platform::CreateFileExclusively(stage / "备份清单.json", manifest.dump(2) + "\n")) {
    FailSystem(failed);
  }
  // This writer answers only true or false, so the reason is taken from errno straight away,
  // before another call can change it.
  if (!core::WriteFileAtomically(stage / "使用说明.txt",
                                 snapshot ? kSnapshotReadme : kTextReadme)) {
    FailSystem({errno, std::generic_category()});
  }
}

// Builds the backup in a hidden folder next to its final place and renames it once complete, so a
// finished backup name never shows a half-written folder. Any failure after the iterator is opened
// releases it and removes the stage.
fs::path ExportAll(RimeApi* api, const fs::path& destination, bool snapshot) {
  if (!data_tool_files::IsPlainDirectory(destination))
    Fail("请选择不含符号链接的可用导出目录。");
  std::error_code error;
  const fs::path canonical = fs::canonical(destination, error);
  RimeLeversApi* levers = ExportLevers(api, snapshot);
  RimeUserDictIterator iterator{};
  // A false result is treated as having no dictionaries. It is raised outside the try block, so
  // the iterator is not destroyed when it was never opened.
  if (!levers->user_dict_iterator_init(&iterator))
    Fail("当前没有可导出的 Rime 用户词典。");
  // The same identifier names the stage and the published folder, which keeps two exports within
  // the same second apart.
  std::string uuid = platform::RandomUuidString();
  fs::path stage = canonical / (".rime-user-backup-" + uuid);
  try {
    if (::mkdir(stage.c_str(), 0700) != 0)
      FailSystem({errno, std::generic_category()});
    std::string created = IsoTimeText();
    const nlohmann::json dictionaries = ExportDictionaries(api, levers, iterator, stage, snapshot);
    WriteExportNotes(stage, dictionaries, created, snapshot);
    std::string stamp = created;
    // The colons of the time text are replaced before it goes into a folder name; the manifest
    // keeps the original form.
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    fs::path published = canonical / ("栖桐-Rime用户词典-" + stamp + "-" + uuid);
    // The rename comes last, after the manifest and the note are written, because it is the step
    // that makes the backup visible.
    if (platform::RenameExclusively(stage, published))
      Fail("无法发布 Rime 用户词典备份目录。");
    levers->user_dict_iterator_destroy(&iterator);
    return published;
  } catch (...) {
    // The iterator belongs to the engine and is not freed by leaving the scope, so it has to be
    // released on this path as well.
    levers->user_dict_iterator_destroy(&iterator);
    fs::remove_all(stage, error);
    throw;
  }
}

// The automatic backup of a merge: none when the engine has no user dictionaries.
std::optional<fs::path> BackupBeforeChange(RimeApi* api, RimeLeversApi* levers,
                                           const fs::path& user, bool snapshot,
                                           const char* fallback) {
  // This iterator is only a probe for whether dictionaries exist; ExportAll opens its own. Without
  // the probe, an engine with no dictionaries would make the export fail and block the first
  // import.
  RimeUserDictIterator iterator{};
  if (!RIME_API_AVAILABLE(levers, user_dict_iterator_init) ||
      !levers->user_dict_iterator_init(&iterator)) {
    return std::nullopt;
  }
  levers->user_dict_iterator_destroy(&iterator);
  fs::path folder = user / "UserDictionaryBackups";
  std::error_code error;
  fs::create_directories(folder, error);
  // The mode is set on every run, since create_directories leaves a folder that already exists as
  // it was.
  if (error || ::chmod(folder.c_str(), 0700) != 0) {
    // When the folder was created, error is empty and the failure came from chmod, so errno is
    // used instead.
    FailSystem(error ? error : std::error_code(errno, std::generic_category()));
  }
  platform::Error exportError;
  // The public export function reports through its result and the error object rather than by
  // throwing, so a failure is raised again here. That stops the merge before the engine is asked
  // to change anything.
  auto made = TLExportRimeUserDictionaries(api, folder, &exportError, snapshot);
  if (!made)
    Fail(exportError.message.empty() ? fallback : exportError.message);
  return made;
}

// The engine's import and restore calls take a path, so the checked text has to be put in a file
// first. It is readable by its owner only, and the callers delete it once the engine has confirmed
// success.
fs::path WriteTemporary(const fs::path& user, const char* prefix, const std::string& bytes) {
  fs::path file = user / (prefix + platform::RandomUuidString());
  if (auto failed = platform::CreateFileExclusively(file, bytes, 0600))
    FailSystem(failed);
  return file;
}

// Runs the step and adds the backup's location to the message of a failure, because a merge may
// already have written some records. With no backup the original exception passes through
// unchanged.
template <typename Step>
auto WithBackupNote(std::optional<fs::path>& backup, const char* note, Step step) {
  try {
    return step();
  } catch (const std::exception& failure) {
    if (!backup)
      throw;
    throw std::runtime_error(failure.what() + std::string(note) + backup->string());
  }
}

}  // namespace

std::optional<PreparedImport> TLReadRimeUserDictionary(const fs::path& file,
                                                       platform::Error* error) {
  return AtBoundary(error, kImportDomain, "读取异常。", [&] {
    std::string bytes;
    std::string failed =
        FileMessage("请选择不超过 32 MiB 的普通文本文件。", file, kImportTextLimit, bytes);
    if (!failed.empty())
      Fail(failed);
    return PrepareRimeUserDictionaryText(bytes);
  });
}

std::optional<MergedImport> TLMergeRimeUserDictionary(RimeApi* api, const fs::path& userFolder,
                                                      const std::string& name,
                                                      const std::string& data,
                                                      platform::Error* error) {
  return AtBoundary(error, kImportDomain, "Rime 导入异常。", [&] {
    if (!TLValidRimeUserDictionaryName(name)) {
      Fail("目标词典标识无效，请填写 translator 的 user_dict 或 dictionary 标识。");
    }
    // The text is checked again here even if it came from TLReadRimeUserDictionary, since the data
    // arrives as a plain string. The checked form, not the argument, is what gets written and
    // counted.
    PreparedImport prepared = PrepareRimeUserDictionaryText(data);
    RimeLeversApi* levers = Levers(api);
    if (!levers || !RIME_API_AVAILABLE(levers, import_user_dict)) {
      Fail("当前 Rime 不支持用户词典文本导入。");
    }
    // The order matters: name, text and engine support are settled first, then the backup is made,
    // and only then is the engine called.
    std::optional<fs::path> backup =
        BackupBeforeChange(api, levers, userFolder, false, "导入前文本备份失败，尚未合并。");
    return WithBackupNote(backup, " 导入前文本备份：", [&] {
      fs::path file = WriteTemporary(userFolder, ".user-import-", prepared.data);
      int count = levers->import_user_dict(name.c_str(), file.c_str());
      // The engine must confirm as many entries as were prepared: 118 confirmed out of 120 is a
      // failure although those 118 may be stored. The sign is tested before the cast, which would
      // turn -1 into a huge number.
      if (count < 0 || static_cast<std::uint64_t>(count) != prepared.count) {
        Fail("Rime 未完整确认导入，可能已写入部分记录；请检查词典和导入前备份，不要直接重复导入。");
      }
      fs::remove(file);
      return MergedImport{static_cast<std::uint64_t>(count), backup};
    });
  });
}

std::optional<PreparedSnapshot> TLReadRimeUserSnapshot(const fs::path& file,
                                                       platform::Error* error) {
  return AtBoundary(error, kImportDomain, "读取异常。", [&] {
    std::string bytes;
    std::string failed =
        FileMessage("请选择不超过64 MiB的普通快照文件。", file, kSnapshotLimit, bytes);
    if (!failed.empty())
      Fail(failed);
    return PrepareRimeUserSnapshot(bytes);
  });
}

std::optional<PreparedSnapshot> TLRestoreRimeUserSnapshot(RimeApi* api, const fs::path& userFolder,
                                                          const std::string& data,
                                                          platform::Error* error) {
  return AtBoundary(error, kImportDomain, "快照恢复异常。", [&] {
    PreparedSnapshot prepared = PrepareRimeUserSnapshot(data);
    RimeLeversApi* levers = Levers(api);
    if (!levers || !RIME_API_AVAILABLE(levers, restore_user_dict))
      Fail("Rime 快照恢复接口不可用。");
    // An existing entry of this name, even a dangling link, stops the restore before the backup is
    // made, so it is not overwritten.
    if (fs::exists(fs::symlink_status(userFolder / ".temp.userdb"))) {
      Fail("Rime 临时恢复词典已存在，请检查后重试，未覆盖。");
    }
    // A snapshot backup is asked for here, not text, because it keeps the deletion marks and
    // learning fields that a snapshot merge can alter.
    std::optional<fs::path> backup =
        BackupBeforeChange(api, levers, userFolder, true, "恢复前快照备份失败。");
    return WithBackupNote(backup, " 恢复前快照：", [&] {
      fs::path file = WriteTemporary(userFolder, ".snapshot-import-", prepared.data);
      // Only the file is passed. The target dictionary is the one named in the snapshot's
      // metadata, which PrepareRimeUserSnapshot has already checked.
      if (!levers->restore_user_dict(file.c_str())) {
        Fail("快照合并失败，可能已写入部分记录，请先检查恢复前备份。");
      }
      fs::remove(file);
      // The caller gets the name, counts and backup path without the snapshot text, which may be
      // up to 64 MiB.
      prepared.data.clear();
      prepared.backup = backup;
      return prepared;
    });
  });
}

// Reads and checks every file before returning, so one bad snapshot rejects the batch while no
// dictionary has been changed. It does not restore anything itself; the caller gets the prepared
// snapshots in the order of the files.
std::optional<std::vector<PreparedSnapshot>> TLReadRimeSnapshotBatch(
    const std::vector<fs::path>& files, platform::Error* error) {
  const char* domain = "Tolvane.RimeSnapshotBatch";
  return AtBoundary(error, domain, "读取异常。", [&] {
    if (files.empty() || files.size() > kBatchLimit)
      Fail("一次请选择1至64份 Rime 快照。");
    std::vector<PreparedSnapshot> batch;
    std::set<std::string> targets;
    std::uint64_t total = 0;
    for (const auto& file : files) {
      // Each file gets its own error object, whose message is then raised again so that it is
      // reported under the batch's domain.
      platform::Error own;
      auto prepared = TLReadRimeUserSnapshot(file, &own);
      if (!prepared)
        Fail(own.message);
      // Two files may have different names and still carry the same dictionary in their metadata,
      // so the comparison uses the name found inside.
      if (!targets.insert(prepared->dictionary).second) {
        Fail("多份快照指向同一词典，请每次只选一份：" + prepared->dictionary);
      }
      total += prepared->data.size();
      // Each file already passed the 64 MiB limit, so this bounds the sum: four files of that size
      // just fit, and anything more fails.
      if (total > kBatchTotalLimit)
        Fail("本批快照超过256 MiB，请分批恢复。");
      // Keeps the file name without its folder, so a list of the batch can tell the entries apart.
      prepared->source = file.filename().string();
      batch.push_back(std::move(*prepared));
    }
    return batch;
  });
}

std::optional<fs::path> TLExportRimeUserDictionaries(RimeApi* api, const fs::path& destination,
                                                     platform::Error* error, bool snapshot) {
  return AtBoundary(error, "TolvaneRimeBackup", "Rime 用户词典导出失败。", "Rime 导出异常。",
                    [&] { return ExportAll(api, destination, snapshot); });
}

}  // namespace tolvane::rime
