// Backing up the sources of both Rime folders, and restoring the user sources from a backup.

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <set>

#include "core/table/settings/atomic_file_write.h"
#include "core/table/text/regular_file.h"
#include "platform/exclusive_file.h"
#include "platform/random_uuid.h"
#include "platform/text/utf8.h"
#include "rime/data_tools/data_tool_files.h"
#include "rime/rime_source_tools.h"
#include "rime/rime_text.h"

namespace tolvane::rime {
namespace fs = std::filesystem;
using namespace data_tool_files;

namespace {

// On export this counts visible entries of both roots together, folders and excluded names
// included; on restore it limits the manifest's file list.
constexpr std::size_t kBackupItemLimit = 16384;
constexpr std::uint64_t kFileLimit = 256ull * 1024 * 1024;
constexpr std::uint64_t kTotalLimit = 1024ull * 1024 * 1024;
constexpr std::uint64_t kManifestLimit = 4ull * 1024 * 1024;

constexpr const char* kReadme =
    "栖桐 Rime 源方案与配置备份\n"
    "\n"
    "格式2逐文件记录SHA-256；恢复user文件时核对内容与清单。校验不是数字签名，不证明来源可信。"
    "新版备份需0.99.135或更新版本恢复。\n"
    "shared 保留随包源资源，user 保留用户源资源及 "
    "*.custom.yaml；同名文件分目录保存，没有合并或覆盖。"
    "许可文件随来源保留。\n"
    "不包含隐藏文件、build/sync、*.userdb*、二进制部署缓存、日志、锁、installation.yaml 或 "
    "user.yaml；"
    "详细排除项见 manifest.json。用户学习数据请另行导出用户词典快照。\n"
    "使用“恢复源配置备份”可恢复 user 中的源文件与补丁，操作前会另存现有源配置。目标其他文件保留，"
    "shared 仅用于比对原始资源。也可按需手动恢复；不要交给“导入方案资源”按钮。"
    "不要将安装身份或数据库文件复制到另一台机器。准备或重新部署后生效；不能保证跨版本插件兼容。\n";

// Judges one path component, whatever its ASCII case: "Build" and "x.userdb.txt" are refused,
// "build.yaml" is not.
bool RefusedName(const std::string& component) {
  std::string name = Lower(component);
  static const char* const kRefused[] = {"build", "sync", "installation.yaml", "user.yaml"};
  for (const char* refused : kRefused) {
    if (name == refused)
      return true;
  }
  std::string extension = Lower(fs::path(name).extension().string());
  return name.find(".userdb") != std::string::npos || extension == ".bin" || extension == ".log" ||
         extension == ".lock";
}

bool Inside(const fs::path& path, const fs::path& folder) {
  std::string p = path.string(), f = folder.string();
  // The added slash keeps "/data/rime-old" from counting as inside "/data/rime". Both paths must
  // already be standardised, as PlainDirectory returns them.
  return p == f || p.starts_with(f + "/");
}

// The manifest path, precomposed and lower-cased, for the duplicate test.
std::string FoldedPath(const std::string& path) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(path);
  // "é" as one code point and as "e" with a combining accent give the same key. Without a
  // normalizer the text is still lower-cased.
  if (U_SUCCESS(status))
    text = nfc->normalize(text, status);
  std::string folded;
  text.toLower().toUTF8String(folded);
  return folded;
}

// Export and restore share this rule, so a change here affects which existing backups can still be
// restored.
bool RestorePathAllowed(const std::string& path) {
  if (path.empty() || path.starts_with("/") || path.find_first_of("\\:") != std::string::npos) {
    return false;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find('/', start);
    std::string part = path.substr(start, end == std::string::npos ? end : end - start);
    // An empty part comes from "a//b" or a trailing slash. The leading dot covers hidden names and
    // also "..", so a path cannot climb out of its folder.
    if (part.empty() || part.starts_with(".") || RefusedName(part) || HasControlCharacter(part)) {
      return false;
    }
    if (end == std::string::npos)
      return true;
    start = end + 1;
  }
}

// Collects one backup in `stage`. A single builder serves both roots, so the limits and the
// duplicate test apply to the backup as a whole.
struct BackupBuilder {
  fs::path stage;
  nlohmann::json files = nlohmann::json::array();
  nlohmann::json excluded = nlohmann::json::array();
  std::size_t items = 0;
  std::uint64_t total = 0;
  std::set<std::string> folded{};

  // A backup holds only what its restore accepts: no name it would refuse, no two paths that
  // differ only in letter case or Unicode normalisation.
  void CheckRestorable(const std::string& relative) {
    // Checked first because the other message quotes the name, and the JSON writer throws on text
    // that is not valid UTF-8.
    if (!platform::IsValidUtf8(relative)) {
      Fail("源资源含恢复时不接受的文件名，未生成备份。");
    }
    if (!RestorePathAllowed(relative) || !folded.insert(FoldedPath(relative)).second) {
      Fail("源资源含恢复时不接受的文件名：" + relative + "，未生成备份。");
    }
  }

  void CopyOne(const fs::path& source, const std::string& relative) {
    CheckRestorable(relative);
    std::uint64_t size = fs::file_size(source);
    total += size;
    if (size > kFileLimit || total > kTotalLimit)
      Fail("源资源超过单文件256 MiB或总计1 GiB限制。");
    // Compared again after the copy, so an edit made meanwhile fails the export instead of leaving
    // a mixed file in the backup.
    auto before = Stamp(source);
    // The list of created folders is not needed: on failure the whole stage is removed.
    std::vector<fs::path> ignored;
    CreateParents(stage, relative, ignored, 0700);
    fs::path copy = stage / relative;
    std::error_code error;
    fs::copy_file(source, copy, error);
    if (error || Stamp(source) != before || !fs::is_regular_file(fs::symlink_status(copy)) ||
        fs::file_size(copy) != size) {
      Fail("复制期间源文件发生变化，请结束外部编辑后重试。");
    }
    // The digest is taken from the copy, so the manifest describes the bytes the backup really
    // holds.
    files.push_back({{"path", relative}, {"bytes", size}, {"sha256", Digest(copy, size)}});
  }

  void AddRoot(const fs::path& folder, const std::string& root) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
      std::string name = it->path().filename().string();
      // Hidden entries are neither counted nor listed as excluded, and a hidden folder is not
      // entered.
      if (name.starts_with(".")) {
        it.disable_recursion_pending();
        continue;
      }
      if (++items > kBackupItemLimit)
        Fail("源资源超过 16384 项，未生成备份。");
      std::error_code statusError;
      // Does not follow links, so a link with an accepted name reaches the last branch and fails
      // the export.
      auto status = it->symlink_status(statusError);
      if (statusError)
        Fail("读取源文件属性失败。");
      std::string relative = root + "/" + it->path().lexically_relative(folder).string();
      // Tested before the type, so a link named "build" is listed as excluded rather than refused.
      // The contents of an excluded folder are not visited or counted. An accepted folder matches
      // no branch: its files bring it along, and an empty one leaves no trace.
      if (RefusedName(name)) {
        excluded.push_back(relative);
        it.disable_recursion_pending();
      } else if (fs::is_regular_file(status)) {
        CopyOne(it->path(), relative);
      } else if (!fs::is_directory(status)) {
        Fail("源资源包含符号链接或特殊文件，未生成备份。");
      }
    }
    // An error ends the loop just as the last entry does; without this test a partial listing
    // would be published as a full backup.
    if (error)
      Fail("无法完整枚举源资源。");
  }
};

fs::path ExportSources(const fs::path& sharedIn, const fs::path& userIn, const fs::path& destIn) {
  fs::path shared = PlainDirectory(sharedIn), user = PlainDirectory(userIn);
  fs::path destination = PlainDirectory(destIn);
  // A published backup has a visible name, so inside a source folder the next export would copy it
  // along.
  if (Inside(destination, shared) || Inside(destination, user)) {
    Fail("请选择 Rime 数据目录之外的备份位置。");
  }
  std::string uuid = platform::RandomUuidString();
  // The stage lies in the destination itself, so publishing is a rename within one folder and a
  // half-written backup does not appear under the final name.
  BackupBuilder builder{destination / (".rime-sources-" + uuid)};
  // Made before the try block: if this fails, nothing of ours exists, and the cleanup must not
  // touch a folder someone else made.
  MakeFolder(builder.stage, 0700);
  try {
    builder.AddRoot(shared, "shared");
    builder.AddRoot(user, "user");
    if (builder.files.empty())
      Fail("没有可备份的方案或配置源文件。");
    nlohmann::json manifest = {{"format", "tolvane-rime-sources"},
                               {"version", 2},
                               {"files", builder.files},
                               {"excluded", builder.excluded}};
    if (!core::WriteFileAtomically(builder.stage / "manifest.json", manifest.dump(2) + "\n") ||
        !core::WriteFileAtomically(builder.stage / "使用说明.txt", kReadme)) {
      Fail(std::error_code(errno, std::generic_category()).message());
    }
    fs::path published = destination / ("栖桐-Rime-源配置-" + uuid);
    // A true result means failure. The rename refuses an existing target, so an earlier backup is
    // not replaced.
    if (platform::RenameExclusively(builder.stage, published)) {
      Fail("无法发布备份目录，已有文件未覆盖。");
    }
    return published;
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(builder.stage, ignored);
    throw;
  }
}

// The manifest's bytes, checked again on the open descriptor: it may change after the check.
std::string ReadManifestBytes(const fs::path& file) {
  core::RegularFileRead read =
      core::TryReadRegularFile(file, kManifestLimit, core::FinalLink::kRefuse);
  // A read error gets its own message; a missing file, a link and an oversized file share the next
  // one.
  if (read.failure == core::RegularFileFailure::kRead)
    Fail("读取备份清单失败。");
  if (!read)
    Fail("备份清单缺失、不是普通文件或超过4MiB。");
  return std::move(read.bytes);
}

nlohmann::json ReadManifest(const fs::path& backup) {
  fs::path file = backup / "manifest.json";
  if (!fs::is_regular_file(fs::symlink_status(file)) || fs::file_size(file) > kManifestLimit) {
    Fail("备份清单缺失或超过4MiB。");
  }
  // Parsing without exceptions gives a discarded value for bad JSON, which is no object and is
  // refused below.
  auto manifest = nlohmann::json::parse(ReadManifestBytes(file), nullptr, false);
  const char* unsupported = "不是支持的栖桐 Rime 源配置备份。";
  if (!manifest.is_object() || manifest.value("format", "") != "tolvane-rime-sources" ||
      !manifest.contains("version") || !manifest["version"].is_number_integer() ||
      !manifest.contains("files") || !manifest["files"].is_array() ||
      manifest["files"].size() > kBackupItemLimit) {
    Fail(unsupported);
  }
  int version = manifest["version"].get<int>();
  if (version != 1 && version != 2)
    Fail(unsupported);
  return manifest;
}

// Checks one manifest entry and copies a user file into the stage. Returns the path below "user/",
// or an empty string for a shared entry, whose record is checked but whose file is not opened.
// `total` and `seen` carry over from entry to entry.
std::string StageEntry(const fs::path& backup, const fs::path& stage, const nlohmann::json& entry,
                       bool checked, std::uint64_t& total, std::set<std::string>& seen) {
  if (!entry.is_object())
    Fail("备份文件记录无效。");
  if (!entry.contains("path") || !entry["path"].is_string())
    Fail("备份清单路径无效。");
  std::string path = entry["path"];
  // RestorePathAllowed refuses these as well; testing them here gives a malformed path a different
  // message from a forbidden name.
  if (path.empty() || path.starts_with("/") || path.find_first_of("\\:") != std::string::npos) {
    Fail("备份清单路径无效。");
  }
  if (!RestorePathAllowed(path))
    Fail("备份清单包含禁止恢复的路径。");
  // Two paths that differ only in case or normalisation could land on one file, depending on the
  // file system.
  if (!seen.insert(FoldedPath(path)).second)
    Fail("备份清单含重复路径。");
  bool isUser = path.starts_with("user/");
  if (!isUser && !path.starts_with("shared/"))
    Fail("备份来源必须为 shared 或 user。");
  // A missing size becomes null and fails the number test below.
  const auto& bytes = entry.contains("bytes") ? entry["bytes"] : nlohmann::json();
  if (!bytes.is_number_unsigned() && !(bytes.is_number_integer() && bytes.get<long long>() >= 0)) {
    Fail("备份文件大小或总量无效。");
  }
  std::uint64_t size = bytes.get<std::uint64_t>();
  total += size;
  // A huge size could wrap `total`, but it then fails the first comparison on its own.
  if (size > kFileLimit || total > kTotalLimit)
    Fail("备份文件大小或总量无效。");
  std::string digest;
  if (checked) {
    digest = entry.contains("sha256") && entry["sha256"].is_string() ? entry["sha256"] : "";
    // Either letter case is accepted here, so the comparison with the lower-case computed digest
    // lowers it first.
    if (digest.size() != 64 || digest.find_first_not_of("0123456789abcdefABCDEF") != digest.npos) {
      Fail("格式2备份缺少有效SHA-256，未恢复任何文件。");
    }
  }
  if (!isUser)
    return {};
  // Drops "user/": "user/lua/a.lua" is staged as "lua/a.lua". The result cannot be empty, because
  // a path ending in a slash was refused above.
  std::string relative = path.substr(5);
  fs::path source = backup / path;
  // symlink_status below judges just the last component, so links among the folders above it have
  // to be caught here.
  CheckParents(backup, path, "备份用户文件缺失、含链接或大小不符。");
  auto status = fs::symlink_status(source);
  if (!fs::is_regular_file(status) || fs::file_size(source) != size) {
    Fail("备份用户文件缺失、含链接或大小不符。");
  }
  auto before = Stamp(source);
  std::vector<fs::path> ignored;
  CreateParents(stage, relative, ignored, 0700);
  std::error_code error;
  fs::copy_file(source, stage / relative, error);
  if (error || Stamp(source) != before)
    Fail("准备期间备份内容发生变化。");
  // Checks the staged copy, not the backup, so a later change to the backup does not reach the
  // restored files. Version 1 entries carry no digest to compare.
  if (checked && Digest(stage / relative, size) != Lower(digest)) {
    Fail("备份文件内容校验失败：" + relative + "。未恢复任何文件。");
  }
  return relative;
}

std::shared_ptr<TLPreparedRimeSources> Prepare(const fs::path& backupIn, const fs::path& parentIn) {
  fs::path backup = PlainDirectory(backupIn);
  nlohmann::json manifest = ReadManifest(backup);
  bool checked = manifest["version"].get<int>() == 2;
  std::error_code error;
  // The temporary folder may itself be reached through a link, which PlainDirectory would refuse,
  // so links are resolved first.
  fs::path parent = fs::canonical(parentIn.empty() ? fs::temp_directory_path() : parentIn, error);
  if (error)
    Fail("方案或目标目录不可用，或路径含符号链接。");
  parent = PlainDirectory(parent);
  fs::path stage = parent / ("tolvane-rime-restore-" + platform::RandomUuidString());
  MakeFolder(stage, 0700);
  try {
    std::vector<std::string> files;
    std::uint64_t total = 0;
    std::set<std::string> seen;
    for (const auto& entry : manifest["files"]) {
      // One bad entry throws and abandons the whole restore; nothing outside the stage has been
      // written by then.
      std::string relative = StageEntry(backup, stage, entry, checked, total, seen);
      if (!relative.empty())
        files.push_back(relative);
    }
    if (files.empty())
      Fail("备份没有可恢复的用户源文件；随包资源只供参考。");
    // From here the returned object owns the stage and removes it; until then the handler below
    // does.
    return std::make_shared<TLPreparedRimeSources>(stage, files, checked);
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(stage, ignored);
    throw;
  }
}

}  // namespace

TLPreparedRimeSources::TLPreparedRimeSources(fs::path stage, std::vector<std::string> files,
                                             bool integrityChecked)
    : stage_(std::move(stage)), files_(std::move(files)), integrityChecked_(integrityChecked) {}

// The staged files go with the object, so whoever installs them must keep it alive until done.
// Errors in the removal are dropped.
TLPreparedRimeSources::~TLPreparedRimeSources() {
  std::error_code ignored;
  fs::remove_all(stage_, ignored);
}

std::optional<fs::path> TLExportRimeSources(const fs::path& shared, const fs::path& user,
                                            const fs::path& destination, platform::Error* error) {
  // The first text serves a standard exception with an empty message, the second an exception of
  // another kind.
  return AtBoundary(error, "TolvaneRimeExport", "备份失败", "源资源备份异常。",
                    [&] { return ExportSources(shared, user, destination); });
}

std::shared_ptr<TLPreparedRimeSources> TLPrepareRimeSourcesRestore(
    const fs::path& backup, platform::Error* error, const fs::path& temporaryParent) {
  auto prepared = AtBoundary(error, "TolvaneRimeRestore", "备份读取异常。",
                             [&] { return Prepare(backup, temporaryParent); });
  // Flattens the optional pointer: a failure gives null, with the reason in `error`.
  return prepared ? *prepared : nullptr;
}

}  // namespace tolvane::rime
