#pragma once

// The word ends made during one decode, carved from large blocks rather than allocated one by
// one, and so are the texts of the states: the search makes one of each for every state it keeps,
// and freeing them one by one cost as much as making them. Every boundary handed out holds its
// arena's blocks, so boundaries outlive the decode and the arena object freely; the blocks are
// freed with the last boundary made from them. The link of an arena's boundary to the one before
// does not own it: the blocks hold the earlier boundaries of other arenas instead, so one boundary
// handed out keeps its whole path.
//
// A decode installs its arena for the calling thread with SentenceBoundaryArena::Scope;
// MakeSentenceBoundary then uses it, and plain allocation when none is installed.

#include <memory>

#include "core/sentence/sentence_beam_state.h"

namespace tolvane::core {

class SentenceBoundaryArena {
 public:
  SentenceBoundaryArena();

  std::shared_ptr<const SentenceBoundary> Make(SentenceBoundary value);
  // Make of `value` after `previous`, in place of value.previous.
  std::shared_ptr<const SentenceBoundary> Make(
      SentenceBoundary value, const std::shared_ptr<const SentenceBoundary>& previous);
  SentenceText MakeText(std::u16string_view head, std::u16string_view tail);

  // Installs an arena for the calling thread until the scope ends; scopes nest.
  class Scope {
   public:
    explicit Scope(SentenceBoundaryArena& arena);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    SentenceBoundaryArena* previous_;
  };

  struct Blocks;

 private:
  std::shared_ptr<Blocks> blocks_;
};

// A shared boundary from the calling thread's arena, or allocated alone when none is installed;
// either way with a serial of its own in place of value.serial.
std::shared_ptr<const SentenceBoundary> MakeSentenceBoundary(SentenceBoundary value);
// The same after `previous`, in place of value.previous, which is not copied to get there.
std::shared_ptr<const SentenceBoundary> MakeSentenceBoundary(
    SentenceBoundary value, const std::shared_ptr<const SentenceBoundary>& previous);
// The text `head` followed by `tail`, in the calling thread's arena like MakeSentenceBoundary.
SentenceText MakeSentenceText(std::u16string_view head, std::u16string_view tail);

}  // namespace tolvane::core
