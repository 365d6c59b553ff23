#pragma once

// The process's memory of its own adjustment-file changes, as byte snapshots before and after
// each write, for undo back to a chosen change and redo. Shared by all schemas, at most 20
// entries and 32 MiB of snapshots; lost when the process ends. A file changed by anyone else
// since the remembered state is refused, never overwritten. Lock order: file lock, then the
// history's mutex.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "user_words/adjustment_file.h"
#include "user_words/user_word_scope.h"

namespace tolvane::user_words {

inline constexpr std::size_t kHistoryEntryLimit = 20;
inline constexpr std::size_t kHistoryByteLimit = 33'554'432;

struct HistoryItem {
  std::string id;  // a UUID
  std::chrono::system_clock::time_point time;
  std::size_t count = 0;  // records appended by the change
};

// Called by AppendRecords after a successful write, with the file lock held. A change ends its
// file's redo chain; one whose `before` differs from the file's newest remembered `after` drops
// the file's older entries (someone else wrote in between).
void RememberChange(const std::filesystem::path& file, Bytes before, Bytes after,
                    std::u16string_view records);

// Forgets every remembered change, of all files (a process that leaves its data root).
void ForgetUserWordHistory();

// The schema's undo entries, newest first; empty when File() gives nothing.
std::vector<HistoryItem> TLUserWordUndoHistory(const UserWordScope& scope, std::string_view schema);

// Restores the file to its state before entry `id`, undoing it and every newer change.
bool TLUndoUserWords(const UserWordScope& scope, std::string_view schema, std::string_view id,
                     platform::Error* error);

// Re-applies the oldest change of the most recent undo.
bool TLRedoUserWords(const UserWordScope& scope, std::string_view schema, platform::Error* error);

}  // namespace tolvane::user_words
