/*
 * Keeps before and after snapshots of adjustment files in one undo list and one redo list shared
 * by all paths. RememberChange adds a pair; TLUndoUserWords writes an old state back and moves the
 * undone entries to redo; TLRedoUserWords writes a newer state again and moves its entry back.
 * Both first compare the file on disk with the snapshot they expect. Within one path, an undo
 * entry's after equals the before of the next, and this chain lets a single write undo several
 * changes.
 */
#include "user_words/undo_history.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>

#include "core/table/settings/atomic_file_write.h"
#include "platform/random_uuid.h"
#include "user_words/support/file_bytes.h"

namespace tolvane::user_words {

namespace {

struct Entry {
  std::string id;
  std::filesystem::path path;
  Bytes before;
  Bytes after;
  std::chrono::system_clock::time_point time;
  std::size_t count = 0;

  std::size_t Size() const { return before.size() + after.size(); }
};

struct History {
  std::mutex mutex;
  std::deque<Entry> undo;  // oldest first
  std::deque<Entry> redo;  // in the order entries were moved there
};

// Never destroyed: the background writer may still record a change while the process exits.
History& TheHistory() {
  // The language runs this initialisation once, even when two threads make the first call
  // together.
  static auto* history = new History;
  return *history;
}

// Entries are matched by path, so a file reached directly and through a link must give the same
// key. A path that cannot be resolved is used as given.
std::filesystem::path Resolved(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(file, ignored);
  return resolved.empty() ? file : resolved;
}

// Counts the non-empty lines, with or without a final line break: two records with an empty line
// between them give 2, and empty text gives 0.
std::size_t CountRecords(std::u16string_view records) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= records.size()) {
    std::size_t end = records.find(u'\n', start);
    if (end == std::u16string_view::npos) {
      end = records.size();
    }
    if (end > start) {
      ++count;
    }
    start = end + 1;
  }
  return count;
}

// With the mutex held: drops the oldest entries until both limits hold.
void TrimHistory(History& history) {
  std::size_t bytes = 0;
  for (const Entry& entry : history.undo) {
    bytes += entry.Size();
  }
  for (const Entry& entry : history.redo) {
    bytes += entry.Size();
  }
  // Undo entries go before redo entries. Two empty lists meet both limits, so front() is not
  // reached on an empty list. An entry too big by itself, such as 17 MiB before and 17 MiB after,
  // is dropped as well.
  while (history.undo.size() + history.redo.size() > kHistoryEntryLimit ||
         bytes > kHistoryByteLimit) {
    std::deque<Entry>& list = history.undo.empty() ? history.redo : history.undo;
    bytes -= list.front().Size();
    list.pop_front();
  }
}

template <typename List>
void EraseEntriesOf(List& list, const std::filesystem::path& path) {
  std::erase_if(list, [&](const Entry& entry) { return entry.path == path; });
}

// The schema's file, its lock and its resolved path, or false with the error.
struct LockedFile {
  std::filesystem::path path;
  std::optional<platform::FileLock> lock;
};

// The lock travels in the result and is held for as long as the caller keeps it, which covers the
// read, the comparison and the write.
std::optional<LockedFile> LockSchemaFile(const UserWordScope& scope, std::string_view schema,
                                         platform::Error* error) {
  std::optional<std::filesystem::path> file = File(scope, schema);
  if (!file) {
    Fail(error, "请选择原生方案。");
    return std::nullopt;
  }
  std::optional<platform::FileLock> lock = LockAdjustmentFile(*file, error);
  if (!lock) {
    return std::nullopt;
  }
  return LockedFile{Resolved(*file), std::move(lock)};
}

}  // namespace

void RememberChange(const std::filesystem::path& file, Bytes before, Bytes after,
                    std::u16string_view records) {
  History& history = TheHistory();
  std::lock_guard guard(history.mutex);
  std::filesystem::path path = Resolved(file);
  EraseEntriesOf(history.redo, path);
  auto newest = std::find_if(history.undo.rbegin(), history.undo.rend(),
                             [&](const Entry& entry) { return entry.path == path; });
  // If the newest after is state 1 and this before is state 2, undoing past this point would wipe
  // out the step from 1 to 2, so the older entries go.
  if (newest != history.undo.rend() && newest->after != before) {
    EraseEntriesOf(history.undo, path);
  }
  history.undo.push_back({platform::RandomUuidString(), path, std::move(before), std::move(after),
                          std::chrono::system_clock::now(), CountRecords(records)});
  TrimHistory(history);
}

void ForgetUserWordHistory() {
  History& history = TheHistory();
  std::lock_guard guard(history.mutex);
  history.undo.clear();
  history.redo.clear();
}

std::vector<HistoryItem> TLUserWordUndoHistory(const UserWordScope& scope,
                                               std::string_view schema) {
  std::vector<HistoryItem> items;
  std::optional<std::filesystem::path> file = File(scope, schema);
  if (!file) {
    return items;
  }
  std::filesystem::path path = Resolved(*file);
  History& history = TheHistory();
  std::lock_guard guard(history.mutex);
  for (auto entry = history.undo.rbegin(); entry != history.undo.rend(); ++entry) {
    if (entry->path == path) {
      items.push_back({entry->id, entry->time, entry->count});
    }
  }
  return items;
}

bool TLUndoUserWords(const UserWordScope& scope, std::string_view schema, std::string_view id,
                     platform::Error* error) {
  std::optional<LockedFile> file = LockSchemaFile(scope, schema, error);
  if (!file) {
    return false;
  }
  History& history = TheHistory();
  std::lock_guard guard(history.mutex);
  auto target = std::find_if(history.undo.begin(), history.undo.end(), [&](const Entry& entry) {
    return entry.path == file->path && entry.id == id;
  });
  if (target == history.undo.end()) {
    return Fail(error, "该撤销记录已过期，请重新打开历史。");
  }
  // The file must match its newest entry, not the target: after changes 0 to 1 and 1 to 2, undoing
  // the first expects state 2 on disk and writes state 0. The target was found, so this search
  // finds at least that entry.
  auto latest = std::find_if(history.undo.rbegin(), history.undo.rend(),
                             [&](const Entry& entry) { return entry.path == file->path; });
  // With false, a missing file is an error rather than empty bytes, so undo does not bring back a
  // deleted file.
  std::optional<Bytes> current = ReadFileBytes(file->path, error, false);
  if (!current) {
    return false;
  }
  if (*current != latest->after) {
    return Fail(error, "用户词库已被其他操作修改，未撤销，避免覆盖新内容。");
  }
  // The lists change only after this write succeeds, so a failed undo leaves the history as it
  // was.
  if (!core::WriteFileAtomically(file->path, target->before, core::NewFile::kPrivate)) {
    return FailPosix(error, errno);
  }
  // The target and every newer entry of the file move to the redo list, newest first.
  std::vector<Entry> moved;
  std::deque<Entry> kept;
  bool reached = false;
  for (Entry& entry : history.undo) {
    // Comparing addresses works although entries are being moved from, since history.undo keeps
    // its elements in place until the loop ends. Newer entries of other paths stay in undo.
    reached = reached || &entry == &*target;
    if (reached && entry.path == file->path) {
      moved.push_back(std::move(entry));
    } else {
      kept.push_back(std::move(entry));
    }
  }
  history.undo = std::move(kept);
  // Undoing B out of A, B, C appends C and then B. Redo searches from the back, so it takes B
  // first, whose before is what the file now holds.
  for (auto entry = moved.rbegin(); entry != moved.rend(); ++entry) {
    history.redo.push_back(std::move(*entry));
  }
  TrimHistory(history);
  return true;
}

bool TLRedoUserWords(const UserWordScope& scope, std::string_view schema, platform::Error* error) {
  std::optional<LockedFile> file = LockSchemaFile(scope, schema, error);
  if (!file) {
    return false;
  }
  History& history = TheHistory();
  std::lock_guard guard(history.mutex);
  auto entry = std::find_if(history.redo.rbegin(), history.redo.rend(),
                            [&](const Entry& candidate) { return candidate.path == file->path; });
  if (entry == history.redo.rend()) {
    return Fail(error, "当前方案没有可重做的操作。重做记录仅保留在本次运行中。");
  }
  std::optional<Bytes> current = ReadFileBytes(file->path, error, false);
  if (!current) {
    return false;
  }
  // Redo applies one entry, so the file must hold exactly the state which that entry started from.
  if (*current != entry->before) {
    return Fail(error, "用户词库已被其他操作修改，未重做，避免覆盖新内容。");
  }
  if (!core::WriteFileAtomically(file->path, entry->after, core::NewFile::kPrivate)) {
    return FailPosix(error, errno);
  }
  history.undo.push_back(std::move(*entry));
  // The base() of a reverse iterator lies one past its element, so next is needed to erase the
  // entry itself.
  history.redo.erase(std::next(entry).base());
  TrimHistory(history);
  return true;
}

}  // namespace tolvane::user_words
