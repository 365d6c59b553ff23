#include "core/sentence/sentence_boundary_arena.h"

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace tolvane::core {

// Bump allocation in blocks of kBlockSize bytes; nothing is given back before the destructor.
// Only the decode's thread allocates; the last holder, on any thread, frees.
struct SentenceBoundaryArena::Blocks {
  static constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

  Blocks() = default;
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
  ~Blocks() {
    for (std::byte* block : blocks)
      ::operator delete(block);
  }

  void* Allocate(std::size_t size, std::size_t alignment) {
    std::size_t at = (used + alignment - 1) / alignment * alignment;
    if (blocks.empty() || at + size > kBlockSize) {
      if (size > kBlockSize)
        throw std::bad_alloc();
      blocks.reserve(blocks.size() + 1);  // so that the push below cannot throw and leak
      blocks.push_back(static_cast<std::byte*>(::operator new(kBlockSize)));
      at = 0;
    }
    used = at + size;
    return blocks.back() + at;
  }

  std::vector<std::byte*> blocks;
  std::size_t used = 0;
};

namespace {

thread_local SentenceBoundaryArena* current = nullptr;

// Hands out arena memory; giving it back is left to the arena's blocks.
template <class T>
struct ArenaAllocator {
  using value_type = T;

  explicit ArenaAllocator(std::shared_ptr<SentenceBoundaryArena::Blocks> b)
      : blocks(std::move(b)) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) : blocks(other.blocks) {}  // NOLINT: rebinding

  T* allocate(std::size_t n) {
    return static_cast<T*>(blocks->Allocate(n * sizeof(T), alignof(T)));
  }
  void deallocate(T*, std::size_t) noexcept {}

  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const {
    return blocks == other.blocks;
  }

  std::shared_ptr<SentenceBoundaryArena::Blocks> blocks;
};

}  // namespace

SentenceBoundaryArena::SentenceBoundaryArena() : blocks_(std::make_shared<Blocks>()) {}

std::shared_ptr<const SentenceBoundary> SentenceBoundaryArena::Make(SentenceBoundary value) {
  return std::allocate_shared<SentenceBoundary>(ArenaAllocator<SentenceBoundary>(blocks_),
                                                std::move(value));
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
  return std::make_shared<const SentenceBoundary>(std::move(value));
}

}  // namespace tolvane::core
