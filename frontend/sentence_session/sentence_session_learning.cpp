// The sentence session's notices and its learning operations.

#include <filesystem>

#include "core/learning/sentence_learning_worker.h"
#include "frontend/sentence_session/sentence_session.h"
#include "platform/dispatch.h"
#include "platform/text/utf8.h"

namespace tolvane::frontend {
namespace {

constexpr char kUndoUnavailable[] = "学习维护正在进行或当前方案没有学习日志路径。";
constexpr char kUndone[] = "已撤销最近一条学习记录，已上屏文字保持不变。";
constexpr char kNothingToUndo[] = "没有可撤销的学习记录。";
constexpr char kUndoFailedPrefix[] = "撤销学习失败：";
constexpr char kJournalNotWritable[] = "日志不可写。";
constexpr char kUndoFailed[] = "撤销学习失败，已上屏文字保持不变。";

// Runs off the main thread: waits for the journal's worker to undo its last record.
std::string UndoLastRecord(const std::string& journal) {
  // Both opening the worker and waiting on get() can throw, so they share one try block and every
  // failure ends as a message string.
  try {
    const auto worker = core::SentenceLearningWorker::Shared(std::filesystem::path(journal));
    return worker->UndoLast().get() ? kUndone : kNothingToUndo;
  } catch (const std::exception& error) {
    // The message is passed on as UTF-8, so error text in another encoding is replaced by a fixed
    // phrase.
    const std::string text = error.what();
    return kUndoFailedPrefix +
           (platform::IsValidUtf8(text) ? text : std::string(kJournalNotWritable));
  } catch (...) {
    return kUndoFailed;
  }
}

}  // namespace

void TolvaneSentenceSession::showInputNotice(const std::string& text) {
  runtimeStatus_ = text;
  // Without an active session and a notice callback the text waits in deferredNotice_, where a
  // later notice replaces an earlier one.
  if (active_ && inputNotice_)
    inputNotice_(text);
  else
    deferredNotice_ = text;
}

bool TolvaneSentenceSession::canUndoLearning() const {
  return !learningJournalPath_.empty() && !learningMaintenance_;
}

void TolvaneSentenceSession::undoLastLearning(LearningUndoCompletion completion) {
  if (!canUndoLearning()) {
    if (completion)
      completion(kUndoUnavailable);
    return;
  }
  // Set before the dispatch, so a second undo is refused until the main-thread step below clears
  // it.
  learningMaintenance_ = true;
  // The queued work must not keep the session alive. If the session is gone, only the flag reset
  // is skipped and the completion still gets its message.
  std::weak_ptr<TolvaneDocumentSession> weak = weak_from_this();
  platform::AsyncGlobal(platform::QueueClass::kUtility, [weak, journal = learningJournalPath_,
                                                         completion = std::move(completion)] {
    std::string message = UndoLastRecord(journal);
    platform::AsyncMain([weak, completion, message = std::move(message)] {
      if (const auto base = weak.lock())
        static_cast<TolvaneSentenceSession&>(*base).learningMaintenance_ = false;
      if (completion)
        completion(message);
    });
  });
}

std::string TolvaneSentenceSession::learningStatus() const {
  if (!learningPath_ || learningPath_->empty())
    return "整句学习：已关闭";
  // The first matching state wins: a full queue hides a write error, and switched-off learning
  // hides both.
  if (learningQueueFull_)
    return "整句学习：保存队列已满，本次学习未保存（文字已提交）";
  if (learningWriteError_ && learningWriteError_())
    return "整句学习：日志写入失败，部分学习未保存（文字已提交）";
  return "整句学习：已开启";
}

}  // namespace tolvane::frontend
