#pragma once

// File tools for the engine's YAML sources: installing a schema source package into the user
// folder without ever overwriting a file, backing up the sources of the shared and the user
// folder into a self-describing folder (a manifest with the size and SHA-256 of every file), and
// restoring the user sources from such a backup after a backup of the current ones.
//
// They change folders only after every check has passed, publish new folders by one exclusive
// rename, compare file stamps around each copy and swap to notice other writers, and undo their
// own changes on failure, keeping (and reporting) what someone else changed meanwhile. The
// digests prove the integrity of a backup, not who made it. Failures come back as a
// platform::Error (code 1) with a Chinese message.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace tolvane::rime {

// Answers the schema identity (menu name) of a valid "*.schema.yaml" file, or nothing.
using RimeSchemaReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// One staged restore: verified copies of a backup's user files in a private temporary folder,
// removed with this object.
class TLPreparedRimeSources {
 public:
  TLPreparedRimeSources(std::filesystem::path stage, std::vector<std::string> files,
                        bool integrityChecked);
  ~TLPreparedRimeSources();
  TLPreparedRimeSources(const TLPreparedRimeSources&) = delete;
  TLPreparedRimeSources& operator=(const TLPreparedRimeSources&) = delete;

  const std::filesystem::path& stage() const { return stage_; }
  // User-relative paths, in manifest order.
  const std::vector<std::string>& fileNames() const { return files_; }
  std::size_t fileCount() const { return files_.size(); }
  // The manifest was of version 2 and every file's digest matched.
  bool integrityChecked() const { return integrityChecked_; }

 private:
  std::filesystem::path stage_;
  std::vector<std::string> files_;
  bool integrityChecked_;
};

struct RestoredRimeSources {
  std::size_t count = 0;
  std::filesystem::path backup;  // the sources as they were before the restore
};

// Installs the package's files into `user`; answers the identities of its schemas.
std::optional<std::vector<std::string>> TLInstallRimeSourcePackage(
    const std::filesystem::path& package, const std::filesystem::path& user,
    const std::filesystem::path& shared, const RimeSchemaReader& reader, platform::Error* error);
// Publishes "栖桐-Rime-源配置-<UUID>" in `destination` (outside both Rime folders).
std::optional<std::filesystem::path> TLExportRimeSources(const std::filesystem::path& shared,
                                                         const std::filesystem::path& user,
                                                         const std::filesystem::path& destination,
                                                         platform::Error* error);
// Checks a backup and stages its user files below `temporaryParent` (empty: the temp folder).
std::shared_ptr<TLPreparedRimeSources> TLPrepareRimeSourcesRestore(
    const std::filesystem::path& backup, platform::Error* error,
    const std::filesystem::path& temporaryParent = {});
// Backs the current sources up into `backupDestination`, then swaps the staged files in.
std::optional<RestoredRimeSources> TLRestoreRimeSources(
    const TLPreparedRimeSources& prepared, const std::filesystem::path& shared,
    const std::filesystem::path& user, const std::filesystem::path& backupDestination,
    platform::Error* error);

}  // namespace tolvane::rime
