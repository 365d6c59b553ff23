#pragma once

// Background preparation of a skin file: reading, decrypting, inflating, parsing and decoding
// run one at a time on the serial queue "org.tolvane.skin-prepare"; the result comes back on the
// main queue. Results are cached by file identity and skin-library generation.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "skins/prepare/prepared_skin.h"

namespace tolvane::skin {

inline constexpr std::uint64_t kMaxSkinFileBytes = 0x4000000;

// The handle of one preparation; cancelling is final. Safe from any thread.
class TLSkinPreparation {
 public:
  void cancel() { cancelled_.store(true); }
  bool isCancelled() const { return cancelled_.load(); }

 private:
  std::atomic<bool> cancelled_{false};
};

using SkinPreparationHandle = std::shared_ptr<TLSkinPreparation>;
using PreparedSkinCompletion = std::function<void(PreparedSkinPointer)>;

// Starts preparing the skin file at `file`; main thread. `completion` is called at most once,
// on the main queue, with the prepared skin or null, and never once `cancel` was called before
// delivery. An empty path, a missing file, something that is not a regular file (a FIFO is
// never waited on) or a file above 64 MiB gives null.
SkinPreparationHandle TLPrepareSkinAsync(const std::filesystem::path& file,
                                         PreparedSkinCompletion completion);

}  // namespace tolvane::skin
