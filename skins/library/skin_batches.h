#pragma once

// Imports (or restores) and exports of many skins, one file per main-queue turn so that the
// main thread stays responsive between files. Only the copy of an export runs on the utility
// queue. A batch keeps itself alive until its completion has been called.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace tolvane::skin {

// Asked before every file with (done, total); false ends the batch with the results so far.
using SkinBatchProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

struct SkinImportResult {
  std::filesystem::path source;
  std::string identifier;                // the stored name, when imported
  std::optional<platform::Error> error;  // when not
};

struct SkinExportResult {
  std::string identifier;
  std::filesystem::path destination;     // the file written, when exported
  std::optional<platform::Error> error;  // when not
};

class TLSkinImportBatch : public std::enable_shared_from_this<TLSkinImportBatch> {
 public:
  bool restore = false;
  std::vector<std::filesystem::path> sources;
  std::vector<SkinImportResult> results;
  SkinBatchProgress progress;
  std::function<void(std::vector<SkinImportResult>)> completion;

  // Imports the next source, or ends the batch. Main thread.
  void step();
};

class TLSkinExportBatch : public std::enable_shared_from_this<TLSkinExportBatch> {
 public:
  std::vector<std::string> identifiers;
  std::filesystem::path directory;
  std::vector<SkinExportResult> results;
  SkinBatchProgress progress;
  std::function<void(std::vector<SkinExportResult>)> completion;

  // Exports the next skin without overwriting (trying "name (n).ssf" for n up to 9999), or
  // ends the batch. Main thread.
  void step();
};

// Main thread; the first file is taken on a later main-queue turn.
void TLImportSkins(std::vector<std::filesystem::path> sources, SkinBatchProgress progress,
                   std::function<void(std::vector<SkinImportResult>)> completion, bool restore);
// Main thread; the first skin is started at once.
void TLExportSkins(std::vector<std::string> identifiers, std::filesystem::path directory,
                   SkinBatchProgress progress,
                   std::function<void(std::vector<SkinExportResult>)> completion);

}  // namespace tolvane::skin
