/*
 * Turns batches of changed paths into single calls of `changed_` on the main thread. events()
 * filters a batch through TLNativeSchemaChangeRelevant and queues at most one call at a time, with
 * `queued_` marking the one that waits. `alive_` lets a queued call find out that the watch is
 * gone.
 */
#include "catalog/library/native_schema_watch.h"

#include <system_error>

#include "platform/dispatch.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string Utf8(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Resolves links even when the end of the path is missing; on an error it only tidies the text.
fs::path Resolved(const fs::path& path) {
  std::error_code code;
  fs::path resolved = fs::weakly_canonical(path, code);
  return code ? path.lexically_normal() : resolved;
}

// A changed file inside a schema folder counts when it is a table source (not the user's
// adjustments or a learning journal).
bool RelevantSchemaFile(const std::string& file) {
  if (file.starts_with("用户调整") || file.starts_with("自学习"))
    return false;
  std::string lower = Lower(file);
  return lower.ends_with(".txt") || lower.ends_with(".dict.yaml");
}

}  // namespace

bool TLNativeSchemaChangeRelevant(const fs::path& library, const fs::path& changed) {
  std::string root = Utf8(library);
  std::string path = Utf8(changed);
  // A change at or above the library may have moved or replaced it whole, so it counts.
  if (path == root || root.starts_with(path + "/"))
    return true;
  if (!path.starts_with(root + "/"))
    return false;
  std::string rest = path.substr(root.size() + 1);
  std::size_t slash = rest.find('/');
  std::string schema = rest.substr(0, slash);
  if (Lower(schema) == "rime")
    return false;
  // "五笔86" directly under the library counts whatever it is; "五笔86/a.txt" goes on to the file
  // test, and "五笔86/x/a.txt" fails it for the second slash.
  if (slash == std::string::npos)
    return true;
  std::string file = rest.substr(slash + 1);
  return file.find('/') == std::string::npos && RelevantSchemaFile(file);
}

TLNativeSchemaWatch::TLNativeSchemaWatch(fs::path library, std::function<void()> changed)
    : root_(std::move(library)), changed_(std::move(changed)) {
  updateWatch();
}

TLNativeSchemaWatch::~TLNativeSchemaWatch() {
  *alive_ = false;
  stop();
}

void TLNativeSchemaWatch::updateWatch() {
  // Watches the parent folder, so the library's own creation is noticed.
  platform::KeepWatching(stream_, root_.parent_path(),
                         [this](const std::vector<fs::path>& paths) { events(paths); });
}

void TLNativeSchemaWatch::stop() {
  stream_.reset();
}

void TLNativeSchemaWatch::events(const std::vector<fs::path>& paths) {
  fs::path library = Resolved(root_);
  bool relevant = false;
  for (const fs::path& path : paths)
    relevant = relevant || TLNativeSchemaChangeRelevant(library, path);
  if (!relevant || queued_)
    return;
  queued_ = true;
  // The queued call can outlive the watch, so it tests this flag before touching `this`.
  std::weak_ptr<bool> alive = alive_;
  platform::AsyncMain([this, alive] {
    std::shared_ptr<bool> living = alive.lock();
    if (!living || !*living)
      return;
    // Cleared before the callback, so a change reported during it queues another call.
    queued_ = false;
    updateWatch();
    if (changed_)
      changed_();
  });
}

}  // namespace tolvane::catalog
