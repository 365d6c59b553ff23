/*
 * Watches a folder tree through one GIO monitor per folder and reports changed paths in batches on
 * a timer. Events arrive in State::handle, which notes the paths and adds or drops monitors as
 * folders come and go. An extra monitor, the anchor, sits on the nearest existing parent of the
 * root, so the watch survives the root's removal and sees it return. Noted paths collect in
 * pending until flush passes them to the callback.
 */
#include "platform/folder_watch.h"

#include <gio/gio.h>

#include <map>
#include <set>
#include <system_error>

#include "platform/dispatch.h"
#include "platform/linux/glib_ptr.h"
#include "platform/linux/monitor_context.h"
#include "platform/timer.h"

namespace tolvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace linux_glib;

// The root as a watch holds it: absolute, links resolved as far as it exists.
fs::path WatchedRoot(const fs::path& root) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::absolute(root), error);
  if (error)
    resolved = fs::absolute(root).lexically_normal();
  // A trailing slash would spoil the text comparison in isWithin, so /a/b/ becomes /a/b. The root
  // folder / has no relative part and stays as it is.
  if (resolved.has_relative_path() && !resolved.has_filename())
    resolved = resolved.parent_path();
  return resolved;
}

bool isFolder(const fs::path& path) {
  std::error_code error;
  // The link itself is examined, so a link to a folder does not count as one. This keeps watchTree
  // from leaving the tree or running in circles.
  return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

bool isWithin(const fs::path& path, const fs::path& folder) {
  const std::string& text = path.native();
  const std::string& base = folder.native();
  // The slash test keeps siblings apart: /a/bc starts with /a/b, but its next character is c, so
  // it is not within it.
  return text == base ||
         (text.size() > base.size() && text.starts_with(base) && text[base.size()] == '/');
}

// A directory monitor whose signal is disconnected before it is released, so no callback
// reaches a watch that is gone.
struct Monitor {
  GObjectPtr<GFileMonitor> monitor;
  gulong handler = 0;

  Monitor() = default;
  Monitor(Monitor&&) = default;
  Monitor& operator=(Monitor&&) = default;
  ~Monitor() {
    // A moved-from or failed monitor is null and has nothing to disconnect.
    if (!monitor)
      return;
    g_signal_handler_disconnect(monitor.get(), handler);
    g_file_monitor_cancel(monitor.get());
  }
};

}  // namespace

// The monitors and the timer hold this object's address, so it must stay in one place while they
// exist.
struct FolderWatch::State {
  fs::path root;
  Changed changed;
  std::chrono::milliseconds latency{};
  std::map<fs::path, Monitor> folders;  // the root and every folder below it
  fs::path anchorPath;                  // the nearest existing parent of the root
  Monitor anchor;
  std::set<fs::path> pending;
  Timer flushTimer;

  static void onEvent(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                      gpointer data) {
    auto* state = static_cast<State*>(data);
    GCharPtr path(g_file_get_path(file));
    GCharPtr otherPath(other != nullptr ? g_file_get_path(other) : nullptr);
    // A file without a local path gives null and is skipped.
    if (path)
      state->handle(event, path.get(), otherPath ? fs::path(otherPath.get()) : fs::path());
  }

  Monitor watch(const fs::path& folder) {
    Monitor result;
    GObjectPtr<GFile> file(g_file_new_for_path(folder.c_str()));
    // A monitor delivers its signals to the context that is the thread default when it is created.
    // The pop must follow on every path, so it comes before the null test.
    g_main_context_push_thread_default(MonitorContext());
    GFileMonitor* monitor =
        g_file_monitor_directory(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_main_context_pop_thread_default(MonitorContext());
    if (monitor == nullptr)
      return result;
    result.monitor.reset(monitor);
    g_file_monitor_set_rate_limit(monitor, static_cast<gint>(latency.count()));
    result.handler = g_signal_connect(monitor, "changed", G_CALLBACK(onEvent), this);
    return result;
  }

  // Watches `folder` and every folder below it; with `report`, what is found there counts as
  // changed, since it may have appeared before the folder was watched.
  void watchTree(const fs::path& folder, bool report) {
    if (!isWithin(folder, root) || !isFolder(folder))
      return;
    // An event and a listing can both lead to the same folder; the test keeps its existing
    // monitor.
    if (!folders.contains(folder))
      folders.emplace(folder, watch(folder));
    std::error_code error;
    // The folder is listed after its monitor is in place, so an entry created in between is seen
    // by the listing or by an event. An error, such as the folder vanishing meanwhile, ends the
    // listing quietly.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (report)
        note(it->path());
      if (isFolder(it->path()))
        watchTree(it->path(), report);
    }
  }

  void forgetTree(const fs::path& folder) {
    // For a plain file no key matches, so callers need not know whether the deleted path was a
    // folder.
    std::erase_if(folders, [&](const auto& entry) { return isWithin(entry.first, folder); });
  }

  // Follows the root's existence from its nearest existing parent.
  void reanchor() {
    // With root /a/b/c and only /a present, the anchor goes to /a. When /a/b appears, its event
    // leads back here and the anchor moves down to /a/b.
    fs::path parent = root.parent_path();
    while (!isFolder(parent) && parent.has_relative_path())
      parent = parent.parent_path();
    if (parent != anchorPath || !anchor.monitor) {
      anchor = Monitor();
      anchorPath = parent;
      anchor = watch(parent);
    }
    // Having the root in folders records that it was present last time, so each branch runs once
    // per appearance or disappearance.
    if (isFolder(root) && !folders.contains(root)) {
      note(root);
      watchTree(root, true);
    } else if (!isFolder(root) && !folders.empty()) {
      note(root);
      folders.clear();
    }
  }

  void handle(GFileMonitorEvent event, const fs::path& path, const fs::path& other) {
    // An empty other is not within the root. The reverse test would hold for it, since an absolute
    // root starts with a slash, so it is checked for empty first.
    if (!isWithin(path, root) && !isWithin(other, root)) {
      // An event beside the root: only the way down to the root matters.
      if (isWithin(root, path) || (!other.empty() && isWithin(root, other)))
        reanchor();
      return;
    }
    switch (event) {
      case G_FILE_MONITOR_EVENT_CREATED:
      case G_FILE_MONITOR_EVENT_MOVED_IN:
        note(path);
        // reanchor finds the root missing from folders and starts the whole tree, besides moving
        // the anchor if needed.
        if (path == root) {
          reanchor();
        } else {
          watchTree(path, true);
        }
        break;
      case G_FILE_MONITOR_EVENT_DELETED:
      case G_FILE_MONITOR_EVENT_MOVED_OUT:
        note(path);
        forgetTree(path);
        if (path == root)
          reanchor();
        break;
      case G_FILE_MONITOR_EVENT_RENAMED:
        note(path);
        // Monitors are kept by path, so after a rename from /r/a to /r/b those below /r/a are
        // dropped and new ones are made below /r/b.
        forgetTree(path);
        if (!other.empty()) {
          note(other);
          watchTree(other, true);
        }
        if (path == root || other == root)
          reanchor();
        break;
      case G_FILE_MONITOR_EVENT_CHANGED:
      case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
      case G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED:
        note(path);
        break;
      default:
        break;
    }
  }

  void note(const fs::path& path) {
    // The anchor lies above the root, so paths outside the root can come in here.
    if (!isWithin(path, root))
      return;
    pending.insert(path);
    // A running timer is not restarted, so steady changes cannot put off the report. With a
    // latency of 200 ms, notes at 0, 50 and 150 ms go out together at about 200 ms, each path
    // once.
    if (!flushTimer.IsActive())
      flushTimer = Timer::OneShot(latency, [this] { flush(); });
  }

  void flush() {
    if (pending.empty())
      return;
    const std::vector<fs::path> paths(pending.begin(), pending.end());
    // Cleared before the report, so a path noted from then on belongs to the next batch.
    pending.clear();
    // The callback may destroy this watch; nothing here is touched after it.
    const Changed report = changed;
    report(paths);
  }
};

FolderWatch::FolderWatch(const fs::path& root, Changed changed, std::chrono::milliseconds latency)
    : state_(std::make_unique<State>()) {
  AssertMainThread("Folder watches belong to the main thread");
  state_->root = WatchedRoot(root);
  state_->changed = std::move(changed);
  state_->latency = latency;
  // The tree comes before the anchor: with an existing root already in folders, reanchor only
  // places the anchor and does not scan again.
  state_->watchTree(state_->root, false);
  state_->reanchor();
  // What the start found is not a change.
  state_->pending.clear();
  state_->flushTimer.Cancel();
}

FolderWatch::~FolderWatch() = default;

const fs::path& FolderWatch::Root() const {
  return state_->root;
}

std::size_t FolderWatch::WatchedFolderCount() const {
  return state_->folders.size() + (state_->anchor.monitor ? 1 : 0);
}

void KeepWatching(std::unique_ptr<FolderWatch>& watch, const fs::path& root,
                  const FolderWatch::Changed& changed) {
  if (root.empty()) {
    watch.reset();
    return;
  }
  // The given root is resolved the same way as the stored one, so another spelling of the same
  // folder keeps the watch. It then also keeps its callback, and changed is not used.
  if (watch && watch->Root() == WatchedRoot(root))
    return;
  // The old watch goes first, so the two do not overlap, and watch is null if the constructor
  // throws.
  watch.reset();
  watch = std::make_unique<FolderWatch>(root, changed);
}

}  // namespace tolvane::platform
