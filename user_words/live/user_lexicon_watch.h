#pragma once

// Notices hand edits of the schemas' "用户调整.txt", schema folders copied into the library and
// other processes' writes, and tells the catalog which schemas to reload. Events of the data
// root's folder watch only prompt a check; the decision compares each file's status stamp with
// the one recorded last, so a burst of events reports a schema once and the catalog's own
// writes, once accepted, are not reported back. Main thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/schema_catalog/catalog_services.h"
#include "platform/folder_watch.h"

namespace tolvane::user_words {

// "missing" when the file's status cannot be read (links followed), else device, inode, size,
// modification and status-change times as "%llu:%llu:%lld:%lld:%ld:%lld:%ld".
std::string LexiconStamp(const std::filesystem::path& file);

// Whether a changed path may concern the adjustment files of the library `root` (links
// resolved): the library itself, a folder above it, a schema folder, or a schema's
// "用户调整.txt"; never anything below "Rime".
bool UserLexiconEventRelevant(const std::filesystem::path& root,
                              const std::filesystem::path& changed);

class TLUserLexiconWatch : public catalog::UserLexiconWatch {
 public:
  using Changed = std::function<void(const std::vector<std::string>&)>;

  // Records the present stamp of every schema and starts watching.
  TLUserLexiconWatch(std::filesystem::path root, std::vector<std::string> schemas, Changed changed);
  ~TLUserLexiconWatch() override;
  TLUserLexiconWatch(const TLUserLexiconWatch&) = delete;
  TLUserLexiconWatch& operator=(const TLUserLexiconWatch&) = delete;

  std::filesystem::path file(const std::string& schema) const;
  void acceptCurrentSchema(const std::string& name) override;
  // Re-aims the watch, then reports the schemas whose stamp changed, in list order.
  void refresh() override;
  // Watches the data root; nothing outside it, even while it is missing.
  void ensureWatch();
  void stop();
  // One batch of changed paths; queues one refresh when any is relevant.
  void events(const std::vector<std::filesystem::path>& paths);

  // The folders watched now, for diagnostics.
  std::size_t watchedFolders() const { return stream_ ? stream_->WatchedFolderCount() : 0; }

 private:
  std::filesystem::path root_;
  std::vector<std::string> schemas_;
  std::map<std::string, std::string> stamps_;
  Changed changed_;
  std::unique_ptr<platform::FolderWatch> stream_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool queued_ = false;
};

// The factory the catalog's services take.
catalog::UserLexiconWatchFactory TLUserLexiconWatchFactory();

}  // namespace tolvane::user_words
