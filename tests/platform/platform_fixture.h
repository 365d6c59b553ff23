#pragma once

// Test fixtures of the platform layer: a temporary folder, a private message bus and the
// programs run on it.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/temporary_folder.h"

namespace tolvane::platform::testing {

using TempDir = test_support::TemporaryFolder;

void WriteText(const std::filesystem::path& path, std::string_view text);
std::string ReadText(const std::filesystem::path& path);

// A message bus of our own (never the user's), listening in a temporary folder; it is ended
// when the object goes.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  const std::string& Address() const { return address_; }

 private:
  TempDir folder_;
  pid_t daemon_ = -1;
  std::string address_;
};

// A program of the tests run with one argument on the message bus `busAddress`; killed, if it
// is still running, when the object goes.
class BusPeer {
 public:
  BusPeer(const std::string& program, const std::string& argument, const std::string& busAddress);
  ~BusPeer();
  BusPeer(const BusPeer&) = delete;
  BusPeer& operator=(const BusPeer&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits for the program to end; its exit status, -1 when a signal ended it.
  int Wait();
  // The exit status once the program has ended by itself; nothing while it runs.
  std::optional<int> Ended();

 private:
  pid_t pid_ = -1;
};

}  // namespace tolvane::platform::testing
