#pragma once

#include <array>
#include <cstdint>

namespace tolvane::core {

// The language-model state of one sentence path: up to four token ids, the most recent first.
// Ids beyond `count` are 0.
struct SentenceLmHistory {
  std::array<std::uint32_t, 4> ids{};
  std::int32_t count = 0;

  bool operator==(const SentenceLmHistory&) const = default;
};

}  // namespace tolvane::core
