#pragma once

// One loaded re-ranking model and the one scoring call at a time that may run on it.

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace tolvane::sentence_host {

inline constexpr std::size_t kMaxQwenCandidates = 5;
// A caller waiting for the model polls for its stop request in attempts of this length.
inline constexpr std::chrono::milliseconds kQwenLockAttempt{5};

class MacQwenScorer {
 public:
  // Loads the model at `modelPath` (UTF-8); slow. Throws std::runtime_error with the scoring
  // interface's message when the model cannot be loaded.
  explicit MacQwenScorer(const std::string& modelPath);
  ~MacQwenScorer();
  MacQwenScorer(const MacQwenScorer&) = delete;
  MacQwenScorer& operator=(const MacQwenScorer&) = delete;

  // One score per UTF-8 text, in order, or an exception: std::invalid_argument "Mac Qwen
  // requires 1..5 candidates" or "Invalid Qwen candidate text" (empty, or holding NUL);
  // std::runtime_error "Mac Qwen request canceled or deadline exceeded" when `stop` fires or
  // `deadline` passes before, while or right after scoring (also while waiting for another
  // call), "Nonfinite Qwen score", or the scoring interface's own message.
  std::vector<double> Score(const std::vector<std::string>& texts, std::stop_token stop,
                            std::chrono::steady_clock::time_point deadline);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tolvane::sentence_host
