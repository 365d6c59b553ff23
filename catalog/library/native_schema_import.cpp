/*
 * Brings a folder the user picks into the schema library as a new schema. Import refuses a source
 * by its name, content or place, copies it to a staging folder inside the library, checks the copy
 * by loading it, and then renames it to its final name. The rename comes last so that a
 * half-copied schema is not listed. Failures fill the platform::Error while the functions return
 * false or nothing.
 */
#include <sys/stat.h>

#include <cstring>
#include <exception>
#include <system_error>

#include "catalog/library/lexicon_collation.h"
#include "catalog/library/native_schema_library.h"
#include "core/table/lexicon/schema_lexicon.h"
#include "platform/exclusive_file.h"
#include "platform/random_uuid.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

bool ImportFailure(platform::Error* error, std::string message) {
  return platform::Fail(error, kNativeImportErrorDomain, std::move(message));
}

// Only plain folders and files, at most 4096 entries and 256 MiB in all.
bool ValidateTree(const fs::path& folder, platform::Error* error) {
  // lstat does not follow links, so a link to a folder is refused too.
  struct stat own {};
  if (::lstat(folder.c_str(), &own) != 0 || !S_ISDIR(own.st_mode))
    return ImportFailure(error, "请选择普通方案目录，不支持符号链接。");
  std::error_code code;
  fs::recursive_directory_iterator entries(folder, code);
  if (code)
    return ImportFailure(error, "无法读取方案目录。");
  constexpr char kRefused[] = "目录含链接/特殊文件、不可读内容，或超过 4096 项。";
  std::size_t count = 0;
  std::uintmax_t bytes = 0;
  for (; entries != fs::recursive_directory_iterator(); entries.increment(code)) {
    if (code)
      break;
    // The count rises before the test: 4096 entries pass and the next is refused unexamined.
    if (++count > kImportEntryLimit)
      return ImportFailure(error, kRefused);
    struct stat status {};
    if (::lstat(entries->path().c_str(), &status) != 0)
      return ImportFailure(error, kRefused);
    if (S_ISREG(status.st_mode))
      bytes += static_cast<std::uintmax_t>(status.st_size);
    else if (!S_ISDIR(status.st_mode))
      return ImportFailure(error, kRefused);
    if (bytes > kImportByteLimit)
      return ImportFailure(error, "方案目录超过 256 MiB，请仅选择码表及必要配套资料。");
  }
  // A failed increment can leave the iterator at its end, which ends the loop before the test
  // inside it runs.
  if (code)
    return ImportFailure(error, "读取方案目录失败，未导入。");
  return true;
}

// Removes the staging folder however the import ends.
struct StagingFolder {
  fs::path path;
  ~StagingFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Compares by text. The added "/" keeps siblings apart: "/d/lib2" is not inside "/d/lib".
bool Inside(const fs::path& inner, const fs::path& outer) {
  std::string a = inner.string();
  std::string b = outer.string();
  return a == b || a.starts_with(b + "/");
}

// Refuses a source that may not become `destination` in `library`.
bool AcceptableSource(const fs::path& source, const fs::path& library, const fs::path& destination,
                      platform::Error* error) {
  std::u8string utf8 = source.filename().u8string();
  std::string name(utf8.begin(), utf8.end());
  if (!TLValidNativeSchemaName(name)) {
    ImportFailure(error, "方案目录名无效。");
    return false;
  }
  if (!ValidateTree(source, error))
    return false;
  std::error_code code;
  // Copying a folder that holds the library would copy the staging folder into itself. The library
  // may not exist yet, hence the weak form.
  if (Inside(fs::weakly_canonical(library, code), fs::weakly_canonical(source, code))) {
    ImportFailure(error, "不能导入包含目标方案库的上层目录，请选择单个方案子目录。");
    return false;
  }
  // symlink_status makes a dangling link count as taken. This is only the early answer; the
  // exclusive rename in Import settles it.
  if (fs::exists(fs::symlink_status(destination, code))) {
    ImportFailure(error, "已有同名自定义方案，未覆盖。请先为待导入目录设置不同名称。");
    return false;
  }
  return true;
}

// Whether the staged `copy` is a schema with a table source and at least one code.
bool UsableCopy(const fs::path& copy, platform::Error* error) {
  // The source may have changed since its own check, so the limits are tested again on what will
  // be published.
  if (!ValidateTree(copy, error))
    return false;
  if (!TLNativeSchemaHasSource(copy)) {
    ImportFailure(error, "目录只有辅助文件或没有码表源，未导入。");
    return false;
  }
  try {
    if (core::LoadSchemaLexicon(copy, TLLexiconCollation()).lexicon.CodeCount() == 0) {
      ImportFailure(error, "此目录没有可用编码词条，未加入方案库。");
      return false;
    }
  } catch (const std::exception&) {
    ImportFailure(error, "码表校验失败，未加入方案库，请检查文件格式与编码。");
    return false;
  }
  return true;
}

std::optional<fs::path> Import(const fs::path& source, const fs::path& settingsFile,
                               platform::Error* error) {
  fs::path library = TLNativeSchemaLibrary(settingsFile);
  fs::path destination = library / source.filename();
  if (!AcceptableSource(source, library, destination, error))
    return std::nullopt;
  std::error_code code;
  fs::create_directories(library, code);
  if (code) {
    platform::FailPosix(error, code);
    return std::nullopt;
  }
  // The leading dot keeps the folder out of discovery while the copy is unfinished.
  fs::path stagingPath = library / (".import-" + platform::RandomUuidString());
  if (!fs::create_directory(stagingPath, code)) {
    // create_directory returns false without an error when the folder already exists, so that case
    // gets a code here.
    platform::FailPosix(error, code ? code : std::make_error_code(std::errc::file_exists));
    return std::nullopt;
  }
  // Made only once the folder was created here, so one that existed before is not removed. After a
  // successful rename the copy has left it, and the clean-up does not touch the new schema.
  StagingFolder staging{stagingPath};
  fs::path copy = stagingPath / source.filename();
  fs::copy(source, copy, fs::copy_options::recursive, code);
  if (code) {
    platform::FailPosix(error, code);
    return std::nullopt;
  }
  if (!UsableCopy(copy, error))
    return std::nullopt;
  if (std::error_code moved = platform::RenameExclusively(copy, destination)) {
    if (moved == std::errc::file_exists)
      ImportFailure(error, "已有同名方案，未覆盖。请换一个目录名称。");
    else
      ImportFailure(error, std::string("无法加入方案库：") + std::strerror(moved.value()));
    return std::nullopt;
  }
  return destination;
}

}  // namespace

std::optional<fs::path> TLImportNativeSchemaDirectory(const fs::path& source,
                                                      const fs::path& settingsFile,
                                                      platform::Error* error) {
  return Import(source, settingsFile, error);
}

}  // namespace tolvane::catalog
