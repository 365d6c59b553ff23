/*
 * Detects changes in a folder by comparing maps of file stamps. request starts a scan on the
 * utility queue, and finish brings the result back to the main thread, where accept compares it
 * with the last one. The main thread alone touches the flags and the generation, so they need no
 * lock.
 */
#include "skins/library/library_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/dispatch.h"
#include "platform/file_stamp.h"

namespace tolvane::skin {
namespace fs = std::filesystem;

namespace {

// Answers without the dot, so "Blue.SSF" gives "ssf" and the wanted extensions must be written
// that way.
std::string lowerExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  if (!extension.empty())
    extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error ? path : result;
}

bool hidden(const fs::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name.front() == '.';
}

}  // namespace

std::optional<std::string> LibraryStatString(const fs::path& path) {
  return platform::FileStamp(path);
}

LibraryFingerprint TLLibraryFingerprint(const fs::path& root,
                                        const std::vector<std::string>& extensions) {
  const fs::path base = resolved(root);
  LibraryFingerprint fingerprint{{"root", base.string()},
                                 {"rootVersion", LibraryStatString(base).value_or("missing")}};
  // The trailing slash keeps a sibling such as "skins2" from passing as part of "skins".
  const std::string prefix = base.string() + "/";
  std::error_code error;
  // A missing folder sets `error`, which skips the loop and leaves just the two root entries.
  fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // An item that cannot be examined is left out; it must not end the walk over the others.
    const fs::path& item = it->path();
    std::error_code itemError;
    if (hidden(item)) {
      // Skipping the entry alone would still let the walk descend into a hidden folder.
      if (it->is_directory(itemError))
        it.disable_recursion_pending();
      continue;
    }
    if (std::find(extensions.begin(), extensions.end(), lowerExtension(item)) == extensions.end())
      continue;
    // A link is listed only if its target also lies inside the folder.
    if (!resolved(item).string().starts_with(prefix) || !fs::is_regular_file(item, itemError))
      continue;
    if (auto stamp = LibraryStatString(item))
      fingerprint[item.string()] = *stamp;
  }
  return fingerprint;
}

TLLibraryScan::TLLibraryScan(std::function<LibraryFingerprint()> snapshot,
                             std::function<void()> change)
    : snapshot_(std::move(snapshot)), change_(std::move(change)) {}

void TLLibraryScan::accept(LibraryFingerprint fingerprint) {
  // The first fingerprint has nothing to differ from, so it is stored without a change call.
  const bool changed = last_ && *last_ != fingerprint;
  last_ = std::move(fingerprint);
  if (changed && change_)
    change_();
}

// Requests made during a scan collapse into one further scan, however many there are.
void TLLibraryScan::request() {
  if (busy_) {
    pending_ = true;
    return;
  }
  busy_ = true;
  start();
}

void TLLibraryScan::start() {
  // Remembered so that finish can tell whether advanceGeneration was called while the scan ran.
  const std::uint64_t generation = generation_;
  auto snapshot = snapshot_;
  platform::AsyncGlobal(platform::QueueClass::kUtility, [this, snapshot, generation] {
    auto fingerprint = std::make_shared<LibraryFingerprint>(snapshot());
    platform::AsyncMain(
        [this, generation, fingerprint] { finish(generation, std::move(*fingerprint)); });
  });
}

void TLLibraryScan::finish(std::uint64_t generation, LibraryFingerprint fingerprint) {
  if (generation == generation_)
    accept(std::move(fingerprint));
  // Read after accept, with `busy_` still set, so a request made by the change function is also
  // served. A dropped result does not cancel the repeat.
  const bool again = pending_;
  busy_ = false;
  pending_ = false;
  if (again) {
    busy_ = true;
    start();
  }
}

}  // namespace tolvane::skin
