/*
 * Turns folder events into reports of changed schemas in two steps: events() filters a batch of
 * paths and puts one refresh() on the main queue, and refresh() compares the schemas' stamps with
 * stamps_ and hands the differing names to changed_. The constructor, acceptCurrentSchema() and
 * refresh() all write stamps_, so whichever ran last sets what counts as a change.
 */
#include "user_words/live/user_lexicon_watch.h"

#include <sys/stat.h>

#include <cstdio>
#include <system_error>

#include "platform/dispatch.h"
#include "platform/file_stamp.h"

namespace tolvane::user_words {
namespace {

namespace fs = std::filesystem;

constexpr char kAdjustmentFileName[] = "用户调整.txt";

std::string Utf8(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path Resolved(const fs::path& path) {
  std::error_code code;
  fs::path resolved = fs::weakly_canonical(path, code);
  return code ? path.lexically_normal() : resolved;
}

bool IsRimeFolder(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return name == "rime";
}

}  // namespace

std::string LexiconStamp(const fs::path& file) {
  return platform::FileStamp(file).value_or("missing");
}

bool UserLexiconEventRelevant(const fs::path& root, const fs::path& changed) {
  const std::string library = Utf8(root);
  const std::string path = Utf8(changed);
  // The added slash makes the match stop at a folder border: "/d" is above "/d/lib", while "/d/li"
  // is not.
  const std::string above = path.ends_with('/') ? path : path + "/";
  if (path == library || library.starts_with(above)) {
    return true;
  }
  if (!path.starts_with(library + "/")) {
    return false;
  }
  const std::string rest = path.substr(library.size() + 1);
  const std::size_t slash = rest.find('/');
  if (IsRimeFolder(rest.substr(0, slash))) {
    return false;
  }
  // For the library "/d/lib", "/d/lib/a" has no further slash and passes as a schema folder;
  // "/d/lib/a/b/用户调整.txt" leaves "b/用户调整.txt" and is refused, as the file counts only directly
  // inside a schema folder.
  return slash == std::string::npos || rest.substr(slash + 1) == kAdjustmentFileName;
}

TLUserLexiconWatch::TLUserLexiconWatch(fs::path root, std::vector<std::string> schemas,
                                       Changed changed)
    : root_(std::move(root)), schemas_(std::move(schemas)), changed_(std::move(changed)) {
  // Stamps come before the watch, so an edit made in between still differs from the recorded stamp
  // at the next refresh().
  for (const std::string& schema : schemas_) {
    stamps_[schema] = LexiconStamp(file(schema));
  }
  ensureWatch();
}

TLUserLexiconWatch::~TLUserLexiconWatch() {
  // A queued main-thread block holds only a weak pointer to alive_; after this reset it returns
  // without touching the destroyed object.
  alive_.reset();
  stop();
}

fs::path TLUserLexiconWatch::file(const std::string& schema) const {
  return root_ / fs::path(std::u8string(schema.begin(), schema.end())) / kAdjustmentFileName;
}

void TLUserLexiconWatch::acceptCurrentSchema(const std::string& name) {
  if (stamps_.contains(name)) {
    stamps_[name] = LexiconStamp(file(name));
  }
}

void TLUserLexiconWatch::ensureWatch() {
  platform::KeepWatching(stream_, root_.parent_path(),
                         [this](const std::vector<fs::path>& paths) { events(paths); });
}

void TLUserLexiconWatch::stop() {
  stream_.reset();
}

void TLUserLexiconWatch::events(const std::vector<fs::path>& paths) {
  const fs::path library = Resolved(root_);
  bool relevant = false;
  for (const fs::path& path : paths) {
    relevant = relevant || UserLexiconEventRelevant(library, path);
  }
  if (!relevant || queued_) {
    return;
  }
  queued_ = true;
  std::weak_ptr<bool> alive = alive_;
  platform::AsyncMain([this, alive] {
    if (!alive.lock()) {
      return;
    }
    // Cleared before refresh() so that events arriving from here on can queue another check.
    queued_ = false;
    refresh();
  });
}

void TLUserLexiconWatch::refresh() {
  platform::AssertMainThread("User lexicon observation belongs to the main thread");
  ensureWatch();
  std::vector<std::string> changed;
  for (const std::string& schema : schemas_) {
    std::string stamp = LexiconStamp(file(schema));
    if (stamp != stamps_[schema]) {
      changed.push_back(schema);
    }
    // Stored before the callback runs, so a schema listed twice is reported once and a refresh()
    // made from the callback does not report the same stamp again.
    stamps_[schema] = std::move(stamp);
  }
  if (!changed.empty() && changed_) {
    changed_(changed);
  }
}

catalog::UserLexiconWatchFactory TLUserLexiconWatchFactory() {
  return [](const fs::path& root, const std::vector<std::string>& names,
            std::function<void(const std::vector<std::string>&)> changed)
             -> std::unique_ptr<catalog::UserLexiconWatch> {
    return std::make_unique<TLUserLexiconWatch>(root, names, std::move(changed));
  };
}

}  // namespace tolvane::user_words
