/*
 * Maps stored skin names to files and carries out the listing, import, removal, export and
 * restoring of skins on disk. A stored name goes through SkinURLInResources, which checks its
 * grammar and its resolved path, before its file is used. Import, removal and restore build their
 * result in a dot-named place that the listing skips, give it its final name in one step and then
 * call PublishSkinLibraryChange. The callbacks and the editable resources path are shared through
 * one LibraryState behind a mutex. TLConfigureSkinLibrary has to run first, because an unset
 * dataRoot leaves the user skin directory empty.
 */
#include "skins/library/skin_library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/table/settings/atomic_file_write.h"
#include "core/table/text/regular_file.h"
#include "platform/dispatch.h"
#include "platform/exclusive_file.h"
#include "platform/set_aside_file.h"
#include "skins/library/skin_library_watch.h"
#include "skins/prepare/prepared_skin.h"

namespace tolvane::skin {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUserPrefix = "@user/";

struct LibraryState {
  std::mutex mutex;
  SkinLibraryEnvironment environment;
  std::string editableResources;  // standardised, or empty
};

LibraryState& state() {
  static auto* library = new LibraryState;  // lives for the process
  return *library;
}

// Hands out a copy, so that the callbacks in it run after the lock is released. The mutex is not
// recursive: a callback that came back into the library while it was held would deadlock.
SkinLibraryEnvironment environment() {
  std::lock_guard lock(state().mutex);
  return state().environment;
}

// Follows links in the part of the path that exists and just normalises the rest, so it also works
// for a destination not yet created. On an error the path comes back unchanged.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error ? path : result;
}

// Purely textual apart from the current directory: "." and ".." are folded but links are not
// followed. Two spellings of one folder that differ by a link therefore do not compare equal in
// editable().
std::string standardised(const fs::path& path) {
  std::error_code error;
  return path.empty() ? std::string() : fs::absolute(path, error).lexically_normal().string();
}

bool editable(const fs::path& resources) {
  std::lock_guard lock(state().mutex);
  return !state().editableResources.empty() && state().editableResources == standardised(resources);
}

// Empty parts are kept, so "a//b.ssf" gives "a", "" and "b.ssf", and validRelativeName can refuse
// it. The result has at least one element, even for an empty name, which is why callers may use
// front().
std::vector<std::string> components(std::string_view name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = name.find('/', start);
    // At the last part slash is npos; the oversized count is then cut by substr to the end of the
    // text.
    parts.emplace_back(name.substr(start, slash - start));
    if (slash == std::string_view::npos)
      return parts;
    start = slash + 1;
  }
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The case of the extension does not matter. A file called just ".ssf" has no extension for
// std::filesystem and is refused.
bool hasSkinExtension(const fs::path& path) {
  return lower(path.extension().string()) == ".ssf";
}

// Accepts 32 hex digits of either case with dashes at the four fixed places, 36 characters in
// total. Braces or a form without dashes fail.
bool isUuid(std::string_view text) {
  if (text.size() != 36)
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
      return false;
  }
  return true;
}

// Relative, every component non-empty, none "..", none starting with ".", ending in ".ssf".
bool validRelativeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || !hasSkinExtension(fs::path(std::string(name))))
    return false;
  // The test for a leading "." covers ".", ".." and hidden names together, so ".Removed" and the
  // ".import-" and ".restore-" staging names cannot be reached through a stored name.
  for (const std::string& part : components(name))
    if (part.empty() || part.front() == '.')
      return false;
  return true;
}

// Follows links, so a link to a regular file passes. When a size is asked for, failing to read it
// makes the whole test fail.
bool regularFile(const fs::path& path, std::uintmax_t* size = nullptr) {
  std::error_code error;
  if (!fs::is_regular_file(path, error))
    return false;
  if (size) {
    *size = fs::file_size(path, error);
    if (error)
      return false;
  }
  return true;
}

void fail(platform::Error* error, std::string domain, int code, std::string message) {
  platform::Fail(error, domain, std::move(message), code);
}

void failSkin(platform::Error* error, int code, std::string message) {
  fail(error, kSkinErrorDomain, code, std::move(message));
}

void failPosix(platform::Error* error, int number) {
  fail(error, kPosixErrorDomain, number, std::strerror(number));
}

void failFile(platform::Error* error, const std::error_code& code) {
  fail(error, kPosixErrorDomain, code.value(), code.message());
}

std::optional<Bytes> readBytes(const fs::path& path, platform::Error* error,
                               std::uint64_t limit = kMaxImportBytes) {
  core::RegularFileRead read = core::TryReadRegularFile(path, limit);
  if (!read) {
    failPosix(error, read.number);
    return std::nullopt;
  }
  return Bytes(read.bytes.begin(), read.bytes.end());
}

bool writeAtomically(const fs::path& path, const Bytes& bytes, platform::Error* error) {
  if (core::WriteFileAtomically(path, std::span<const std::uint8_t>(bytes.data(), bytes.size())))
    return true;
  // errno is read directly after the failed write, before another call can change it. EIO takes
  // the place of zero, so that a failure is not reported with a success code.
  failPosix(error, errno ? errno : EIO);
  return false;
}

// Runs the full preparation as a test and drops the result; callers go on to store the same bytes
// they passed in.
bool skinPrepares(const Bytes& bytes) {
  return PrepareSkinData(&bytes) != nullptr;
}

// A fresh UUID for a staging or removal name; nothing (with an error) when none can be made.
std::optional<std::string> newUuid(platform::Error* error) {
  auto make = environment().newUuid;
  std::string uuid = make ? make() : std::string();
  // The text becomes part of a folder or file name, so its form is checked here. An unset callback
  // gives an empty string and ends in the same error.
  if (isUuid(uuid))
    return uuid;
  failPosix(error, EINVAL);
  return std::nullopt;
}

// The root counts as inside itself. The added "/" keeps a sibling such as "/d/SkinsOld" from
// passing as part of "/d/Skins", and resolving both sides first sees through links.
bool inside(const fs::path& path, const fs::path& root) {
  const std::string p = resolved(path).string();
  const std::string r = resolved(root).string();
  return p == r || p.starts_with(r + "/");
}

}  // namespace

void TLConfigureSkinLibrary(SkinLibraryEnvironment configured) {
  std::lock_guard lock(state().mutex);
  state().environment = std::move(configured);
}

// An empty result means that no data root is known. Callers test for it, since appending to an
// empty path would give one relative to the current directory.
fs::path TLUserSkinDirectory() {
  auto root = environment().dataRoot;
  const fs::path dataRoot = root ? root() : fs::path();
  return dataRoot.empty() ? fs::path() : dataRoot / "Skins";
}

fs::path TLRemovedSkinDirectory() {
  return TLUserSkinDirectory() / ".Removed";
}

void TLUseEditableSkinLibrary(const fs::path& resources) {
  std::lock_guard lock(state().mutex);
  state().editableResources = standardised(resources);
}

// With resources R, "a.ssf" means R/Skins/a.ssf, or a.ssf in the user skin directory once R is the
// editable folder. "@user/a.ssf" means the user skin directory in both modes. The empty name gives
// nothing.
std::optional<fs::path> SkinURLInResources(const std::string& name, const fs::path& resources) {
  const bool user = name.starts_with(kUserPrefix);
  const std::string_view relative =
      user ? std::string_view(name).substr(kUserPrefix.size()) : std::string_view(name);
  if (!validRelativeName(relative))
    return std::nullopt;
  const fs::path base = user || editable(resources) ? TLUserSkinDirectory() : resources / "Skins";
  // The second test is needed because an empty resources path still yields the non-empty relative
  // base "Skins".
  if (base.empty() || (!user && resources.empty()))
    return std::nullopt;
  const fs::path candidate = base / std::string(relative);
  // The grammar has already excluded "..", so this catches links inside the base folder that lead
  // out of it.
  if (!resolved(candidate).string().starts_with(resolved(base).string() + "/"))
    return std::nullopt;
  return candidate;
}

std::optional<fs::path> TLSkinURL(const std::string& name) {
  auto resources = environment().bundleResources;
  return SkinURLInResources(name, resources ? resources() : fs::path());
}

std::vector<std::string> TLSkinFilesInResources(const fs::path& resources) {
  const bool editableMode = editable(resources);
  const fs::path bundleSkins = resources / "Skins";
  std::vector<std::pair<fs::path, bool>> folders;  // folder, is the user folder
  // In editable mode the bundle folder is not scanned; its skins are found through their copies in
  // the user folder and get their plain names back below.
  if (!editableMode && !resources.empty())
    folders.push_back({bundleSkins, false});
  folders.push_back({TLUserSkinDirectory(), true});
  std::vector<std::string> names;
  for (const auto& [folder, user] : folders) {
    if (folder.empty())
      continue;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      const std::string relative = it->path().lexically_relative(folder).generic_string();
      // Skips hidden entries at the top of the folder and does not descend into them, which keeps
      // removed skins and unfinished imports out of the list. Hidden parts further down are
      // refused by SkinURLInResources.
      if (relative.starts_with(".")) {
        it.disable_recursion_pending();
        continue;
      }
      std::string name = user ? std::string(kUserPrefix) + relative : relative;
      // A file in the user folder with a counterpart at the same place in the bundle is listed as
      // the built-in skin: "a.ssf" in both gives "a.ssf", while one found just in the user folder
      // stays "@user/a.ssf". Paths that begin with a UUID are imports and keep their prefix.
      if (user && editableMode && !isUuid(components(relative).front()) &&
          regularFile(bundleSkins / relative))
        name = relative;
      // Going back through the resolver drops folders and files without the skin extension, and
      // ensures that a listed name can later be opened.
      const auto file = SkinURLInResources(name, resources);
      if (file && regularFile(*file) && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
    }
  }
  auto order = environment().displayOrder;
  // Different skins can share a display name, for example two imports of one file. The stable sort
  // leaves those in the order in which they were found. A configured displayOrder must be a strict
  // ordering, as std::stable_sort requires.
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const std::string left = TLSkinDisplayName(a);
    const std::string right = TLSkinDisplayName(b);
    return order ? order(left, right) : left < right;
  });
  return names;
}

std::vector<std::string> TLSkinFiles() {
  auto resources = environment().bundleResources;
  return TLSkinFilesInResources(resources ? resources() : fs::path());
}

std::string TLSkinDisplayName(const std::string& name) {
  if (name.empty())
    return "系统外观";
  // The folders and the last extension are dropped: "@user/<UUID>/Blue.ssf" shows as "我的 · Blue",
  // and "a.b.ssf" as "a.b".
  const std::string stem = fs::path(name).stem().string();
  return name.starts_with(kUserPrefix) ? "我的 · " + stem : stem;
}

std::optional<fs::path> TLArchiveSkin(const std::string& name, platform::Error* error) {
  const auto parts = components(name);
  // Just the three-part form made by TLImportSkin qualifies. A file lying directly in the user
  // skin directory, such as "@user/a.ssf", is refused like a built-in skin.
  if (parts.size() != 3 || parts[0] != "@user" || !isUuid(parts[1])) {
    failSkin(error, 2, "只能移除导入的个人皮肤，随包皮肤保持不变。");
    return std::nullopt;
  }
  const auto file = TLSkinURL(name);
  if (!file || !regularFile(*file)) {
    failSkin(error, 2, "皮肤文件已不存在。");
    return std::nullopt;
  }
  const auto uuid = newUuid(error);
  if (!uuid)
    return std::nullopt;
  const fs::path folder = TLRemovedSkinDirectory() / *uuid;
  std::error_code code;
  fs::create_directories(folder, code);
  if (code) {
    failFile(error, code);
    return std::nullopt;
  }
  const std::string origin = nlohmann::json{{"version", 1}, {"identifier", name}}.dump();
  const fs::path moved = folder / file->filename();
  // The origin record is written before the skin is moved. In the other order, a failure in
  // between would leave a removed skin that no longer knows its old name.
  const bool written =
      writeAtomically(folder / "origin.json", Bytes(origin.begin(), origin.end()), error);
  if (written)
    code = platform::RenameExclusively(*file, moved);
  // Reached with the skin still at its old place, so the new folder holds at most the record and
  // can be deleted. The rename error is reported first, because remove_all overwrites code.
  if (!written || code) {
    if (written)
      failFile(error, code);
    fs::remove_all(folder, code);
    return std::nullopt;
  }
  PublishSkinLibraryChange();
  return moved;
}

// The source file is left untouched. "Blue.ssf" becomes "@user/<UUID>/Blue.ssf" with a new UUID,
// so importing the same file twice gives two separate skins.
std::optional<std::string> TLImportSkin(const fs::path& file, platform::Error* error) {
  std::uintmax_t size = 0;
  const std::string fileName = file.filename().string();
  // A name starting with "." could never be resolved again.
  if (file.empty() || !regularFile(file, &size) || !hasSkinExtension(file) ||
      size > kMaxImportBytes || fileName.empty() || fileName.front() == '.') {
    failSkin(error, 1, "请选择有效的 SSF 文件（大小不超过 64 MiB）。");
    return std::nullopt;
  }
  const auto bytes = readBytes(file, error);
  if (!bytes)
    return std::nullopt;
  // The bytes tested here are the ones written below. Reading the source a second time could store
  // something that was not tested.
  if (!skinPrepares(*bytes)) {
    failSkin(error, 1, "皮肤文件无法解析，图片无效或超出资源限制。未导入。 ");
    return std::nullopt;
  }
  const fs::path skins = TLUserSkinDirectory();
  const auto uuid = newUuid(error);
  if (!uuid)
    return std::nullopt;
  std::error_code code;
  fs::create_directories(skins, code);
  // Staging lies beside its final folder, so publishing is a rename within one directory. The
  // leading "." hides it from the listing until then.
  const fs::path staging = skins / (".import-" + *uuid);
  if (!code)
    fs::create_directory(staging, code);
  if (code) {
    failFile(error, code);
    return std::nullopt;
  }
  bool published = writeAtomically(staging / fileName, *bytes, error);
  if (published) {
    // The whole folder is renamed after its file has been written, so the skin appears complete or
    // not at all.
    code = platform::RenameExclusively(staging, skins / *uuid);
    if (code)
      failFile(error, code);
    published = !code;
  }
  if (!published) {
    // Clears the staging folder after a failed write or rename. The error has been filled in by
    // then, so code can be reused.
    fs::remove_all(staging, code);
    return std::nullopt;
  }
  PublishSkinLibraryChange();
  return std::string(kUserPrefix) + *uuid + "/" + fileName;
}

bool ExportSkin(const std::string& name, const fs::path& destination, bool overwrite,
                platform::Error* error) {
  const auto file = TLSkinURL(name);
  if (!file || !regularFile(*file) || destination.empty()) {
    failSkin(error, 2, "所选皮肤不存在或导出路径无效。");
    return false;
  }
  std::vector<fs::path> roots{TLUserSkinDirectory()};
  auto resources = environment().bundleResources;
  const fs::path bundle = resources ? resources() : fs::path();
  if (!editable(bundle))
    roots.push_back(bundle / "Skins");
  // The destination is compared after links are resolved, so a link that leads back into the
  // library is refused as well.
  for (const fs::path& root : roots) {
    if (!root.empty() && inside(destination, root)) {
      failSkin(error, 2, "请导出到皮肤库之外的目录，避免覆盖原包。");
      return false;
    }
  }
  const auto bytes = readBytes(*file, error);
  if (!bytes)
    return false;
  // Overwriting replaces the destination through an atomic write. Otherwise the file is created
  // exclusively, and an existing one comes back as an error, which lets a caller try another name.
  if (overwrite)
    return writeAtomically(destination, *bytes, error);
  const auto code = platform::CreateFileExclusively(
      destination, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (code)
    failFile(error, code);
  return !code;
}

bool TLExportSkin(const std::string& name, const fs::path& destination, platform::Error* error) {
  return ExportSkin(name, destination, true, error);
}

namespace {

// The identifier "@user/<UUID>/<file>" recorded beside a removed file, or nothing.
std::optional<std::string> recordedIdentifier(const fs::path& origin, const fs::path& file,
                                              platform::Error* error) {
  const auto bytes = readBytes(origin, error);
  if (!bytes)
    return std::nullopt;
  // With exceptions turned off, malformed text gives a discarded value instead of throwing.
  const auto json = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (json.is_discarded()) {
    fail(error, "JSON", 1, "origin.json is not valid JSON");
    return std::nullopt;
  }
  // contains has to come before the lookup, because operator[] on a const object requires the key
  // to exist. The integer test refuses 1.0, which would compare equal to 1.
  const bool versionOne = json.is_object() && json.contains("version") &&
                          json["version"].is_number_integer() && json["version"] == 1;
  if (versionOne && json.contains("identifier") && json["identifier"].is_string()) {
    const std::string identifier = json["identifier"];
    const auto parts = components(identifier);
    // The recorded file name must equal the name of the backup, so a backup that was renamed is
    // refused rather than put back under its old identifier.
    if (parts.size() == 3 && parts[0] == "@user" && isUuid(parts[1]) &&
        parts[2] == file.filename().string())
      return identifier;
  }
  failSkin(error, 2, "备份来源记录无效，原包保留；可使用导入建立新皮肤。");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> TLRestoreSkin(const fs::path& removedFile, platform::Error* error) {
  const fs::path removed = resolved(TLRemovedSkinDirectory());
  const fs::path file = resolved(removedFile);
  // Without a user skin directory, the removed folder would be a bare relative ".Removed", so the
  // empty case is tested as well as the prefix.
  if (TLUserSkinDirectory().empty() || !file.string().starts_with(removed.string() + "/")) {
    failSkin(error, 2, "请从已移除皮肤目录选择 SSF 原包；其他文件请使用导入。");
    return std::nullopt;
  }
  const auto parts = components(file.lexically_relative(removed).generic_string());
  if (parts.size() != 2 || !isUuid(parts[0])) {
    failSkin(error, 2, "备份目录结构无效。");
    return std::nullopt;
  }
  const fs::path origin = file.parent_path() / "origin.json";
  std::error_code code;
  // symlink_status does not follow links, so a dangling link named origin.json still counts as a
  // record and is not taken for a missing one. With no record the old name is unknown, and the
  // file is imported as a new skin.
  if (!fs::exists(fs::symlink_status(origin, code)))
    return TLImportSkin(removedFile, error);
  auto identifier = recordedIdentifier(origin, file, error);
  if (!identifier)
    return std::nullopt;
  // The identifier was read from a file, so it passes through the same name and folder checks as
  // other stored names.
  const auto target = TLSkinURL(*identifier);
  std::uintmax_t size = 0;
  if (!target || !regularFile(file, &size) || size > kMaxImportBytes) {
    failSkin(error, 2, "备份文件无效或超出 64 MiB 限制。");
    return std::nullopt;
  }
  const auto bytes = readBytes(file, error);
  if (!bytes)
    return std::nullopt;
  if (!skinPrepares(*bytes)) {
    failSkin(error, 2, "备份皮肤无法解析，原包保留。");
    return std::nullopt;
  }
  // Removal moved the file out of its UUID folder, and that folder may have been deleted since.
  fs::create_directories(target->parent_path(), code);
  if (code) {
    failFile(error, code);
    return std::nullopt;
  }
  const auto uuid = newUuid(error);
  if (!uuid)
    return std::nullopt;
  // The hard link below needs both names on one file system, so the temporary file goes into the
  // user skin directory, hidden by its leading ".".
  const fs::path temporary = TLUserSkinDirectory() / (".restore-" + *uuid);
  if (!writeAtomically(temporary, *bytes, error))
    return std::nullopt;
  // A hard link never replaces what is already at the target.
  const int linked = ::link(temporary.c_str(), target->c_str());
  // Saved at once, because removing the temporary file may change errno.
  const int number = errno;
  // After a successful link the data lives on under the target name; after a failed one this
  // clears the leftover. The backup is not touched in either case.
  fs::remove(temporary, code);
  if (linked != 0) {
    fail(error, kPosixErrorDomain, number,
         number == EEXIST ? "原皮肤标识已存在，未覆盖。可使用导入建立副本。"
                          : "无法恢复到原位置，备份已保留。");
    return std::nullopt;
  }
  PublishSkinLibraryChange();
  return identifier;
}

std::optional<fs::path> TLSetAsideUndrawableSkin(const fs::path& file) {
  const fs::path skins = TLUserSkinDirectory();
  std::error_code code;
  // The entry itself is examined without following links, so a link is not set aside even when it
  // points to a regular file.
  if (skins.empty() || !inside(file, skins) || !fs::is_regular_file(fs::symlink_status(file, code)))
    return std::nullopt;
  return platform::SetAsideForUser(file, "皮肤", "无法绘制");
}

SkinPreparationHandle TLPrepareLibrarySkinAsync(const std::optional<fs::path>& file,
                                                PreparedSkinCompletion completion) {
  return TLPrepareSkinAsync(file.value_or(fs::path()),
                            [file, completion = std::move(completion)](PreparedSkinPointer skin) {
                              // A missing file is prepared as an empty path, and its failure
                              // leaves nothing to set aside. The path is captured by value because
                              // the callback may run after this function has returned.
                              if (!skin && file)
                                TLSetAsideUndrawableSkin(*file);
                              completion(std::move(skin));
                            });
}

}  // namespace tolvane::skin
