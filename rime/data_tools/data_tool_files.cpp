#include "rime/data_tools/data_tool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  if (!standard.has_filename() && standard.has_relative_path())
    standard = standard.parent_path();
  fs::path resolved = fs::canonical(standard, error);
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
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) != size || size > kFileLimit) {
    if (fd >= 0)
      ::close(fd);
    Fail("无法校验备份普通文件或大小不符。");
  }
  platform::Sha256Stream stream;
  std::uint64_t total = 0;
  char buffer[65536];
  const char* failure = nullptr;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      failure = "读取备份校验数据失败。";
    if (n <= 0)
      break;
    total += static_cast<std::uint64_t>(n);
    if (total > size) {
      failure = "校验期间文件大小发生变化。";
      break;
    }
    stream.Update(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  ::close(fd);
  if (!failure && total < size)
    failure = "备份文件在校验期间变短。";
  if (failure)
    Fail(failure);
  return platform::HexDigest(stream.Finish());
}

void CheckParents(const fs::path& root, const fs::path& relative, const char* message) {
  fs::path folder = root;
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
    created.push_back(folder);
  }
}

void RemoveCreated(const std::vector<fs::path>& created) {
  for (auto it = created.rbegin(); it != created.rend(); ++it) {
    std::error_code ignored;
    if (fs::is_empty(*it, ignored))
      fs::remove(*it, ignored);
  }
}

void MakeFolder(const fs::path& folder, unsigned mode) {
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
