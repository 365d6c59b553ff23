/*
 * Lists the user's library fonts and announces changes of the font folder. An event that touches
 * the folder queues one rescan on the main thread; the scan is built with TLInvalidateFontLibrary
 * as its callback, which empties the caches and posts the local notice. PublishFontLibraryChange
 * does the same for a change made here and then tells the other processes, whose own notices
 * arrive through the observer of TLObserveFontLibrary. Scan, watch and observer share one
 * main-thread state object.
 */
#include "fonts/library/font_library.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>

#include "catalog/font_names/stored_font_name.h"
#include "fonts/resolution/font_decoding.h"
#include "fonts/resolution/font_resolution.h"
#include "platform/dispatch.h"
#include "platform/distributed_notification_center.h"
#include "platform/folder_watch.h"
#include "platform/notification_center.h"
#include "skins/library/library_scan.h"

namespace tolvane::fonts {
namespace fs = std::filesystem;
namespace {

const std::vector<std::string> kFontExtensions = {"ttf", "otf", "ttc", "otc"};

fs::path Resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error ? path : result;
}

// Main-thread state of the watch and the observer; kept for the life of the process.
struct FontWatchState {
  skin::TLLibraryScan scan{
      [] { return skin::TLLibraryFingerprint(TLUserFontDirectory(), kFontExtensions); },
      TLInvalidateFontLibrary};
  std::unique_ptr<platform::FolderWatch> watch;
  bool refreshScheduled = false;
  platform::ObserverToken observer;
  bool observing = false;
};

FontWatchState& State() {
  static FontWatchState* state = new FontWatchState;
  return *state;
}

// The caches are emptied before the notice goes out: an observer that lists fonts in its handler
// would otherwise be answered from the old loose-font map.
void FontLibraryChanged() {
  ClearFontCaches();
  platform::NotificationCenter::Default().Post({TLFontLibraryDidChangeNotification});
}

// An event path counts when it is the font folder, lies inside it or is one of its ancestors.
bool Relevant(const fs::path& path, const std::string& fontFolder) {
  const std::string text = path.string();
  // The added slash keeps siblings apart: with the folder /d/f, an event for /d/f2 does not count,
  // while /d/f/x.ttf and /d do.
  return text == fontFolder || text.starts_with(fontFolder + "/") ||
         fontFolder.starts_with(text + "/");
}

void Changed(const std::vector<fs::path>& paths) {
  const std::string fontFolder = Resolved(TLUserFontDirectory()).string();
  if (std::none_of(paths.begin(), paths.end(),
                   [&](const fs::path& path) { return Relevant(path, fontFolder); }))
    return;
  FontWatchState& state = State();
  if (state.refreshScheduled)
    return;
  // A burst of events leads to one queued refresh; the flag is lowered before the request, so a
  // later event can queue another.
  state.refreshScheduled = true;
  platform::AsyncMain([] {
    State().refreshScheduled = false;
    TLRequestFontLibraryRefresh();
  });
}

// The parent is watched rather than the font folder itself, so that creating, renaming or deleting
// that folder can be noticed; Changed drops the events of its siblings.
void EnsureWatch() {
  platform::KeepWatching(State().watch, TLUserFontDirectory().parent_path(), Changed);
}

// Imported names of the font folder: one per file, one per face of a collection.
void AddImportedNames(std::vector<std::string>& names, std::set<std::pair<fs::path, int>>& listed) {
  const fs::path folder = TLUserFontDirectory();
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name =
        std::string(catalog::kImportedFontPrefix) + it->path().lexically_relative(folder).string();
    // The parser decides which relative paths are well-formed names, and FontURL adds the check
    // that the file stays inside the folder; other entries of the tree are passed over.
    std::optional<fs::path> file =
        catalog::ParseImportedFontName(name) ? FontURL(name) : std::nullopt;
    std::error_code kind;
    if (!file || !fs::is_regular_file(*file, kind))
      continue;
    if (!catalog::HasCollectionExtension(name)) {
      names.push_back(name);
      listed.insert({*file, 0});
      continue;
    }
    // A collection has to be decoded to learn its face count. One with two faces adds names ending
    // in /0 and /1; one that cannot be read or decoded adds none.
    std::optional<std::vector<std::byte>> data = ReadFontFile(*file);
    std::optional<std::vector<FontDescriptor>> faces =
        data ? CollectionDescriptors(*data, *file) : std::nullopt;
    for (std::size_t face = 0; faces && face < faces->size(); ++face) {
      names.push_back(name + "/" + std::to_string(face));
      listed.insert({*file, static_cast<int>(face)});
    }
  }
}

}  // namespace

std::vector<std::string> TLImportedFontNames() {
  std::vector<std::string> names;
  std::set<std::pair<fs::path, int>> listed;
  AddImportedNames(names, listed);
  for (const auto& [name, record] : LooseFonts()) {
    if (record.file.filename() == std::string(catalog::kDefaultFontFile) ||
        !listed.insert({record.file, record.face}).second)
      continue;
    names.push_back("#" + name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void TLInvalidateFontLibrary() {
  FontLibraryChanged();
}

void PublishFontLibraryChange() {
  if (!platform::IsMainThread()) {
    platform::AsyncMain(PublishFontLibraryChange);
    return;
  }
  FontLibraryChanged();
  platform::DistributedNotificationCenter::Default().Post(
      {kFontLibraryDistributedNotice,
       Resolved(TLUserFontDirectory()).string(),
       {{"origin", static_cast<long long>(::getpid())}}});
}

void TLObserveFontLibrary() {
  platform::AssertMainThread("Font UI observation belongs to the main thread");
  FontWatchState& state = State();
  if (state.observing)
    return;
  state.observing = true;
  TLRefreshFontLibrary();
  // Sender and observer both give the resolved folder as the notice's object, so processes that
  // reach one folder through different links name it alike.
  state.observer = platform::DistributedNotificationCenter::Default().AddObserver(
      kFontLibraryDistributedNotice, Resolved(TLUserFontDirectory()).string(),
      [](const platform::DistributedNotification& notice) {
        // PublishFontLibraryChange has already updated its own process, so a notice with this
        // process id is dropped; one without an integer origin counts as coming from elsewhere.
        const auto origin = notice.userInfo.find("origin");
        if (origin != notice.userInfo.end() && origin->is_number_integer() &&
            origin->get<long long>() == ::getpid())
          return;
        platform::AsyncMain(FontLibraryChanged);
      });
}

void TLRefreshFontLibrary() {
  platform::AssertMainThread("Font watch and UI refresh belong to the main thread");
  EnsureWatch();
  FontWatchState& state = State();
  state.scan.advanceGeneration();
  state.scan.accept(state.scan.snapshot());
}

void TLRequestFontLibraryRefresh() {
  platform::AssertMainThread("Library watches are owned by the main thread");
  EnsureWatch();
  State().scan.request();
}

}  // namespace tolvane::fonts
