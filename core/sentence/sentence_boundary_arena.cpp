#include "core/sentence/sentence_boundary_arena.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::core {

// Bump allocation in blocks of kBlockSize bytes; nothing is given back before the destructor.
// Only the decode's thread allocates; the last holder, on any thread, frees. Word ends made
// here link to earlier ones without counting, so they need no destruction of their own.
struct SentenceBoundaryArena::Blocks {
  static constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

  // Carves from blocks of its own.
  struct Run {
    std::byte* block = nullptr;
    std::size_t used = 0;
  };

  Blocks() = default;
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
  ~Blocks() {
    for (std::byte* block : blocks)
      ::operator delete(block);
  }

  void* Allocate(Run& run, std::size_t size, std::size_t alignment) {
    std::size_t at = (run.used + alignment - 1) / alignment * alignment;
    if (run.block == nullptr || at + size > kBlockSize) {
      if (size > kBlockSize)
        throw std::bad_alloc();
      blocks.reserve(blocks.size() + 1);  // so that the push below cannot throw and leak
      blocks.push_back(static_cast<std::byte*>(::operator new(kBlockSize)));
      run.block = blocks.back();
      at = 0;
    }
    run.used = at + size;
    return run.block + at;
  }

  std::vector<std::byte*> blocks;
  // Word ends and texts lie apart: a walk along a path reads its word ends alone, which then
  // share cache lines with one another rather than with texts.
  Run boundaries;
  Run texts;
  // Owners of the earlier word ends that word ends of these blocks link to.
  std::vector<std::shared_ptr<const void>> held;
};

namespace {

thread_local SentenceBoundaryArena* current = nullptr;

// A serial no word end has had: each thread takes ranges of them from one counter, so that
// making a word end rarely touches memory shared with other threads.
std::uint64_t NextSerial() {
  constexpr std::uint64_t kRange = std::uint64_t{1} << 16;
  static std::atomic<std::uint64_t> taken{1};  // 0 is no serial
  thread_local std::uint64_t next = 0;
  thread_local std::uint64_t end = 0;
  if (next == end) {
    next = taken.fetch_add(kRange, std::memory_order_relaxed);
    end = next + kRange;
  }
  return next++;
}

// Compared without converting either, which would count both twice.
template <class A, class B>
bool SameOwner(const std::shared_ptr<A>& a, const std::shared_ptr<B>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

SentenceBoundaryArena::SentenceBoundaryArena() : blocks_(std::make_shared<Blocks>()) {}

std::shared_ptr<const SentenceBoundary> SentenceBoundaryArena::Make(SentenceBoundary value) {
  const std::shared_ptr<const SentenceBoundary> previous = std::move(value.previous);
  return Make(std::move(value), previous);
}

std::shared_ptr<const SentenceBoundary> SentenceBoundaryArena::Make(
    SentenceBoundary value, const std::shared_ptr<const SentenceBoundary>& previous) {
  // A word end of another arena, or one allocated alone, stays alive with these blocks; one of
  // these blocks needs no count, since whoever holds the new word end holds the blocks.
  if (previous != nullptr && !SameOwner(previous, blocks_) &&
      (blocks_->held.empty() || !SameOwner(previous, blocks_->held.back()))) {
    blocks_->held.push_back(previous);
  }
  value.previous =
      std::shared_ptr<const SentenceBoundary>(std::shared_ptr<const void>(), previous.get());
  value.serial = NextSerial();
  void* at =
      blocks_->Allocate(blocks_->boundaries, sizeof(SentenceBoundary), alignof(SentenceBoundary));
  const auto* made = new (at) SentenceBoundary(std::move(value));
  return std::shared_ptr<const SentenceBoundary>(blocks_, made);
}

SentenceText SentenceBoundaryArena::MakeText(std::u16string_view head, std::u16string_view tail) {
  const std::size_t size = head.size() + tail.size();
  if (size * sizeof(char16_t) > Blocks::kBlockSize)
    return SentenceText(std::u16string(head) + std::u16string(tail));
  auto* units = static_cast<char16_t*>(
      blocks_->Allocate(blocks_->texts, size * sizeof(char16_t), alignof(char16_t)));
  std::copy(head.begin(), head.end(), units);
  std::copy(tail.begin(), tail.end(), units + head.size());
  return SentenceText(std::u16string_view(units, size), blocks_);
}

SentenceBoundaryArena::Scope::Scope(SentenceBoundaryArena& arena) : previous_(current) {
  current = &arena;
}

SentenceBoundaryArena::Scope::~Scope() {
  current = previous_;
}

std::shared_ptr<const SentenceBoundary> MakeSentenceBoundary(SentenceBoundary value) {
  if (current != nullptr)
    return current->Make(std::move(value));
  value.serial = NextSerial();
  return std::make_shared<const SentenceBoundary>(std::move(value));
}

std::shared_ptr<const SentenceBoundary> MakeSentenceBoundary(
    SentenceBoundary value, const std::shared_ptr<const SentenceBoundary>& previous) {
  if (current != nullptr)
    return current->Make(std::move(value), previous);
  value.previous = previous;
  value.serial = NextSerial();
  return std::make_shared<const SentenceBoundary>(std::move(value));
}

SentenceText MakeSentenceText(std::u16string_view head, std::u16string_view tail) {
  if (current != nullptr)
    return current->MakeText(head, tail);
  return SentenceText(std::u16string(head) + std::u16string(tail));
}

}  // namespace tolvane::core
