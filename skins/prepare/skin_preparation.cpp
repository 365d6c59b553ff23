#include "skins/prepare/skin_preparation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "core/table/text/file_descriptor.h"
#include "platform/dispatch.h"
#include "skins/library/skin_library_watch.h"
#include "skins/prepare/prepared_skin_cache.h"

namespace tolvane::skin {
namespace {

platform::SerialQueue& preparationQueue() {
  static auto* queue = new platform::SerialQueue("org.tolvane.skin-prepare");  // process-long
  return *queue;
}

PreparedSkinKey keyOf(const std::filesystem::path& file, const struct stat& status,
                      std::uint64_t generation) {
  return {file.string(),
          static_cast<std::uint64_t>(status.st_dev),
          static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::int64_t>(status.st_size),
          static_cast<std::int64_t>(status.st_mtim.tv_sec),
          static_cast<std::int64_t>(status.st_mtim.tv_nsec),
          static_cast<std::int64_t>(status.st_ctim.tv_sec),
          static_cast<std::int64_t>(status.st_ctim.tv_nsec),
          generation};
}

std::optional<Bytes> readAtMost(int fd, std::size_t limit) {
  Bytes data(limit);
  std::size_t filled = 0;
  while (filled < limit) {
    const ssize_t got = ::read(fd, data.data() + filled, limit - filled);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return std::nullopt;
    if (got == 0)
      break;
    filled += static_cast<std::size_t>(got);
  }
  data.resize(filled);
  return data;
}

// Either the cached skin for the file, or its bytes; neither when it cannot be used.
struct FileRead {
  PreparedSkinPointer cached;
  std::optional<Bytes> data;
  std::optional<PreparedSkinKey> key;
};

FileRead readSkinFile(const std::filesystem::path& file, std::uint64_t generation) {
  FileRead read;
  if (file.empty())
    return read;
  // Non-blocking, so that a FIFO put in the skin's place never holds the queue.
  const core::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat status {};
  if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) > kMaxSkinFileBytes)
    return read;
  read.key = keyOf(file, status, generation);
  read.cached = PreparedSkinCache::Shared().Find(*read.key);
  if (!read.cached)
    read.data = readAtMost(fd.get(), kMaxSkinFileBytes + 1);
  return read;
}

}  // namespace

SkinPreparationHandle TLPrepareSkinAsync(const std::filesystem::path& file,
                                         PreparedSkinCompletion completion) {
  auto handle = std::make_shared<TLSkinPreparation>();
  const std::uint64_t generation = skinLibraryGeneration.load();
  preparationQueue().Async([handle, file, completion = std::move(completion), generation] {
    if (handle->isCancelled())
      return;
    FileRead read = readSkinFile(file, generation);
    if (handle->isCancelled())
      return;
    PreparedSkinPointer result = read.cached;
    if (read.data) {
      result = PrepareSkinData(&*read.data);
      if (result)
        PreparedSkinCache::Shared().Insert(*read.key, result, preparedSkinCost(*result));
    }
    platform::AsyncMain([handle, completion, result] {
      if (!handle->isCancelled())
        completion(result);
    });
  });
  return handle;
}

}  // namespace tolvane::skin
