/*
 * Carries a request from the caller to the serial queue and its result to the main queue. The
 * queued task asks readSkinFile for a cached skin or the file's bytes, prepares and caches a skin
 * only from bytes, and posts the outcome. Cancellation is checked between these stages and does
 * not interrupt one already running.
 */
#include "skins/prepare/skin_preparation.h"

#include <sys/stat.h>

#include <optional>

#include "core/table/text/regular_file.h"
#include "platform/dispatch.h"
#include "skins/prepare/prepared_skin_cache.h"
#include "skins/prepare/skin_library_generation.h"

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

// Either the cached skin for the file, or its bytes; neither when it cannot be used.
struct FileRead {
  // Whenever data is set, key is set too; the insertion into the cache relies on that.
  PreparedSkinPointer cached;
  std::optional<Bytes> data;
  std::optional<PreparedSkinKey> key;
};

FileRead readSkinFile(const std::filesystem::path& file, std::uint64_t generation) {
  FileRead read;
  if (file.empty())
    return read;
  const core::RegularFile opened(file);
  if (opened.failure() != core::RegularFileFailure::kNone ||
      static_cast<std::uint64_t>(opened.status().st_size) > kMaxSkinFileBytes)
    return read;
  // The key's status and the bytes come from the same opened file, so they are not taken from two
  // separate lookups of the path.
  read.key = keyOf(file, opened.status(), generation);
  read.cached = PreparedSkinCache::Shared().Find(*read.key);
  if (read.cached)
    return read;
  if (core::RegularFileRead bytes = opened.ReadAll(kMaxSkinFileBytes))
    read.data = Bytes(bytes.bytes.begin(), bytes.bytes.end());
  return read;
}

}  // namespace

SkinPreparationHandle TLPrepareSkinAsync(const std::filesystem::path& file,
                                         PreparedSkinCompletion completion) {
  auto handle = std::make_shared<TLSkinPreparation>();
  // Read when asked, not when the task runs: if the library changes while the task waits, the
  // result is stored under the old generation, where later requests do not look.
  const std::uint64_t generation = skinLibraryGeneration.load();
  preparationQueue().Async([handle, file, completion = std::move(completion), generation] {
    if (handle->isCancelled())
      return;
    FileRead read = readSkinFile(file, generation);
    // Spares the decoding; a cancel arriving after this still lets the finished skin into the
    // cache.
    if (handle->isCancelled())
      return;
    PreparedSkinPointer result = read.cached;
    if (read.data) {
      result = PrepareSkinData(&*read.data);
      // Failures are not cached, so the next request tries the file again.
      if (result)
        PreparedSkinCache::Shared().Insert(*read.key, result, preparedSkinCost(*result));
    }
    platform::AsyncMain([handle, completion, result] {
      // Checked again on the main queue just before the call, so a cancel made while the result
      // was waiting there still holds.
      if (!handle->isCancelled())
        completion(result);
    });
  });
  return handle;
}

}  // namespace tolvane::skin
