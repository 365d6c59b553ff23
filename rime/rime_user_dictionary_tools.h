#pragma once

// Data tools for the engine's user dictionaries (what librime learned from the user), reached
// only through the API table and its "levers" module: checking and merging a plain import text,
// checking and merging back a dictionary snapshot, reading a batch of snapshots, and exporting
// every user dictionary into a new backup folder with a manifest and a readme.
//
// All are synchronous and stateless. Failures come back as a platform::Error (code 1) with a
// Chinese message; nothing is changed before every check has passed, and the writing tools back
// the current dictionaries up first.

#include <rime_api.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace tolvane::rime {

inline constexpr std::uint64_t kImportTextLimit = 32ull * 1024 * 1024;
inline constexpr std::uint64_t kSnapshotLimit = 64ull * 1024 * 1024;

struct PreparedImport {
  std::string data;  // "# no comment", then "word TAB code TAB count" lines
  std::uint64_t count = 0;
  std::uint64_t deletions = 0;  // entries with a negative count
};

struct PreparedSnapshot {
  std::string data;  // the snapshot's bytes (empty in a restore's result)
  std::string dictionary;
  std::uint64_t count = 0;
  std::uint64_t deletions = 0;
  std::string source;                           // file name, within a batch
  std::optional<std::filesystem::path> backup;  // made before a restore
};

struct MergedImport {
  std::uint64_t count = 0;
  std::optional<std::filesystem::path> backup;
};

// Checks an import text; throws std::runtime_error with the message (for the readers below).
PreparedImport PrepareRimeUserDictionaryText(const std::string& bytes);
// Checks a snapshot text; throws std::runtime_error with the message.
PreparedSnapshot PrepareRimeUserSnapshot(const std::string& bytes);

std::optional<PreparedImport> TLReadRimeUserDictionary(const std::filesystem::path& file,
                                                       platform::Error* error);
std::optional<MergedImport> TLMergeRimeUserDictionary(RimeApi* api,
                                                      const std::filesystem::path& userFolder,
                                                      const std::string& name,
                                                      const std::string& data,
                                                      platform::Error* error);
std::optional<PreparedSnapshot> TLReadRimeUserSnapshot(const std::filesystem::path& file,
                                                       platform::Error* error);
std::optional<PreparedSnapshot> TLRestoreRimeUserSnapshot(RimeApi* api,
                                                          const std::filesystem::path& userFolder,
                                                          const std::string& data,
                                                          platform::Error* error);
std::optional<std::vector<PreparedSnapshot>> TLReadRimeSnapshotBatch(
    const std::vector<std::filesystem::path>& files, platform::Error* error);
// Publishes "栖桐-Rime用户词典-<time>-<UUID>" in `destination`: text exports, or snapshots when
// `snapshot` is set, with "备份清单.json" and "使用说明.txt".
std::optional<std::filesystem::path> TLExportRimeUserDictionaries(
    RimeApi* api, const std::filesystem::path& destination, platform::Error* error, bool snapshot);

}  // namespace tolvane::rime
