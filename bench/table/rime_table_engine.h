#pragma once

// librime with one schema deployed into a private user folder: the measure the table engine is
// compared with. One instance per process (librime keeps global state).

#include <cstdint>
#include <filesystem>
#include <string>

namespace tolvane::bench {

class RimeTableEngine {
 public:
  // Deploys `schema` from the shared data folder into `userFolder` cold (every dictionary is
  // compiled; no prebuilt binary is used) and opens a session on it. Throws std::runtime_error when
  // either step fails.
  RimeTableEngine(const std::filesystem::path& sharedFolder,
                  const std::filesystem::path& userFolder, const std::string& schema);
  ~RimeTableEngine();
  RimeTableEngine(const RimeTableEngine&) = delete;
  RimeTableEngine& operator=(const RimeTableEngine&) = delete;

  double DeploySeconds() const { return deploySeconds_; }

  // Types one letter and reads the candidate page; returns the number of candidates shown.
  int KeyToPage(char letter);
  // Text committed since the last call (UTF-8; empty when none), and the first candidate of the
  // composition now.
  std::string TakeCommit();
  std::string FirstCandidate();
  void Clear();

 private:
  std::string shared_;
  std::string user_;
  std::string logs_;
  std::string prebuilt_;
  std::uintptr_t session_ = 0;  // librime session id
  double deploySeconds_ = 0;
};

}  // namespace tolvane::bench
