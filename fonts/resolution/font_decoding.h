#pragma once

// Font files read through FreeType and Fontconfig, without registering anything: single fonts,
// collections checked against their header, the faces and names of a file, variation axes.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fonts/resolution/font_descriptor.h"

namespace tolvane::fonts {

// The bytes of a regular file of at most 64 MiB (links followed); nothing otherwise.
std::optional<std::vector<std::byte>> ReadFontFile(const std::filesystem::path& file);

// The face of a single (non-collection) font file's bytes: 4 bytes to 64 MiB, not "ttcf".
std::optional<FontDescriptor> DecodeFont(std::span<const std::byte> data,
                                         const std::filesystem::path& file);

// The faces of a collection: "ttcf", 1 to 64 faces by the header, as many as FreeType finds.
std::optional<std::vector<FontDescriptor>> CollectionDescriptors(std::span<const std::byte> data,
                                                                 const std::filesystem::path& file);

// The face `face` of a collection; nothing when it is at or beyond the count.
std::optional<FontDescriptor> DecodeCollectionFace(std::span<const std::byte> data,
                                                   const std::filesystem::path& file, int face);

// A face's names in the order loose fonts claim them: PostScript name, family, visible name.
struct FontFaceNames {
  int face = 0;
  std::vector<std::string> names;
};
// Every face of a font file (named instances of a variable font left out); empty when the file
// is not a font.
std::vector<FontFaceNames> FontFileFaces(const std::filesystem::path& file);

// The variation axes of a face; empty for a font without them.
std::vector<FontAxis> FaceVariationAxes(const FontDescriptor& descriptor);

}  // namespace tolvane::fonts
