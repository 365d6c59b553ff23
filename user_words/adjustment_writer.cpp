#include "user_words/adjustment_writer.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dispatch.h"
#include "user_words/adjustment_file.h"
#include "user_words/support/file_bytes.h"

namespace tolvane::user_words {
namespace {

// A block on the queue must not throw: an unexpected failure fails the run it hit.
std::vector<std::optional<platform::Error>> WriteRun(const std::filesystem::path& file,
                                                     const std::vector<std::u16string>& texts) {
  try {
    return AppendRecordsInOrder(file, texts, kQueuedLockPatience);
  } catch (...) {
    return std::vector<std::optional<platform::Error>>(texts.size(), PosixError(EIO));
  }
}

struct Request {
  std::filesystem::path file;
  std::u16string records;
  WriteCompletion done;
};

// The queued requests and the count of those not yet finished. Never destroyed: exit handlers
// and the queue's worker use it while statics are being torn down.
class Writer {
 public:
  static Writer& Shared() {
    static auto* writer = new Writer;
    return *writer;
  }

  void Queue(Request request) {
    RegisterExitWait();
    std::lock_guard guard(mutex_);
    waiting_.push_back(std::move(request));
    ++unfinished_;
    if (!drainQueued_) {
      drainQueued_ = true;
      queue_->Async([this] { Drain(); });
    }
  }

  void WaitForAll() {
    std::unique_lock guard(mutex_);
    finished_.wait(guard, [this] { return unfinished_ == 0; });
  }

  bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock guard(mutex_);
    return finished_.wait_until(guard, deadline, [this] { return unfinished_ == 0; });
  }

 private:
  // Exit handlers run in reverse order of registration, so waiting here comes before the
  // destruction of every static built before the first write.
  static void RegisterExitWait() {
    static const bool registered = std::atexit([] { Shared().WaitForAll(); }) == 0;
    (void)registered;
  }

  // Takes everything queued so far and writes it, one run of requests per file (files in the
  // order they first appear, each file's requests in queue order); answers in queue order.
  void Drain() {
    std::deque<Request> batch;
    {
      std::lock_guard guard(mutex_);
      batch.swap(waiting_);
      drainQueued_ = false;
    }
    std::vector<std::pair<std::filesystem::path, std::vector<std::size_t>>> runs;
    for (std::size_t index = 0; index < batch.size(); ++index) {
      auto run = std::find_if(runs.begin(), runs.end(),
                              [&](const auto& known) { return known.first == batch[index].file; });
      if (run == runs.end()) {
        run = runs.insert(runs.end(), {batch[index].file, {}});
      }
      run->second.push_back(index);
    }
    std::vector<std::pair<WriteCompletion, std::optional<platform::Error>>> answers(batch.size());
    for (const auto& [file, members] : runs) {
      std::vector<std::u16string> texts;
      for (std::size_t index : members) {
        texts.push_back(std::move(batch[index].records));
      }
      auto results = WriteRun(file, texts);
      for (std::size_t member = 0; member < results.size(); ++member) {
        const std::size_t index = members[member];
        answers[index] = {std::move(batch[index].done), std::move(results[member])};
      }
    }
    const std::size_t written = answers.size();
    platform::AsyncMain([answers = std::move(answers)] {
      for (const auto& [done, failure] : answers) {
        if (done) {
          done(failure);
        }
      }
    });
    std::lock_guard guard(mutex_);
    unfinished_ -= written;
    if (unfinished_ == 0) {
      finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable finished_;
  std::deque<Request> waiting_;
  std::size_t unfinished_ = 0;
  bool drainQueued_ = false;
  platform::SerialQueue* queue_ = new platform::SerialQueue("org.tolvane.user-words");
};

}  // namespace

void QueueAppendRecords(std::filesystem::path file, std::u16string records, WriteCompletion done) {
  Writer::Shared().Queue({std::move(file), std::move(records), std::move(done)});
}

void WaitForQueuedWrites() {
  Writer::Shared().WaitForAll();
}

bool WaitForQueuedWrites(std::chrono::steady_clock::time_point deadline) {
  return Writer::Shared().WaitUntil(deadline);
}

}  // namespace tolvane::user_words
