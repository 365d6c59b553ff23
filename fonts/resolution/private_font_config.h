#pragma once

// A Fontconfig configuration that holds only the files of one resolved font and its cascade,
// for drawing with Pango (give it to the font map with pango_fc_font_map_set_config and use
// families() and variations() in the font description). Nothing is registered with the system
// and the system's own configuration is left alone.

#include <string>

#include "fonts/resolution/font_descriptor.h"

using FcConfig = struct _FcConfig;

namespace tolvane::fonts {

// Variation values as Pango's font descriptions write them: "wght=700,wdth=80" ("" for none).
std::string FontVariationSettings(const FontVariationValues& values);

class PrivateFontConfig {
 public:
  explicit PrivateFontConfig(const Font& font);
  ~PrivateFontConfig();
  PrivateFontConfig(const PrivateFontConfig&) = delete;
  PrivateFontConfig& operator=(const PrivateFontConfig&) = delete;

  // Null when Fontconfig could not make a configuration.
  FcConfig* get() const { return config_; }
  // The faces' families joined by ",", primary first, in cascade order (repeats dropped).
  const std::string& families() const { return families_; }
  // The primary face's variations as "wght=700,wdth=80"; empty without.
  const std::string& variations() const { return variations_; }

 private:
  FcConfig* config_ = nullptr;
  std::string families_;
  std::string variations_;
};

}  // namespace tolvane::fonts
