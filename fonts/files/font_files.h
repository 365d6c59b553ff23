#pragma once

// File operations on imported fonts: importing files into new UUID folders of the font folder
// (one, or a batch on the queue "org.tolvane.font-import"), exporting an imported font with its
// licence files as a package folder, archiving into "ArchivedFonts" beside the font folder and
// restoring. Each change appears by one rename and is announced with PublishFontLibraryChange;
// a failure leaves the library and the destination as they were.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace tolvane::fonts {

inline constexpr const char* kFontErrorDomain = "TolvaneFont";
inline constexpr const char* kFontImportErrorDomain = "Tolvane.FontImport";
inline constexpr std::size_t kMaxFontBatch = 128;

// Asked synchronously on the main queue before every item with (done, total); false stops.
using FontBatchProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

struct FontImportResult {
  std::string source;                     // the source's file name; empty for the limit result
  std::optional<std::string> identifier;  // the stored name, when imported
  std::optional<std::string> error;       // the message, when not
};

struct FontExportResult {
  std::string identifier;
  std::optional<std::filesystem::path> url;  // the package folder, when exported
  bool reused = false;                       // another name of the batch wrote the package
  std::optional<std::string> error;
};

// The stored name of the new imported font (face 0 of a collection), or nothing and `error`.
std::optional<std::string> TLImportFont(const std::filesystem::path& file, platform::Error* error);
void TLImportFonts(std::vector<std::filesystem::path> files, FontBatchProgress progress,
                   std::function<void(std::vector<FontImportResult>)> completion);

// The package folder written into `destination`, or nothing and `error`.
std::optional<std::filesystem::path> TLExportFontPackage(const std::string& name,
                                                         const std::filesystem::path& destination,
                                                         platform::Error* error);
void TLExportFontPackages(std::vector<std::string> names, std::filesystem::path destination,
                          FontBatchProgress progress,
                          std::function<void(std::vector<FontExportResult>)> completion);

// Sorted stored names of the archived fonts (collections once, without faces).
std::vector<std::string> TLArchivedFontNames();
// Moves the font's UUID folder into the archive (`archived`) or back.
bool TLSetFontArchived(const std::string& name, bool archived, platform::Error* error);
// The file of an imported font (the base of an "@variation:" name), or nothing.
std::optional<std::filesystem::path> TLImportedFontFileURL(const std::string& name);

}  // namespace tolvane::fonts
