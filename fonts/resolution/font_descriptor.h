#pragma once

// What a resolved font is: one face of a font file, opened at a size, with variation values and
// the faces that draw the characters it lacks. The renderer opens the files itself; nothing here
// is registered with the system.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tolvane::fonts {

// Axis tag (read as a big-endian 32-bit number; "wght" is 2003265652) to value.
using FontVariationValues = std::map<std::uint32_t, double>;

struct FontDescriptor {
  std::filesystem::path file;
  int face = 0;  // the face number inside a collection, else 0
  FontVariationValues variations;
  std::string family;
  std::string postscriptName;

  bool operator==(const FontDescriptor&) const = default;
};

// A font of `size` points: the primary face, then the cascade in fallback order (the system
// font closes the cascade of a sequence).
struct Font {
  FontDescriptor descriptor;
  double size = 0;
  std::vector<FontDescriptor> cascade;
};

// One variation axis of a font, as its file reports it.
struct FontAxis {
  std::uint32_t identifier = 0;
  double minimum = 0;
  double maximum = 0;
  double defaultValue = 0;
  std::string name;
};

// The four letters of an axis identifier ("wght" for 2003265652).
std::string FontAxisTag(std::uint32_t identifier);

}  // namespace tolvane::fonts
