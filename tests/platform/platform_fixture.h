#pragma once

// Test fixtures of the platform layer: a temporary folder and a private message bus.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tolvane::platform::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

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

}  // namespace tolvane::platform::testing
