#pragma once

// The grammar of stored font names, the texts the settings keep under "fontSequence":
//   "#" + name                      a font of the font folder ("#LXGWWenKaiGBScreen" is the
//   default)
//   "@font/" + UUID + "/" + file    an imported font, "/" + face (0 to 63) for a collection face
//   "@variation:" + JSON            variable-font axis values {"axes", "font"} for a base name
//   anything else                   a font installed on the system
// Pure functions of the texts; nothing here touches a file. Lengths are in UTF-16 units.

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::catalog {

inline constexpr std::string_view kDefaultFontName = "#LXGWWenKaiGBScreen";
inline constexpr std::string_view kDefaultFontDisplayName = "霞鹜文楷 GB 屏幕阅读版";
inline constexpr std::string_view kDefaultFontResolvedName = "LXGWWenKaiGBScreen";
inline constexpr std::string_view kDefaultFontFile = "LXGWWenKaiGBScreen.ttf";
inline constexpr std::string_view kImportedFontPrefix = "@font/";
inline constexpr std::string_view kVariationPrefix = "@variation:";

inline constexpr std::size_t kMaxStoredNameUnits = 2048;
inline constexpr std::size_t kMaxSequenceNames = 33;
inline constexpr std::size_t kMaxVariationFontUnits = 256;
inline constexpr std::size_t kMaxVariationAxes = 32;
inline constexpr int kMaxCollectionFaces = 64;
inline constexpr std::uint64_t kMaxFontFileBytes = 67108864;

// Axis identifier (the OpenType tag read as a big-endian number) in canonical decimal text, to
// the axis value.
using FontAxisValues = std::map<std::string, double>;

struct VariationRecordValue {
  FontAxisValues axes;
  std::string font;  // the base name
};

// The parts of a well-formed "@font/" name.
struct ImportedFontName {
  std::string folder;  // an upper- or lower-case UUID text
  std::string file;    // with extension ttf, otf, ttc or otc (any letter case)
  std::optional<int> face;
};

// True for the font-file extensions "ttf", "otf", "ttc" and "otc", compared lower-cased; `name`
// is a file name or path.
bool HasFontFileExtension(std::string_view name);
// True for "ttc" and "otc", compared lower-cased.
bool HasCollectionExtension(std::string_view name);
// True for the 36-character UUID text (hexadecimal digits of either case, hyphens at 8-13-18-23).
bool IsUuidText(std::string_view text);

// The parts of an "@font/" name: three components, or four with a face for a collection, the
// face printed as its decimal number. Nothing when the name breaks these rules.
std::optional<ImportedFontName> ParseImportedFontName(std::string_view name);

// The record after "@variation:", or nothing when the name has none or breaks any rule.
std::optional<VariationRecordValue> VariationRecord(std::string_view name);

// The name after a leading "#" (the name itself without one); the default font's display name
// becomes "LXGWWenKaiGBScreen".
std::string TLResolvedFontName(std::string_view name);
// The record's "font" for an "@variation:" name (nothing when the record is invalid); otherwise
// the name itself.
std::optional<std::string> TLFontBaseName(std::string_view name);
// The record's axes; empty when the name has none or is invalid.
FontAxisValues TLFontVariations(std::string_view name);
// The base name with `axes` written as a record: nothing without a base name, the base name
// itself for no axes, else "@variation:" + compact JSON with sorted keys when it reads back.
std::optional<std::string> TLFontWithVariations(std::string_view name, const FontAxisValues& axes);

// An array of 1 to 33 strings of 1 to 2048 units without a line break, every "@variation:"
// entry with a valid record.
bool TLValidFontSequence(const nlohmann::json& value);

// Number of UTF-16 units of UTF-8 text.
std::size_t FontNameUnits(std::string_view name);

}  // namespace tolvane::catalog
