#pragma once

// Watches the native schema library for changes that matter to the schema list: a schema folder
// appearing or going, a table source changing, the library or a folder above it changing. A
// user's adjustments, learning journals, files in sub-folders and anything under "Rime" do not
// count. One burst of changes gives one call of `changed`, on the main thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/folder_watch.h"

namespace tolvane::catalog {

// Whether a changed path counts for the library at `library` (symbolic links resolved).
bool TLNativeSchemaChangeRelevant(const std::filesystem::path& library,
                                  const std::filesystem::path& changed);

class TLNativeSchemaWatch {
 public:
  // Main thread only.
  TLNativeSchemaWatch(std::filesystem::path library, std::function<void()> changed);
  ~TLNativeSchemaWatch();
  TLNativeSchemaWatch(const TLNativeSchemaWatch&) = delete;
  TLNativeSchemaWatch& operator=(const TLNativeSchemaWatch&) = delete;

  // Keeps the watch on the data root; nothing outside it, even while it is missing.
  void updateWatch();
  void stop();
  // Takes one batch of changed paths; queues one call of `changed` when any is relevant.
  void events(const std::vector<std::filesystem::path>& paths);

 private:
  std::filesystem::path root_;
  std::function<void()> changed_;
  std::unique_ptr<platform::FolderWatch> stream_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool queued_ = false;
};

}  // namespace tolvane::catalog
