/*
 * Checks, creates and fingerprints files and folders for the data tools, looking at entries
 * themselves so that a symbolic link does not pass for what it points to. Failures that matter to
 * a tool are thrown through Fail, to be turned into an error at the tool's boundary. CreateParents
 * and RemoveCreated work as a pair: the first records the folders it makes, the second takes that
 * list back.
 */
#include "rime/data_tools/data_tool_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/file_stamp.h"
#include "platform/sha256.h"

namespace tolvane::rime::data_tool_files {
namespace fs = std::filesystem;

namespace {
constexpr std::uint64_t kFileLimit = 256ull * 1024 * 1024;
}

std::optional<std::string> Stamp(const fs::path& path) {
  return platform::FileStamp(path, false);
}

std::string ContentIdentity(const fs::path& path) {
  struct stat info {};
  // An entry that cannot be examined gives an empty string, so two such entries compare equal. The
  // mode is part of the text, so a permission change alters it.
  if (::lstat(path.c_str(), &info) != 0)
    return {};
  char text[160];
  std::snprintf(text, sizeof text, "%llu:%llu:%u:%lld:%lld:%ld",
                static_cast<unsigned long long>(info.st_dev),
                static_cast<unsigned long long>(info.st_ino), static_cast<unsigned>(info.st_mode),
                static_cast<long long>(info.st_size), static_cast<long long>(info.st_mtim.tv_sec),
                info.st_mtim.tv_nsec);
  return text;
}

bool IsPlainDirectory(const fs::path& path) {
  std::error_code error;
  fs::path standard = fs::absolute(path, error).lexically_normal();
  if (error)
    return false;
  // "/a/b/" normalises with its trailing slash and an empty file name; its parent path is "/a/b".
  // The root has no relative path and stays.
  if (!standard.has_filename() && standard.has_relative_path())
    standard = standard.parent_path();
  fs::path resolved = fs::canonical(standard, error);
  // canonical resolves links, so a link anywhere on the way makes the two paths differ.
  return !error && resolved == standard && fs::is_directory(fs::symlink_status(standard));
}

fs::path PlainDirectory(const fs::path& path) {
  if (!IsPlainDirectory(path))
    Fail("方案或目标目录不可用，或路径含符号链接。");
  fs::path standard = fs::absolute(path).lexically_normal();
  if (!standard.has_filename() && standard.has_relative_path())
    standard = standard.parent_path();
  return standard;
}

std::string Digest(const fs::path& file, std::uint64_t size) {
  if (size > kFileLimit)
    Fail("无法校验备份普通文件或大小不符。");
  try {
    return platform::Sha256HexOfFile(file, {.followLinks = false, .size = size, .beforeChunk = {}});
  } catch (const platform::FileDigestError& error) {
    // Fail does not return, so no case runs into the next and the function needs no value after
    // the switch.
    switch (error.fault()) {
      case platform::FileDigestFault::kRead:
        Fail("读取备份校验数据失败。");
      case platform::FileDigestFault::kGrew:
        Fail("校验期间文件大小发生变化。");
      case platform::FileDigestFault::kShrank:
        Fail("备份文件在校验期间变短。");
      default:
        Fail("无法校验备份普通文件或大小不符。");
    }
  }
}

void CheckParents(const fs::path& root, const fs::path& relative, const char* message) {
  fs::path folder = root;
  // For "a/b/c.txt" this checks root/a and root/a/b. At the first missing folder it stops, since
  // nothing can exist below it.
  for (const auto& part : relative.parent_path()) {
    folder /= part;
    auto status = fs::symlink_status(folder);
    if (!fs::exists(status))
      return;
    if (!fs::is_directory(status))
      Fail(message);
  }
}

void CreateParents(const fs::path& root, const fs::path& relative, std::vector<fs::path>& created,
                   unsigned mode) {
  fs::path folder = root;
  for (const auto& part : relative.parent_path()) {
    folder /= part;
    auto status = fs::symlink_status(folder);
    if (fs::exists(status)) {
      if (!fs::is_directory(status))
        Fail("方案或目标目录不可用，或路径含符号链接。");
      continue;
    }
    MakeFolder(folder, mode);
    // Recorded as soon as it exists, so the list is right even if a deeper folder fails.
    created.push_back(folder);
  }
}

void RemoveCreated(const std::vector<fs::path>& created) {
  // Children come after their parents in the list, so going backwards empties a parent before its
  // turn. A folder with other content stays.
  for (auto it = created.rbegin(); it != created.rend(); ++it) {
    std::error_code ignored;
    if (fs::is_empty(*it, ignored))
      fs::remove(*it, ignored);
  }
}

void MakeFolder(const fs::path& folder, unsigned mode) {
  // An existing folder is an error here. mkdir applies the umask to `mode`, so the mode is set
  // again afterwards.
  if (::mkdir(folder.c_str(), mode) != 0) {
    Fail(std::error_code(errno, std::generic_category()).message());
  }
  ::chmod(folder.c_str(), mode);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return text;
}

}  // namespace tolvane::rime::data_tool_files
