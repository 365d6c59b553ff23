#pragma once

// Fingerprints of a library folder and the rescan machinery that compares them. A change is a
// fingerprint that differs from the last one. Shared by the skin and the font libraries.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::skin {

// "root" and "rootVersion", then every listed file's path to its stat string.
using LibraryFingerprint = std::map<std::string, std::string>;

// "device:inode:size:mtime-s:mtime-ns:ctime-s:ctime-ns" of `path` (links followed), or nothing.
std::optional<std::string> LibraryStatString(const std::filesystem::path& path);

// The folder (links resolved) and, recursively without hidden entries, every regular file whose
// lower-case extension is in `extensions` and whose resolved path lies inside the folder. A
// missing folder has "rootVersion" "missing". Any thread.
LibraryFingerprint TLLibraryFingerprint(const std::filesystem::path& root,
                                        const std::vector<std::string>& extensions);

// One library's rescans. Main thread, except the snapshot function of a background scan, which
// runs on the global utility queue. It must outlive the background scans it starts (the
// libraries keep one for the process).
class TLLibraryScan {
 public:
  TLLibraryScan(std::function<LibraryFingerprint()> snapshot, std::function<void()> change);

  // Keeps `fingerprint`; calls the change function when a previous one differs.
  void accept(LibraryFingerprint fingerprint);
  // Starts a background scan, or one more after the running one.
  void request();
  // Drops the result of a running background scan (a synchronous refresh happened).
  void advanceGeneration() { ++generation_; }
  LibraryFingerprint snapshot() const { return snapshot_(); }
  bool busy() const { return busy_; }

 private:
  void start();
  void finish(std::uint64_t generation, LibraryFingerprint fingerprint);

  std::function<LibraryFingerprint()> snapshot_;
  std::function<void()> change_;
  std::optional<LibraryFingerprint> last_;
  std::uint64_t generation_ = 0;
  bool busy_ = false;
  bool pending_ = false;
};

}  // namespace tolvane::skin
