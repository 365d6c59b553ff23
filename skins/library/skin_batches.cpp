/*
 * Imports or exports a list of skins one at a time, collecting a result for each. The size of
 * `results` doubles as the index of the next item, so every step must add exactly one result,
 * success or not. Imports work on the main thread; exports write files on the utility queue and
 * return to the main thread to record the outcome. Each queued closure holds the batch, which
 * keeps it alive between steps.
 */
#include "skins/library/skin_batches.h"

#include <cerrno>

#include "platform/dispatch.h"
#include "skins/library/skin_library.h"

namespace tolvane::skin {
namespace fs = std::filesystem;

namespace {

// Progress is asked before each item and stops the batch by answering false; completion then gets
// the results so far. For three items it sees 0, 1 and 2 done, never 3, and an empty list skips
// it.
bool batchEnds(std::size_t done, std::size_t total, const SkinBatchProgress& progress) {
  return done == total || (progress && !progress(done, total));
}

SkinExportResult exportOne(const std::string& identifier, const fs::path& directory) {
  const fs::path file = fs::path(identifier).filename();
  fs::path destination = directory / file;
  platform::Error error;
  bool written = ExportSkin(identifier, destination, false, &error);
  for (unsigned long n = 1; !written && n <= 9999; ++n) {
    // Only a name already taken is worth another try: "Blue.ssf", then "Blue (1).ssf" and so on.
    // Any other failure ends the search.
    if (error.domain != kPosixErrorDomain || error.code != EEXIST)
      break;
    destination = directory / (file.stem().string() + " (" + std::to_string(n) + ").ssf");
    written = ExportSkin(identifier, destination, false, &error);
  }
  // After a retry `error` may still hold the earlier EEXIST, so success reports no error
  // explicitly.
  if (written)
    return {identifier, destination, std::nullopt};
  if (error.message.empty())
    error = {kSkinErrorDomain, 4, "导出失败。"};
  return {identifier, {}, error};
}

}  // namespace

void TLSkinImportBatch::step() {
  platform::AssertMainThread("Skin validation uses AppKit on the main thread");
  if (batchEnds(results.size(), sources.size(), progress)) {
    if (completion)
      completion(results);
    return;
  }
  const fs::path& source = sources[results.size()];
  platform::Error error;
  const auto identifier = restore ? TLRestoreSkin(source, &error) : TLImportSkin(source, &error);
  if (identifier) {
    results.push_back({source, *identifier, std::nullopt});
  } else {
    if (error.message.empty())
      error = {kSkinErrorDomain, 3, "无法导入所选文件。"};
    results.push_back({source, {}, error});
  }
  // Queued rather than looped, so other main-thread work can run between two imports.
  platform::AsyncMain([self = shared_from_this()] { self->step(); });
}

void TLSkinExportBatch::step() {
  if (batchEnds(results.size(), identifiers.size(), progress)) {
    if (completion)
      completion(results);
    return;
  }
  platform::AsyncGlobal(
      platform::QueueClass::kUtility,
      [self = shared_from_this(), identifier = identifiers[results.size()], directory = directory] {
        auto result = std::make_shared<SkinExportResult>(exportOne(identifier, directory));
        platform::AsyncMain([self, result] {
          self->results.push_back(std::move(*result));
          self->step();
        });
      });
}

void TLImportSkins(std::vector<fs::path> sources, SkinBatchProgress progress,
                   std::function<void(std::vector<SkinImportResult>)> completion, bool restore) {
  platform::AssertMainThread("Skin imports must begin on the main thread");
  auto batch = std::make_shared<TLSkinImportBatch>();
  batch->restore = restore;
  batch->sources = std::move(sources);
  batch->progress = std::move(progress);
  batch->completion = std::move(completion);
  // Deferred, so neither progress nor completion runs before this function returns.
  platform::AsyncMain([batch] { batch->step(); });
}

void TLExportSkins(std::vector<std::string> identifiers, fs::path directory,
                   SkinBatchProgress progress,
                   std::function<void(std::vector<SkinExportResult>)> completion) {
  platform::AssertMainThread("Skin exports must begin on the main thread");
  auto batch = std::make_shared<TLSkinExportBatch>();
  batch->identifiers = std::move(identifiers);
  batch->directory = std::move(directory);
  batch->progress = std::move(progress);
  batch->completion = std::move(completion);
  // Runs at once, so the first progress call, and completion for an empty list, come before this
  // function returns.
  batch->step();
}

}  // namespace tolvane::skin
