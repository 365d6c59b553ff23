/*
 * Moves font packages, folders holding a font file and the licences found beside it, between
 * outside folders, the library and the archive. Import and export fill a staging folder next to
 * the final place and make the package appear with one rename; if a later step fails, the staging
 * folder is removed. Archiving and restoring rename the package folder itself. Library changes are
 * announced after the rename, so listeners find the finished state. The batch functions run the
 * single-item ones off the main queue, ask for progress and report completion on it, and record a
 * failed item without ending the batch.
 */
#include "fonts/files/font_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "catalog/font_names/stored_font_name.h"
#include "core/table/settings/atomic_file_write.h"
#include "fonts/library/font_library.h"
#include "fonts/resolution/font_decoding.h"
#include "fonts/resolution/font_resolution.h"
#include "platform/dispatch.h"
#include "platform/exclusive_file.h"
#include "platform/random_uuid.h"

namespace tolvane::fonts {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLicenceFiles[] = {"OFL.txt", "LICENSE", "LICENSE.txt"};

bool FontFailure(platform::Error* error, const char* message) {
  return platform::Fail(error, kFontErrorDomain, message);
}

// Resolves links and dots as far as the path exists, so that two spellings of one folder compare
// equal; when that fails the path is used as given.
fs::path Resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error ? path : result;
}

fs::path ArchivedFontDirectory() {
  return TLUserFontDirectory().parent_path() / "ArchivedFonts";
}

bool IsPlainFile(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link to a regular file is refused; a missing or
  // unreadable path gives false as well.
  return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

bool IsPlainFolder(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

// Asks `progress` on the main queue and waits for its answer.
bool AskOnMain(const FontBatchProgress& progress, std::uint64_t done, std::uint64_t total) {
  // Shared with the block because the waiting thread can wake and return while set_value is still
  // finishing on the main queue.
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> result = answer->get_future();
  // `progress` can be captured by reference since this call does not return before the answer. It
  // must not be called on the main queue, where it would wait for a block that cannot start.
  platform::AsyncMain([&progress, answer, done, total] {
    try {
      answer->set_value(progress(done, total));
    } catch (...) {
      // An exception counts as a request to stop, so the waiting thread still gets an answer.
      answer->set_value(false);
    }
  });
  return result.get();
}

bool CheckedFontBytes(const fs::path& file, std::vector<std::byte>& bytes, platform::Error* error) {
  std::optional<std::vector<std::byte>> data = ReadFontFile(file);
  // The reason for a failed read is taken from errno, so the caller clears errno first; if it is
  // still 0, EIO is reported.
  if (!data)
    return platform::FailPosix(error,
                               std::error_code(errno ? errno : EIO, std::generic_category()));
  // The file name's extension, not the content, chooses between the collection and the single-font
  // decoder. `bytes` is filled after decoding succeeds.
  bool decodes = catalog::HasCollectionExtension(file.filename().string())
                     ? CollectionDescriptors(*data, file).has_value()
                     : DecodeFont(*data, file).has_value();
  if (!decodes)
    return FontFailure(error, "字体文件无法解析，未导入。");
  bytes = std::move(*data);
  return true;
}

// Writes the font and the licence files beside the source into `staging`.
bool Stage(const fs::path& staging, const fs::path& source, const std::vector<std::byte>& bytes,
           platform::Error* error) {
  std::error_code code;
  fs::create_directories(staging, code);
  if (code)
    return platform::FailPosix(error, code);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!core::WriteFileAtomically(staging / source.filename(), text))
    return platform::FailPosix(error, std::error_code(errno, std::generic_category()));
  for (const char* licence : kLicenceFiles) {
    const fs::path beside = source.parent_path() / licence;
    // An absent licence is skipped, but one that is present and cannot be copied fails the import.
    // Both calls follow links, so a linked licence is stored as the plain file that export later
    // requires.
    if (!fs::exists(beside, code))
      continue;
    fs::copy_file(beside, staging / licence, code);
    if (code)
      return platform::FailPosix(error, code);
  }
  return true;
}

}  // namespace

std::optional<std::string> TLImportFont(const fs::path& file, platform::Error* error) {
  std::error_code code;
  const std::string fileName = file.filename().string();
  // If file_size fails it returns the largest uintmax_t, which exceeds the limit below, so the
  // file is refused even though the second is_regular_file call resets `code`.
  std::uintmax_t size = fs::is_regular_file(file, code) ? fs::file_size(file, code) : 0;
  if (!fs::is_regular_file(file, code) || code || !catalog::HasFontFileExtension(fileName) ||
      size > catalog::kMaxFontFileBytes) {
    FontFailure(error, "请选择不超过 64 MiB 的 TTF、OTF、TTC 或 OTC 文件。");
    return std::nullopt;
  }
  std::vector<std::byte> bytes;
  // Keeps an old errno from being reported as the reason for a failed read.
  errno = 0;
  if (!CheckedFontBytes(file, bytes, error))
    return std::nullopt;
  const bool collection = catalog::HasCollectionExtension(fileName);
  const std::string uuid = platform::RandomUuidString();
  const std::string name = std::string(catalog::kImportedFontPrefix) + uuid + "/" + fileName;
  // A collection is checked with "/63" although it is returned with "/0": the name must also stay
  // valid with a two-digit face index.
  const std::string longest = collection ? name + "/63" : name;
  if (!catalog::TLValidFontSequence(nlohmann::json::array({longest}))) {
    FontFailure(error, "字体文件名过长，请缩短文件名后导入。");
    return std::nullopt;
  }
  const fs::path folder = TLUserFontDirectory();
  const fs::path staging = folder / (".import-" + uuid);
  bool staged = Stage(staging, file, bytes, error);
  // Stays empty when staging failed, so the error that Stage has already set is not overwritten
  // below.
  std::error_code renamed =
      staged ? platform::RenameExclusively(staging, folder / uuid) : std::error_code();
  if (!staged || renamed) {
    if (renamed)
      platform::FailPosix(error, renamed);
    fs::remove_all(staging, code);
    return std::nullopt;
  }
  PublishFontLibraryChange();
  return collection ? name + "/0" : name;
}

void TLImportFonts(std::vector<fs::path> files, FontBatchProgress progress,
                   std::function<void(std::vector<FontImportResult>)> completion) {
  // One queue, created on the first call and never destroyed, takes every batch, so batches line
  // up instead of running side by side.
  static platform::SerialQueue* queue = new platform::SerialQueue("org.tolvane.font-import");
  queue->Async([files = std::move(files), progress = std::move(progress),
                completion = std::move(completion)] {
    std::vector<FontImportResult> results;
    if (files.size() > kMaxFontBatch) {
      results.push_back({"", std::nullopt, "一次最多导入 128 份字体。"});
    } else {
      for (const fs::path& file : files) {
        // Failed items count as done too. A stop keeps the results so far: an answer of false
        // before the third of five files yields two results.
        if (progress && !AskOnMain(progress, results.size(), files.size()))
          break;
        FontImportResult result{file.filename().string(), std::nullopt, std::nullopt};
        try {
          platform::Error error;
          result.identifier = TLImportFont(file, &error);
          if (!result.identifier)
            result.error = error.message.empty() ? "无法读取或导入字体。" : error.message;
        } catch (const std::exception&) {
          result.error = "字体处理失败。";
        }
        results.push_back(std::move(result));
      }
    }
    if (completion)
      platform::AsyncMain([completion, results] { completion(results); });
  });
}

std::optional<fs::path> TLExportFontPackage(const std::string& name, const fs::path& destination,
                                            platform::Error* error) {
  std::optional<fs::path> file =
      catalog::ParseImportedFontName(name) ? FontURL(name) : std::nullopt;
  const std::string fontFolder = Resolved(TLUserFontDirectory()).string();
  const std::string target = Resolved(destination).string();
  std::error_code code;
  // The added "/" limits the prefix test to real subfolders: with a font folder "/a/Fonts",
  // "/a/Fonts/x" is refused but "/a/Fonts2" is not. Exporting into the library would place foreign
  // folders among its packages.
  if (!file || !fs::is_directory(destination, code) || target == fontFolder ||
      target.starts_with(fontFolder + "/")) {
    FontFailure(error, "请选择字体库之外的导出文件夹；仅支持导出已导入的字体。");
    return std::nullopt;
  }
  const std::string uuid = platform::RandomUuidString();
  const fs::path staging = destination / (".tolvane-font-" + uuid);
  const fs::path package = destination / (file->stem().string() + "-" + uuid);
  std::vector<fs::path> items = {*file};
  // Checked without following links, so even a dangling licence link joins the list and makes the
  // export fail below, rather than being left out silently.
  for (const char* licence : kLicenceFiles)
    if (fs::exists(fs::symlink_status(file->parent_path() / licence, code)))
      items.push_back(file->parent_path() / licence);
  if (!std::all_of(items.begin(), items.end(), IsPlainFile)) {
    FontFailure(error, "字体包包含缺失文件或非普通文件，未导出。");
    return std::nullopt;
  }
  // create_directory returns false without an error when the folder already exists. That case is
  // reported as file_exists, and the folder is left alone because this call did not make it.
  if (!fs::create_directory(staging, code) || code) {
    platform::FailPosix(error, code ? code : std::make_error_code(std::errc::file_exists));
    return std::nullopt;
  }
  // The first failed copy leaves its error in `code`, which skips the rename and leads to the
  // cleanup.
  for (const fs::path& item : items) {
    fs::copy_file(item, staging / item.filename(), code);
    if (code)
      break;
  }
  if (!code)
    code = platform::RenameExclusively(staging, package);
  if (code) {
    platform::FailPosix(error, code);
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return std::nullopt;
  }
  return package;
}

void TLExportFontPackages(std::vector<std::string> names, fs::path destination,
                          FontBatchProgress progress,
                          std::function<void(std::vector<FontExportResult>)> completion) {
  platform::AsyncGlobal(
      platform::QueueClass::kUtility,
      [names = std::move(names), destination = std::move(destination),
       progress = std::move(progress), completion = std::move(completion)] {
        std::vector<FontExportResult> results;
        if (names.size() > kMaxFontBatch) {
          results.push_back({"", std::nullopt, false, "一次最多导出 128 个字体项。"});
        } else {
          // Lets several names of one font file share a package. Only successful exports are
          // entered, so after a failure the next name of the same file tries again.
          std::map<fs::path, fs::path> written;  // font file to its package
          for (const std::string& name : names) {
            if (progress && !AskOnMain(progress, results.size(), names.size()))
              break;
            FontExportResult result{name, std::nullopt, false, std::nullopt};
            try {
              std::optional<fs::path> file = TLImportedFontFileURL(name);
              if (file && written.contains(*file)) {
                result.url = written[*file];
                result.reused = true;
              } else {
                platform::Error error;
                result.url = TLExportFontPackage(name, destination, &error);
                if (result.url && file)
                  written[*file] = *result.url;
                if (!result.url)
                  result.error = error.message.empty() ? "无法导出字体包。" : error.message;
              }
            } catch (const std::exception&) {
              result.error = "无法导出字体包。";
            }
            results.push_back(std::move(result));
          }
        }
        if (completion)
          platform::AsyncMain([completion, results] { completion(results); });
      });
}

std::vector<std::string> TLArchivedFontNames() {
  std::vector<std::string> names;
  const fs::path archive = ArchivedFontDirectory();
  std::error_code error;
  // A missing archive sets `error` at once and gives an empty list; an error on the way ends the
  // walk with the names found so far.
  for (fs::recursive_directory_iterator it(archive, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code kind;
    if (it->is_directory(kind))
      continue;
    // The path below the archive, put behind the prefix, rebuilds the name the font has in the
    // library; paths that do not parse as such a name are dropped.
    const std::string name =
        std::string(catalog::kImportedFontPrefix) + it->path().lexically_relative(archive).string();
    if (catalog::ParseImportedFontName(name))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool TLSetFontArchived(const std::string& name, bool archived, platform::Error* error) {
  std::optional<catalog::ImportedFontName> parts = catalog::ParseImportedFontName(name);
  std::optional<fs::path> file = parts ? FontURL(name) : std::nullopt;
  if (!file)
    return FontFailure(error, "只能移除或恢复个人导入字体。");
  // The library folder is derived from the name in both directions; on a restore it is the place
  // the package moves to.
  const fs::path library = file->parent_path();
  const fs::path archive = ArchivedFontDirectory() / parts->folder;
  const fs::path& source = archived ? library : archive;
  const fs::path& target = archived ? archive : library;
  // Both checks refuse links, so what the rename moves is the real folder with the font file
  // inside it.
  if (!IsPlainFolder(source))
    return FontFailure(error, "字体包不存在或不是普通文件夹。");
  if (!IsPlainFile(source / parts->file))
    return FontFailure(error, "字体包内缺少普通字体文件。");
  std::error_code code;
  // Creates the parent but not the target itself, which the rename has to bring into being; the
  // first archiving needs this.
  fs::create_directories(target.parent_path(), code);
  if (code)
    return platform::FailPosix(error, code);
  if (std::error_code moved = platform::RenameExclusively(source, target))
    return platform::FailPosix(error, moved);
  PublishFontLibraryChange();
  return true;
}

std::optional<fs::path> TLImportedFontFileURL(const std::string& name) {
  // The base name, not the name passed in, is both checked and resolved, so a variation leads to
  // the file of its base font.
  std::optional<std::string> base = catalog::TLFontBaseName(name);
  if (!base || !catalog::ParseImportedFontName(*base))
    return std::nullopt;
  return FontURL(*base);
}

}  // namespace tolvane::fonts
