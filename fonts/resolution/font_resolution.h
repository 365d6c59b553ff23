#pragma once

// How stored font names (catalog/font_names/stored_font_name.h) become fonts: the font folder, the
// default font, loose fonts by name, imported fonts by path, variation axes clamped to the
// font's ranges, system fonts by exact name, and a sequence as one font with its cascade.
// Failures are absent results, never exceptions. Callable from any thread; the two caches
// (decoded fonts, loose-font map) are process-wide and guarded.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/resolution/font_descriptor.h"

namespace tolvane::fonts {

// "字体" in the active data root (catalog/data_directory/install_receipts.h).
std::filesystem::path TLUserFontDirectory();

// Records the folder holding "LXGWWenKaiGBScreen.ttf"; until then the bundle's "Fonts" serves.
void TLConfigureBundledFonts(const std::filesystem::path& folder);

// The file of a well-formed "@font/" name inside the font folder, only while its resolved path
// stays inside the resolved font folder; the file need not exist.
std::optional<std::filesystem::path> FontURL(std::string_view name);

// A font of `size` points for one stored name, or nothing.
std::optional<Font> TLFontFromStoredName(std::string_view name, double size);

// The first name of `sequence` that resolves, with the others that resolve as its cascade
// (repeats skipped) and the system font last. The default sequence when there is none; the
// system font when nothing resolves. Never fails.
Font TLFontForSequence(const std::optional<std::vector<std::string>>& sequence, double size);

// The system's sans-serif font for Chinese text.
Font TLSystemFont(double size);

// The variation axes of the name's base font; empty when it does not load or has none.
std::vector<FontAxis> TLFontVariationAxes(std::string_view name);

// The text shown for a stored name in lists.
std::string TLFontDisplayName(std::string_view name);

// Empties the decoded-font cache and the loose-font map (a library change).
void ClearFontCaches();

// The loose-font map: each PostScript, family and visible name of the faces of the regular
// files directly in the font folder (no links, at most 64 MiB), claimed by the first file in
// path order. Built once per library state.
struct LooseFontRecord {
  std::filesystem::path file;
  int face = 0;
  bool operator==(const LooseFontRecord&) const = default;
};
std::map<std::string, LooseFontRecord> LooseFonts();

}  // namespace tolvane::fonts
