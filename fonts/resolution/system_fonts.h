#pragma once

// Fonts installed on the system, through Fontconfig's own configuration. Fontconfig always
// offers a substitute, so a font by name is taken only when one of its names is exactly the
// asked name (ASCII case ignored).

#include <optional>
#include <string_view>

#include "fonts/resolution/font_descriptor.h"

namespace tolvane::fonts {

// The installed face whose family, full name or PostScript name is `name`; nothing otherwise.
std::optional<FontDescriptor> SystemFontNamed(std::string_view name);

// The system's sans-serif face for Chinese text; nothing only when the system has no fonts.
std::optional<FontDescriptor> SystemSansSerif();

}  // namespace tolvane::fonts
