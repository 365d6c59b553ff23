#pragma once

// Writers of skin files for the built-in skins: PNG and animated PNG from Cairo surfaces, and
// the two ".ssf" forms, ZIP (deflated members) and the encrypted "Skin" container under the
// build's key. Used at build time and by tests and benchmarks that need real skin files.

#include <cairo.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tolvane::skin_maker {

using Bytes = std::vector<std::uint8_t>;
// File name (UTF-8, "/"-separated) to contents; written in name order.
using SkinFiles = std::map<std::string, Bytes>;

// The surface (ARGB32) as a PNG file.
Bytes PngOf(cairo_surface_t* surface);

// An animated PNG of equally sized frames shown `delayMs` each, repeated `plays` times (0 for
// ever); the first frame is also the still image.
Bytes ApngOf(const std::vector<cairo_surface_t*>& frames, std::uint32_t delayMs,
             std::uint32_t plays);

// A ZIP archive of the files, every member deflated.
Bytes ZipSkin(const SkinFiles& files);

// The "Skin" container, version 3: AES-256-CBC over a zlib stream of the entry image.
Bytes EncryptedSkin(const SkinFiles& files);

}  // namespace tolvane::skin_maker
