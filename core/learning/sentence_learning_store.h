#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/learning/published_pointer.h"
#include "core/learning/sentence_learning_accumulator.h"
#include "core/learning/sentence_learning_event.h"
#include "core/learning/sentence_learning_snapshot.h"

namespace tolvane::core {

// Owner of one learning journal "自学习-栖桐输入法.txt": an append-only UTF-8 file of 学习
// (learn), 撤销 (undo) and 清空 (clear) rows, shared by every input-method process of the user.
// Each operation holds the store's mutex throughout and, while it touches the file, an exclusive
// lock on "<journal>.lock"; it reads the whole journal, decides from that content, appends with
// one write forced to disk, and publishes a new snapshot. A failed append is cut back to the old
// length; a torn last line without LF (a crash in mid-write) is ignored and removed before the
// next append. All errors are exceptions; the learning worker decides what becomes of them.
class SentenceLearningStore {
 public:
  static constexpr std::uint64_t kJournalLimit = 16777216;  // bytes; exactly 16 MiB is allowed
  static constexpr std::size_t kCacheLimit = 1048576;       // largest content kept parsed
  static constexpr std::size_t kEventLimit = 10000;         // last learning events counted
  static constexpr std::int64_t kRefreshInterval = 60;      // seconds before a forced re-read
  static constexpr std::size_t kRowLimit = 8192;            // bytes of one row line

  // A parsed journal.
  struct Journal {
    std::vector<SentenceLearningEvent> events;  // learning records in effect, in file order
    std::unordered_set<std::string> ids;        // ids of every row read
    std::unordered_set<std::string> undone;     // targets of undo rows after the last clear
  };

  // Advisory lock on "<journal>.lock", held for the object's life. A writer takes it exclusively
  // and creates the file (0600, never removed); a reader shares it and creates nothing, and
  // reads unlocked when the lock file is absent or cannot be opened, so that a read-only data
  // folder still shows what was learned. Throws "Open learning lock" (writers only) or "Lock
  // learning journal".
  enum class Access { kRead, kWrite };
  class FileLock {
   public:
    FileLock(const std::filesystem::path& journal, Access access);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

   private:
    int fd = -1;
  };

  // Publishes the empty snapshot; touches no file.
  explicit SentenceLearningStore(std::filesystem::path path);

  // Appends a 学习 row for every event that is fit and not yet recorded, then publishes.
  void confirm(const std::vector<SentenceLearningEvent>& events);
  // Appends a 撤销 row for the last learning record in effect; false when there is none.
  bool undoLast();
  // Re-reads and publishes when the journal changed, vanished, or 60 seconds have passed.
  void refresh();

  // The current snapshot; never null. Any thread, without waiting.
  std::shared_ptr<const SentenceLearningSnapshot> snapshot() const { return snapshot_.load(); }
  const std::filesystem::path& journalPath() const { return path; }

  // Journal text format.
  static std::string row(std::string_view operation, std::string_view id, std::int64_t time,
                         std::u16string_view fragment, std::u16string_view code,
                         std::u16string_view context, int increment, std::u16string_view policy,
                         std::string_view target);
  static std::string date(std::int64_t time);           // "%Y-%m-%dT%H:%M:%SZ" of the UTC time
  static std::int64_t readDate(std::string_view text);  // exact inverse of date
  static bool readField(std::string_view text, std::u16string& out);
  // The two header lines written in front of the first rows of a new journal.
  static std::string_view header();

  // The Journal of a journal text; throws on the first bad row. A last line without LF that
  // is not a valid row is ignored (it is the torn end of an interrupted append). With trim,
  // only the last 10000 events are kept.
  static Journal parse(std::string_view text, bool trim);
  // Length of the text without a torn last line: the text itself when it ends with LF or when
  // its unterminated last line is a comment or a valid learning or clear row.
  static std::size_t intactLength(std::string_view text);

 private:
  std::string bytes() const;
  std::shared_ptr<const Journal> journal(const std::string& content);
  void publish(const std::vector<SentenceLearningEvent>& events);
  void appendBytes(std::string& content, std::string_view text, const Journal* parsed);
  void cache(const std::string& content, std::shared_ptr<const Journal> parsed);

  std::filesystem::path path;
  std::mutex mutex;
  PublishedPointer<const SentenceLearningSnapshot> snapshot_;
  std::uint64_t size = UINT64_MAX;
  std::filesystem::file_time_type modified{};
  std::int64_t publishedAt = 0;
  bool missing = false;
  SentenceLearningAccumulator accumulator;
  std::string cachedBytes;
  std::shared_ptr<const Journal> cachedJournal;
};

}  // namespace tolvane::core
