// Word ends made in a decode's arena stay whole after the arena and its scope are gone, also
// when a later arena fills memory of its own; scopes nest and restore the one outside; every
// word end has a serial of its own.

#include "core/sentence/sentence_boundary_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace tolvane::core {
namespace {

constexpr std::uint64_t kChain = 5000;  // spans several blocks

// A chain of word ends, the last first, each text end one past its code end.
std::shared_ptr<const SentenceBoundary> Chain(std::uint64_t length, std::uint64_t offset) {
  std::shared_ptr<const SentenceBoundary> last;
  for (std::uint64_t i = 0; i < length; ++i) {
    SentenceBoundary b;
    b.previous = last;
    b.codeEnd = offset + i;
    b.textEnd = offset + i + 1;
    last = MakeSentenceBoundary(std::move(b));
  }
  return last;
}

TEST(SentenceBoundaryArena, BoundariesOutliveTheirArenaUntouchedByLaterOnes) {
  std::shared_ptr<const SentenceBoundary> kept;
  {
    SentenceBoundaryArena arena;
    const SentenceBoundaryArena::Scope scope(arena);
    kept = Chain(kChain, 0);
  }
  std::vector<std::shared_ptr<const SentenceBoundary>> later;
  for (int round = 0; round < 4; ++round) {
    SentenceBoundaryArena arena;
    const SentenceBoundaryArena::Scope scope(arena);
    later.push_back(Chain(kChain, 1'000'000));
  }
  std::uint64_t expected = kChain;
  for (const SentenceBoundary* b = kept.get(); b != nullptr; b = b->previous.get()) {
    ASSERT_EQ(b->textEnd, expected);
    ASSERT_EQ(b->codeEnd, expected - 1);
    --expected;
  }
  EXPECT_EQ(expected, 0u);
}

// Whether `later` was carved right after `earlier` from the same block.
bool Follows(const std::shared_ptr<const SentenceBoundary>& earlier,
             const std::shared_ptr<const SentenceBoundary>& later) {
  const auto gap = reinterpret_cast<const std::byte*>(later.get()) -
                   reinterpret_cast<const std::byte*>(earlier.get());
  return gap > 0 && gap < 256;
}

TEST(SentenceBoundaryArena, ScopesNestAndRestoreTheOuterArena) {
  SentenceBoundaryArena outer;
  const SentenceBoundaryArena::Scope outerScope(outer);
  const auto first = MakeSentenceBoundary({});
  {
    SentenceBoundaryArena inner;
    const SentenceBoundaryArena::Scope innerScope(inner);
    const auto nested = MakeSentenceBoundary({});
    EXPECT_TRUE(Follows(nested, MakeSentenceBoundary({})));
  }
  EXPECT_TRUE(Follows(first, MakeSentenceBoundary({})))
      << "the outer arena is in use again after the inner scope";
}

// Memos key by the serial of a word end, so no two word ends may share one: not those of two
// arenas, nor those allocated alone, nor those made on two threads at once.
TEST(SentenceBoundaryArena, EveryWordEndHasASerialOfItsOwn) {
  const auto serials = [](bool inArena) {
    std::optional<SentenceBoundaryArena> arena;
    std::optional<SentenceBoundaryArena::Scope> scope;
    if (inArena)
      scope.emplace(arena.emplace());
    const std::shared_ptr<const SentenceBoundary> last = Chain(kChain, 0);
    std::vector<std::uint64_t> made;
    for (const SentenceBoundary* b = last.get(); b != nullptr; b = b->previous.get())
      made.push_back(b->serial);
    return made;
  };
  std::vector<std::uint64_t> other;
  std::thread thread([&] { other = serials(true); });
  std::vector<std::uint64_t> all = serials(true);
  thread.join();
  for (const std::vector<std::uint64_t>& more : {other, serials(true), serials(false)})
    all.insert(all.end(), more.begin(), more.end());
  EXPECT_EQ(std::count(all.begin(), all.end(), 0u), 0);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.size(), 4 * kChain);
}

}  // namespace
}  // namespace tolvane::core
