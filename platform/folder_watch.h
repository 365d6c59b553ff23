#pragma once

// Watches a folder and everything below it. Changes (files or folders created, changed, removed
// or renamed) are gathered for the latency and then reported once, on the main thread, as the
// sorted, distinct paths that changed. Sub-folders created or moved in later are watched as they
// appear; a root that does not exist yet, or disappears, is watched for from its nearest existing
// parent and reported when it appears. Paths are reported below Root(), the root with its
// symbolic links resolved as they were when the watch started.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane::platform {

class FolderWatch {
 public:
  using Changed = std::function<void(const std::vector<std::filesystem::path>& paths)>;
  static constexpr std::chrono::milliseconds kDefaultLatency{150};

  // Starts watching `root`. Must be called on the main thread.
  FolderWatch(const std::filesystem::path& root, Changed changed,
              std::chrono::milliseconds latency = kDefaultLatency);
  // Stops watching; a report already gathered is dropped. Must be called on the main thread.
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  const std::filesystem::path& Root() const;
  // Folders watched now (the root and its sub-folders, or the parent waited on); for diagnostics.
  std::size_t WatchedFolderCount() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Keeps `watch` on `root` (links resolved as they are now), replacing it only when that path
// has changed. The watch never leaves `root`: while it is missing (a data disk unplugged) only
// its nearest existing parent is watched, alone, for the root's return. An empty root (no data
// folder known yet) watches nothing.
void KeepWatching(std::unique_ptr<FolderWatch>& watch, const std::filesystem::path& root,
                  const FolderWatch::Changed& changed);

}  // namespace tolvane::platform
