#pragma once

// The engine a sentence host drives. Every operation runs on the host's thread only; the two
// installed callbacks may be called by the back end from any of its own threads.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sentence_host/sentence_key.h"
#include "sentence_host/sentence_update.h"

namespace tolvane::sentence_host {

class SentenceBackend {
 public:
  virtual ~SentenceBackend() = default;

  // Applies one key; may throw.
  virtual SentenceUpdate Apply(const SentenceKey& key) = 0;
  // The current raw code; changes nothing and must not throw.
  virtual std::u16string Raw() const = 0;
  // Resets the composition to `raw` and describes the result; may throw.
  virtual SentenceUpdate Restore(std::u16string_view raw) = 0;
  // Installs (or, when empty, removes) the callback announcing new results without a key.
  virtual void SetRefreshNotification(std::function<void()> notification) = 0;
  // Collects results announced through the refresh notification; may throw.
  virtual std::optional<SentenceUpdate> PollRefresh() = 0;
  // Whether the last provisional update was applied by the session; must not throw.
  virtual void FinishRefresh(bool delivered) = 0;
  // Whether applying `key` commits text; changes nothing and must not throw.
  virtual bool IsCommitKey(const SentenceKey& key) const = 0;
  // Installs (or removes) the predicate polled during a commit; true abandons the commit.
  virtual void SetCommitCancellation(std::function<bool()> cancelled) = 0;
};

}  // namespace tolvane::sentence_host
