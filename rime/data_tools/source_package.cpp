// Installing a schema source package into the user folder.

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/exclusive_file.h"
#include "platform/random_uuid.h"
#include "rime/data_tools/data_tool_files.h"
#include "rime/rime_source_tools.h"
#include "rime/rime_text.h"

namespace tolvane::rime {
namespace fs = std::filesystem;
using namespace data_tool_files;

namespace {

// A package of exactly 4096 items passes and the next one fails. Folders count as well as files,
// while dot-named entries are skipped before the count.
constexpr std::size_t kPackageItemLimit = 4096;
constexpr std::uint64_t kPackageByteLimit = 256ull * 1024 * 1024;

// Tested on one path component at a time, so a folder called "build" is refused at any depth. The
// ".userdb" test matches anywhere in the name, which also catches names such as "luna.userdb.txt".
bool PackageNameAllowed(const std::string& component) {
  std::string name = Lower(component);
  static const char* const kRefused[] = {"build", "sync", "installation.yaml", "user.yaml",
                                         "default.yaml"};
  for (const char* refused : kRefused) {
    if (name == refused)
      return false;
  }
  return !EndsWith(name, ".custom.yaml") && name.find(".userdb") == std::string::npos &&
         !HasControlCharacter(name);
}

using Listing = std::map<std::string, std::uint64_t>;  // relative path -> size, sorted

// Walks a folder and applies every package rule on the way. InstallPackage runs it on the package
// and StageFiles runs it again on the stage, so both listings are built alike and can be compared
// directly. Folders are checked but not recorded, so an empty folder is not installed.
Listing Files(const fs::path& folder) {
  if (!IsPlainDirectory(folder))
    Fail("方案或目标目录不可用，或路径含符号链接。");
  Listing files;
  std::size_t items = 0;
  std::uint64_t total = 0;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, error), end;
  // Incrementing with an error code ends the loop on failure instead of throwing; the test after
  // the loop tells that apart from a normal end.
  for (; !error && it != end; it.increment(error)) {
    fs::path relative = it->path().lexically_relative(folder);
    if (relative.filename().string().starts_with(".")) {
      // Without this the walk would still descend into the hidden folder, and its children, whose
      // own names need not start with a dot, would be listed.
      it.disable_recursion_pending();
      continue;
    }
    std::error_code statusError;
    // The status is taken without following links, so a link to an ordinary file is seen as a link
    // and refused.
    auto status = it->symlink_status(statusError);
    if (++items > kPackageItemLimit || statusError ||
        (!fs::is_regular_file(status) && !fs::is_directory(status))) {
      Fail("方案包超过 4096 项，或包含链接/特殊文件。");
    }
    for (const auto& part : relative) {
      if (!PackageNameAllowed(part.string())) {
        Fail("请选择方案源资源包，不要包含部署缓存、用户词典或全局/自定义补丁。");
      }
    }
    if (!fs::is_regular_file(status))
      continue;
    std::uint64_t size = it->file_size();
    total += size;
    // Checked after each file, so the walk stops at the first one that takes the sum past the
    // limit; exactly 256 MiB still passes.
    if (total > kPackageByteLimit)
      Fail("方案包超过 256 MiB。");
    files[relative.string()] = size;
  }
  if (error)
    Fail("无法完整读取方案包。");
  return files;
}

struct Installed {
  // The stamp is taken right after the file is moved in, and RollBack deletes the file only while
  // the stamp still matches.
  fs::path target;
  std::string stamp;
};

// Undoes an install; answers whether anything had to be kept.
bool RollBack(const std::vector<Installed>& installed, const std::vector<fs::path>& created) {
  bool kept = false;
  for (auto it = installed.rbegin(); it != installed.rend(); ++it) {
    std::error_code error;
    // A changed stamp short-circuits the removal, so a file edited after the install stays where
    // it is. A target whose stamp can't be read, or that is already gone, also counts as kept.
    if (Stamp(it->target) != it->stamp || !fs::remove(it->target, error))
      kept = true;
  }
  // Folders come after the files, since the files just removed were lying in them.
  RemoveCreated(created);
  return kept;
}

void Install(const fs::path& stage, const fs::path& user, const std::string& relative,
             std::vector<Installed>& installed, std::vector<fs::path>& created) {
  CreateParents(user, relative, created);
  fs::path target = user / relative;
  // On failure this throws before the target is recorded, so RollBack doesn't touch a file that
  // this install did not place.
  if (auto failed = platform::RenameExclusively(stage / relative, target)) {
    Fail("无法加入 " + relative + "：" + failed.message());
  }
  installed.push_back({target, Stamp(target).value_or("")});
}

// Copies the package's files into the stage; fails when they changed meanwhile.
void StageFiles(const fs::path& package, const fs::path& stage, const Listing& files) {
  for (const auto& [relative, size] : files) {
    // The list of new folders is not needed here, because InstallPackage deletes the stage as a
    // whole.
    std::vector<fs::path> ignored;
    CreateParents(stage, relative, ignored);
    fs::copy_file(package / relative, stage / relative);
  }
  // Equality covers paths and sizes: a file listed at 10 bytes but staged at 12 fails, as does one
  // that is missing.
  if (Files(stage) != files)
    Fail("复制期间方案文件发生变化。");
}

// The staged files sorted into schemas and the rest, with the schemas' identities.
struct StagedSources {
  std::vector<std::string> schemas;
  std::vector<std::string> others;
  // Filled in the same pass as the schemas, so entry i belongs to schema i. This is what a
  // successful install returns.
  std::vector<std::string> identities;
};

// Checks each staged file against what the user and shared folders hold already.
StagedSources SortStaged(const Listing& files, const fs::path& stage, const fs::path& user,
                         const fs::path& shared, const RimeSchemaReader& reader) {
  StagedSources sources;
  // The whole loop runs before anything leaves the stage, so a conflict in the last file is found
  // while the user's own files are still untouched.
  for (const auto& [relative, size] : files) {
    // Reading the status without following links makes a dangling link count as an existing file
    // too.
    if (fs::exists(fs::symlink_status(user / relative)) ||
        fs::exists(fs::symlink_status(shared / relative))) {
      Fail("文件 " + relative + " 已存在于用户或随包目录，未覆盖。");
    }
    bool isSchema = EndsWith(relative, ".schema.yaml");
    if (isSchema && relative.find('/') != std::string::npos) {
      Fail("schema.yaml 必须位于方案包根目录。");
    }
    if (isSchema) {
      // The staged copy is read, not the package, so the content checked is the content installed.
      // With no reader the identity is empty and any schema is refused.
      auto identity = reader ? reader(stage / relative) : std::nullopt;
      if (!identity)
        Fail("方案 " + relative + " 的 YAML、标识或文件名无效。");
      sources.identities.push_back(*identity);
    }
    CheckParents(user, relative, "方案或目标目录不可用，或路径含符号链接。");
    (isSchema ? sources.schemas : sources.others).push_back(relative);
  }
  if (sources.schemas.empty())
    Fail("方案包根目录没有有效的 .schema.yaml。");
  return sources;
}

std::vector<std::string> InstallPackage(const fs::path& packageIn, const fs::path& userIn,
                                        const fs::path& sharedIn, const RimeSchemaReader& reader) {
  fs::path user = PlainDirectory(userIn), shared = PlainDirectory(sharedIn);
  fs::path package = PlainDirectory(packageIn);
  Listing files = Files(package);
  if (files.empty())
    Fail("方案包没有源文件。");
  std::string userText = fs::canonical(user).string(),
              packageText = fs::canonical(package).string();
  // The added slash keeps siblings apart: package "/a/rime" is refused for user folder
  // "/a/rime/data" but not for "/a/rime2".
  if (userText == packageText || userText.starts_with(packageText + "/")) {
    Fail("不能将 Rime 数据目录或其上层目录作为导入来源。");
  }
  // Staging inside the user folder lets the files be renamed into place rather than copied a
  // second time.
  fs::path stage = user / (".source-import-" + platform::RandomUuidString());
  MakeFolder(stage, 0700);
  std::vector<Installed> installed;
  std::vector<fs::path> created;
  try {
    StageFiles(package, stage, files);
    StagedSources sources = SortStaged(files, stage, user, shared, reader);
    // The other files go in before the schemas, so a schema appears only after the files it came
    // with are in place.
    for (const auto& relative : sources.others)
      Install(stage, user, relative, installed, created);
    for (const auto& relative : sources.schemas)
      Install(stage, user, relative, installed, created);
    // This overload throws, so failing to clear the stage also undoes the install.
    fs::remove_all(stage);
    return sources.identities;
  } catch (const std::exception& failure) {
    bool kept = RollBack(installed, created);
    std::error_code ignored;
    // The non-throwing overload is used here so that a cleanup problem can't replace the failure
    // being reported.
    fs::remove_all(stage, ignored);
    std::string message = failure.what();
    if (kept)
      message += " 部分新文件已被其他操作改动或无法清理，已保留，请检查数据目录。";
    Fail(message);
  }
}

}  // namespace

std::optional<std::vector<std::string>> TLInstallRimeSourcePackage(const fs::path& package,
                                                                   const fs::path& user,
                                                                   const fs::path& shared,
                                                                   const RimeSchemaReader& reader,
                                                                   platform::Error* error) {
  return AtBoundary(error, "TolvaneRimeImport", "方案资源导入失败。", "方案资源导入异常。",
                    [&] { return InstallPackage(package, user, shared, reader); });
}

}  // namespace tolvane::rime
