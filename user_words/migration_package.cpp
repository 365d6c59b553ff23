/*
 * Copies users' word adjustments out to a package folder and reads such a folder back into
 * validated record text. Export stages one schema after another, then the manifest and the readme,
 * and renames the result into place; reading lists the folder and checks its entries in sorted
 * order. Both directions carry one running byte total from schema to schema, so the batch limit
 * covers them together, and both stop at the first failure without returning a partial result.
 */
#include "user_words/migration_package.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>
#include <set>
#include <span>

#include "core/table/settings/atomic_file_write.h"
#include "platform/exclusive_file.h"
#include "platform/random_uuid.h"
#include "platform/text/utf8.h"
#include "user_words/support/file_bytes.h"
#include "user_words/user_word_store.h"
#include "user_words/word_import.h"

namespace tolvane::user_words {

namespace {

constexpr char kReadme[] =
    "栖桐原生方案用户调整备份\n"
    "在用户词条窗口选择“多方案迁移…”，选择本目录。\n"
    "文件保留添加、删除、排序记录及原始字节。目标须先具有对应方案。\n"
    "不含码表、学习日志、Rime 用户词典或设置。各方案独立读取，不保证跨方案同一时刻快照。\n";
const std::filesystem::path kAdjustmentName = u8"用户调整.txt";

// An existing folder reached without any symbolic link on its path.
bool IsPlainFolder(const std::filesystem::path& folder) {
  if (folder.empty() || !folder.is_absolute()) {
    return false;
  }
  std::error_code failure;
  // symlink_status looks at the last component itself, so a link to a folder is refused here;
  // links higher up are found by the comparison with the canonical path below.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, failure))) {
    return false;
  }
  std::filesystem::path standard = folder.lexically_normal();
  // A trailing slash leaves an empty file name, and canonical() returns none: "/a/b/" must become
  // "/a/b" or a plain folder would look like a linked one. The root itself stays "/".
  if (!standard.has_filename() && standard.has_parent_path() && standard != standard.root_path()) {
    standard = standard.parent_path();
  }
  std::filesystem::path resolved = std::filesystem::canonical(folder, failure);
  return !failure && resolved == standard;
}

std::string IsoTime(std::chrono::system_clock::time_point time) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Counts CR LF pairs, so only terminated records count: "a\r\nb\r\n" gives 2, "a\r\nb" gives 1.
std::size_t CountRecords(std::u16string_view records) {
  std::size_t count = 0;
  for (std::size_t at = records.find(u"\r\n"); at != std::u16string_view::npos;
       at = records.find(u"\r\n", at + 2)) {
    ++count;
  }
  return count;
}

// Removes the staging folder unless the package was published.
class Staging {
 public:
  explicit Staging(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~Staging() {
    // An empty path is the mark of a published package. Errors of the removal are dropped, since a
    // destructor has nobody to report them to.
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  void Published() { folder_.clear(); }

 private:
  std::filesystem::path folder_;
};

bool MakePrivateFolder(const std::filesystem::path& folder, platform::Error* error) {
  // mkdir fails when the name already exists, so success means that the folder is new and was made
  // by this call, open to its owner alone.
  if (::mkdir(folder.c_str(), 0700) != 0) {
    return FailPosix(error, errno);
  }
  return true;
}

bool FailFrom(platform::Error* error, std::error_code code) {
  return FailPosix(error, code.value());
}

// One schema of the export: its bytes written into the staging folder and its manifest entry.
bool StageSchema(const UserWordScope& scope, const std::string& name, Staging& staging,
                 std::size_t& total, nlohmann::json& entries, platform::Error* error) {
  std::optional<Bytes> bytes = TLUserWordBackup(scope, name, error);
  if (!bytes) {
    return false;
  }
  // A schema without adjustments succeeds but leaves neither a folder nor a manifest entry; the
  // caller notices from the empty entries when this held for all of them.
  if (bytes->empty()) {
    return true;
  }
  // Both limits are inclusive: a file of exactly 32 MiB passes, while 120 MiB already staged plus
  // a file of 9 MiB is refused.
  if (bytes->size() > kMigrationFileLimit || total + bytes->size() > kMigrationTotalLimit) {
    return MigrationFailure(error, "用户调整备份超过每文件 32 MiB 或整批 128 MiB。");
  }
  std::optional<std::u16string> text = platform::DecodeStrictUtf8(std::as_bytes(std::span(*bytes)));
  std::optional<std::u16string> records =
      TLValidateUserWordImport(text ? *text : std::u16string(), error);
  if (!records) {
    return false;
  }
  std::filesystem::path folder = staging.Folder() / name;
  if (!MakePrivateFolder(folder, error)) {
    return false;
  }
  // The original bytes are written, not the decoded text, which serves only the check and the
  // record count.
  std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (std::error_code failure =
          platform::CreateFileExclusively(folder / kAdjustmentName, content, 0600)) {
    return FailFrom(error, failure);
  }
  entries.push_back(
      {{"schema", name}, {"bytes", bytes->size()}, {"records", CountRecords(*records)}});
  total += bytes->size();
  return true;
}

}  // namespace

bool MigrationFailure(platform::Error* error, std::string_view message) {
  return platform::Fail(error, kMigrationErrorDomain, std::string(message));
}

std::optional<std::filesystem::path> TLExportUserWordMigration(
    const UserWordScope& scope, const std::vector<std::string>& schemas,
    const std::filesystem::path& destination, platform::Error* error) {
  if (!IsPlainFolder(destination)) {
    MigrationFailure(error, "请选择可用且不含符号链接的导出目录。");
    return std::nullopt;
  }
  // 254 schema folders plus the manifest and the readme make 256 entries, exactly what
  // PackageEntryNames() accepts, so the largest export can still be read back.
  if (schemas.empty() || schemas.size() > kMigrationSchemaLimit) {
    MigrationFailure(error, "没有可备份的方案，或方案超过 254 个。");
    return std::nullopt;
  }
  std::filesystem::path folder = std::filesystem::canonical(destination);
  std::string uuid = platform::RandomUuidString();
  // Staging sits inside the destination so that publishing is a rename within one folder and needs
  // no copying.
  if (!MakePrivateFolder(folder / (".tolvane-backup-" + uuid), error)) {
    return std::nullopt;
  }
  // Takes charge only after the folder was made; a failed mkdir must not lead to the removal of a
  // folder that was there before. From here on every early return cleans up.
  Staging staging(folder / (".tolvane-backup-" + uuid));
  std::set<std::string> seen;
  std::size_t total = 0;
  nlohmann::json entries = nlohmann::json::array();
  for (const std::string& name : schemas) {
    // The name becomes a folder name below, so it is checked before anything is written for it.
    // Without a validity rule every name is refused.
    if (!scope.rules.isValidName || !scope.rules.isValidName(name) || !seen.insert(name).second) {
      MigrationFailure(error, "方案名称无效或重复，未导出。");
      return std::nullopt;
    }
    if (!StageSchema(scope, name, staging, total, entries, error)) {
      return std::nullopt;
    }
  }
  if (entries.empty()) {
    MigrationFailure(error, "所有方案均没有用户调整记录，未生成空备份。");
    return std::nullopt;
  }
  nlohmann::json manifest = {{"format", 1},
                             {"product", "tolvane"},
                             {"kind", "native-user-adjustments"},
                             {"created", IsoTime(std::chrono::system_clock::now())},
                             {"schemas", entries}};
  if (std::error_code failure = platform::CreateFileExclusively(
          staging.Folder() / u8"备份清单.json", manifest.dump(2) + "\n", 0600)) {
    FailFrom(error, failure);
    return std::nullopt;
  }
  if (!core::WriteFileAtomically(staging.Folder() / u8"使用说明.txt", std::string_view(kReadme))) {
    FailPosix(error, errno);
    return std::nullopt;
  }
  std::string stamp = IsoTime(std::chrono::system_clock::now());
  // Colons are replaced for the folder name only: "T10:20:30Z" becomes "T10-20-30Z". The manifest
  // keeps the ISO form.
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  std::filesystem::path package = folder / ("栖桐用户词库-" + stamp + "-" + uuid);
  if (platform::RenameExclusively(staging.Folder(), package)) {
    MigrationFailure(error, "无法发布备份目录，未覆盖现有备份。");
    return std::nullopt;
  }
  // Must follow the successful rename: released earlier, a failed rename would leave the staging
  // folder behind.
  staging.Published();
  return package;
}

namespace {

// The package's entries other than hidden ones, sorted.
std::optional<std::vector<std::string>> PackageEntryNames(const std::filesystem::path& package,
                                                          platform::Error* error) {
  std::vector<std::string> names;
  std::error_code failure;
  // An error while opening or advancing ends the loop and stays in `failure`, which tells an
  // unreadable folder from an empty one afterwards.
  for (std::filesystem::directory_iterator entry(package, failure), end; !failure && entry != end;
       entry.increment(failure)) {
    std::string name = entry->path().filename().string();
    if (!name.starts_with('.')) {
      names.push_back(std::move(name));
    }
  }
  if (failure) {
    FailFrom(error, failure);
    return std::nullopt;
  }
  if (names.size() > kMigrationEntryLimit) {
    MigrationFailure(error, "目录项目超过 256 项，请仅保留方案备份。");
    return std::nullopt;
  }
  // Directory order is unspecified; sorting makes the result, and which fault is reported first,
  // the same on every run.
  std::sort(names.begin(), names.end());
  return names;
}

// A schema's backup bytes, within the limits of one file and of the batch read so far.
std::optional<Bytes> ReadBackupBytes(const std::filesystem::path& file, std::size_t& total,
                                     platform::Error* error) {
  std::error_code ignored;
  std::uintmax_t size = std::filesystem::file_size(file, ignored);
  // When the size cannot be read, file_size returns the largest uintmax_t, which the first test
  // catches before the sum could wrap.
  if (size > kMigrationFileLimit || total + size > kMigrationTotalLimit) {
    MigrationFailure(error, "备份超过每方案 32 MiB 或整批 128 MiB。");
    return std::nullopt;
  }
  platform::Error readError;
  // The read has its own limit because the file can grow after its size was taken. EFBIG therefore
  // falls through to the message about growth, while other errors are passed on unchanged.
  std::optional<Bytes> bytes = ReadFileBytes(file, &readError, false, kMigrationFileLimit);
  if (!bytes && readError.code != EFBIG) {
    if (error != nullptr) {
      *error = readError;
    }
    return std::nullopt;
  }
  if (!bytes || total + bytes->size() > kMigrationTotalLimit) {
    MigrationFailure(error, "读取期间备份增大并超过限制。");
    return std::nullopt;
  }
  total += bytes->size();
  return bytes;
}

// One entry of the package: skipped when it holds no adjustment file, else read and checked
// into `schemas`; false on the first fault.
bool ReadSchemaBackup(const std::filesystem::path& package, const std::string& name,
                      const std::vector<std::string>& existing, std::size_t& total,
                      std::vector<MigrationSchema>& schemas, platform::Error* error) {
  std::filesystem::path folder = package / name;
  std::filesystem::path file = folder / kAdjustmentName;
  std::error_code ignored;
  // Entries such as the manifest or the readme are files, so no path exists below them and they
  // are skipped. symlink_status also finds a dangling link, which is then refused below instead of
  // being passed over.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ignored))) {
    return true;
  }
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ignored)) ||
      !std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ignored))) {
    return MigrationFailure(error, "方案备份包含链接或非普通文件：" + name);
  }
  if (std::find(existing.begin(), existing.end(), name) == existing.end()) {
    return MigrationFailure(error, "目标方案不存在，请先导入对应码表：" + name);
  }
  std::optional<Bytes> bytes = ReadBackupBytes(file, total, error);
  if (!bytes) {
    return false;
  }
  std::optional<std::u16string> text = platform::DecodeStrictUtf8(std::as_bytes(std::span(*bytes)));
  if (!text) {
    return MigrationFailure(error, "文件不是 UTF-8：" + name);
  }
  std::optional<std::u16string> records = TLValidateUserWordImport(*text, error);
  if (!records) {
    return false;
  }
  // Counted first, because the next line moves the text away.
  std::size_t count = CountRecords(*records);
  schemas.push_back({name, std::move(*records), count});
  return true;
}

}  // namespace

std::optional<std::vector<MigrationSchema>> TLReadUserWordMigration(
    const std::filesystem::path& package, const std::vector<std::string>& existing,
    platform::Error* error) {
  if (!IsPlainFolder(package)) {
    MigrationFailure(error, "请选择不含符号链接的用户调整备份目录。");
    return std::nullopt;
  }
  const std::optional<std::vector<std::string>> names = PackageEntryNames(package, error);
  if (!names) {
    return std::nullopt;
  }
  std::vector<MigrationSchema> schemas;
  std::size_t total = 0;
  for (const std::string& name : *names) {
    if (!ReadSchemaBackup(package, name, existing, total, schemas, error)) {
      return std::nullopt;
    }
  }
  if (schemas.empty()) {
    MigrationFailure(error, "未找到“方案名称/用户调整.txt”。请选择包含方案子目录的备份根目录。");
    return std::nullopt;
  }
  return schemas;
}

}  // namespace tolvane::user_words
