/*
 * Keeps the journal on disk and the published snapshot in step. Confirm and undo take the mutex,
 * then the file lock, read the current bytes and pass new rows to appendBytes, which writes, syncs
 * and publishes. Refresh reads and publishes without writing, and uses the recorded size,
 * modification time and publish time to skip an unchanged file. The snapshot changes after the
 * disk write has succeeded, so a failed append leaves the earlier one in place.
 */
#include "core/learning/sentence_learning_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "core/learning/learning_policy.h"
#include "core/learning/learning_text.h"
#include "core/table/settings/private_folders.h"
#include "core/table/text/file_descriptor.h"
#include "core/table/text/regular_file.h"

namespace fs = std::filesystem;

namespace tolvane::core {
namespace {

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool Exists(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // Failure to look is not absence: taken as missing, it would make refresh publish an empty
  // snapshot.
  if (error && error != std::errc::no_such_file_or_directory) {
    throw fs::filesystem_error("Cannot query learning journal", path, error);
  }
  return fs::exists(status);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR)
      continue;
    // A partial write continues with the rest, but a result of 0 counts as failure, since retrying
    // it might not end.
    if (written <= 0)
      return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Restores the journal's old length after a failed append; a failure here leaves the torn
// tail that the next append removes.
void CutBack(int fd, std::size_t length) {
  [[maybe_unused]] const int result = ::ftruncate(fd, static_cast<off_t>(length));
}

bool Sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR)
      return false;
  }
  return true;
}

// Whether an event may become a 学习 row; a malformed UTF-8 id fails the whole batch.
bool Writable(const SentenceLearningEvent& event, const std::unordered_set<std::string>& ids) {
  if (IsRetiredLearningPolicy(event.policy) || event.id.empty())
    return false;
  // ids holds the journal's rows and those accepted earlier in the same batch, so a repeated event
  // is skipped without an error.
  if (learningUtf16(event.id).size() > 128 ||
      event.id.find_first_of("\t\n\r") != std::string::npos || ids.contains(event.id)) {
    return false;
  }
  if (event.policy.empty() || event.policy.size() > 512 || !learningWellFormed(event.policy)) {
    return false;
  }
  if (event.code.empty() || event.code.size() > 128 || !learningWellFormed(event.code) ||
      event.time < 0) {
    return false;
  }
  if (!learningStaticText(event.fragment))
    return false;
  if (!learningWellFormed(event.context) || learningCharacters(event.context) > 2)
    return false;
  return event.increment >= 1 && event.increment <= 3;
}

}  // namespace

SentenceLearningStore::FileLock::FileLock(const fs::path& journal, Access access) {
  const fs::path lockPath = fs::path(journal) += ".lock";
  const bool write = access == Access::kWrite;
  // Close-on-exec matters for the lock itself: flock belongs to the open file, so a child that
  // inherited the descriptor could keep it held. The non-blocking flag affects the reader's open,
  // not its wait in flock below.
  fd = write ? ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)
             : ::open(lockPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (write)
      throw std::runtime_error("Open learning lock");
    return;
  }
  while (::flock(fd, write ? LOCK_EX : LOCK_SH) != 0) {
    if (errno == EINTR)
      continue;
    ::close(fd);
    // The throw skips the destructor, so the descriptor had to be closed by hand.
    fd = -1;
    throw std::runtime_error("Lock learning journal");
  }
}

SentenceLearningStore::FileLock::~FileLock() {
  if (fd < 0)
    return;
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

SentenceLearningStore::SentenceLearningStore(fs::path journalPath)
    : path(std::move(journalPath)), snapshot_(SentenceLearningSnapshot::build({}, NowSeconds())) {}

std::string SentenceLearningStore::bytes() const {
  RegularFileRead read = TryReadRegularFile(path, kJournalLimit);
  switch (read.failure) {
    case RegularFileFailure::kNone:
      return std::move(read.bytes);
    case RegularFileFailure::kMissing:
      return {};
    case RegularFileFailure::kTooLarge:
      throw std::runtime_error(
          "Learning journal exceeds 16 MiB; export/clear it with the maintenance tool");
    case RegularFileFailure::kRead:
      throw std::runtime_error("Short learning journal read");
    default:
      throw std::runtime_error("Read learning journal");
  }
}

void SentenceLearningStore::cache(const std::string& content,
                                  std::shared_ptr<const Journal> parsed) {
  if (content.size() > kCacheLimit) {
    cachedBytes.clear();
    cachedJournal.reset();
  } else {
    cachedBytes = content;
    cachedJournal = std::move(parsed);
  }
}

std::shared_ptr<const SentenceLearningStore::Journal> SentenceLearningStore::journal(
    const std::string& content) {
  // Comparing the full bytes catches another process's change even when size and time look the
  // same.
  if (cachedJournal != nullptr && content == cachedBytes)
    return cachedJournal;
  auto parsed = std::make_shared<const Journal>(parse(content, true));
  cache(content, parsed);
  return parsed;
}

void SentenceLearningStore::publish(const std::vector<SentenceLearningEvent>& events) {
  const std::int64_t now = NowSeconds();
  const auto current = snapshot_.load();
  if (!events.empty() || !current->empty()) {
    auto next = accumulator.update(events, now);
    if (!current->empty() || !next->empty())
      snapshot_.store(std::move(next));
  }
  // Noting size and time after our own append keeps refresh from taking it for a foreign change.
  if (Exists(path)) {
    missing = false;
    size = fs::file_size(path);
    modified = fs::last_write_time(path);
  } else {
    missing = true;
    size = 0;
    modified = {};
  }
  publishedAt = now;
}

void SentenceLearningStore::appendBytes(std::string& content, std::string_view text,
                                        const Journal* parsed) {
  // The result is unused here; the call makes a bad row throw before anything is written.
  if (parsed == nullptr)
    journal(content);
  // A torn last line (an append cut short by a crash) is dropped, a sound one closed.
  const std::size_t keep = intactLength(content);
  std::string data;
  // keep is 0 for a new file or one that holds just a torn line, and the header goes first then.
  // If the last 20 of 120 bytes are torn, keep is 100 and the new rows start directly after byte
  // 100.
  if (keep == 0) {
    data = header();
  } else if (content[keep - 1] != '\n') {
    data = "\n";
  }
  data += text;
  // Checked before the file is opened, so a full journal is left untouched.
  if (keep + data.size() > kJournalLimit) {
    throw std::runtime_error("Learning journal full; normal input remains available");
  }
  const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (file.get() < 0)
    throw std::runtime_error("Write learning journal");
  if (keep < content.size() && ::ftruncate(file.get(), static_cast<off_t>(keep)) != 0) {
    throw std::runtime_error("Write learning journal");
  }
  // Under the file lock nobody else appends, so cutting back to keep restores the old journal.
  if (!WriteAll(file.get(), data)) {
    CutBack(file.get(), keep);
    throw std::runtime_error("Flush learning journal");
  }
  if (!Sync(file.get())) {
    CutBack(file.get(), keep);
    throw std::runtime_error("Durable learning flush");
  }
  // content must equal the file's new bytes, because it becomes the cache key that the next read
  // is compared with.
  content.resize(keep);
  content += data;

  // An undo takes an event away, so the whole text is parsed again; a confirm adds rows, and
  // parsing those alone is enough.
  if (parsed == nullptr) {
    publish(journal(content)->events);
    return;
  }
  auto merged = std::make_shared<Journal>(*parsed);
  Journal added = parse(data, false);
  merged->ids.insert(added.ids.begin(), added.ids.end());
  for (SentenceLearningEvent& event : added.events) {
    if (!merged->undone.contains(event.id))
      merged->events.push_back(std::move(event));
  }
  // With 9,998 events and 5 new ones, the oldest 3 go. Their ids stay in merged->ids, so confirm
  // still skips them as duplicates.
  if (merged->events.size() > kEventLimit) {
    merged->events.erase(merged->events.begin(),
                         merged->events.end() - static_cast<std::ptrdiff_t>(kEventLimit));
  }
  cache(content, merged);
  publish(merged->events);
}

void SentenceLearningStore::confirm(const std::vector<SentenceLearningEvent>& events) {
  if (events.empty())
    return;
  const std::lock_guard guard(mutex);
  if (path.has_parent_path()) {
    if (const std::error_code error = CreatePrivateFolders(path.parent_path()))
      throw fs::filesystem_error("Cannot create learning folder", path.parent_path(), error);
  }
  // The folder must exist by now, as the lock file is created next to the journal. Reading under
  // the lock lets the duplicate check see rows that other processes have just added.
  const FileLock lock(path, Access::kWrite);
  std::string content = bytes();
  // This reference keeps the journal alive while appendBytes replaces the cached one.
  const std::shared_ptr<const Journal> parsed = journal(content);
  std::unordered_set<std::string> ids = parsed->ids;
  std::string text;
  for (const SentenceLearningEvent& event : events) {
    if (!Writable(event, ids))
      continue;
    ids.insert(event.id);
    text += row("学习", event.id, event.time, event.fragment, event.code, event.context,
                event.increment, event.policy, "");
  }
  // Even with nothing to add, rows read from other processes are published.
  if (text.empty()) {
    publish(parsed->events);
  } else {
    appendBytes(content, text, parsed.get());
  }
}

bool SentenceLearningStore::undoLast() {
  const std::lock_guard guard(mutex);
  if (!Exists(path))
    return false;
  const FileLock lock(path, Access::kWrite);
  std::string content = bytes();
  const Journal parsed = parse(content, true);
  if (parsed.events.empty())
    return false;
  // The undone row stays in the file, and the new row names its id. With events a and b in effect,
  // the first call targets b and the next one a.
  appendBytes(
      content,
      row("撤销", learningId(), NowSeconds(), u"", u"", u"", 0, u"", parsed.events.back().id),
      nullptr);
  return true;
}

void SentenceLearningStore::refresh() {
  const std::lock_guard guard(mutex);
  if (!Exists(path)) {
    if (!missing)
      publish({});
    return;
  }
  const std::int64_t now = NowSeconds();
  // A publish at second 1000 holds through 1059; at 1060 the file is read again, which catches an
  // edit that kept size and time. A clock set back fails now >= publishedAt and also forces a
  // read.
  if (!missing && fs::is_regular_file(path) && fs::file_size(path) == size &&
      fs::last_write_time(path) == modified && now >= publishedAt &&
      now < publishedAt + kRefreshInterval) {
    return;
  }
  const FileLock lock(path, Access::kRead);
  const std::string content = bytes();
  publish(journal(content)->events);
}

}  // namespace tolvane::core
