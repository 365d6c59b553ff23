#include "fonts/resolution/private_font_config.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <set>
#include <vector>

namespace tolvane::fonts {

std::string FontVariationSettings(const FontVariationValues& values) {
  std::string text;
  for (const auto& [axis, value] : values) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", value);
    text += (text.empty() ? "" : ",") + FontAxisTag(axis) + "=" + number;
  }
  return text;
}

PrivateFontConfig::PrivateFontConfig(const Font& font) : config_(FcConfigCreate()) {
  std::vector<FontDescriptor> chain = {font.descriptor};
  chain.insert(chain.end(), font.cascade.begin(), font.cascade.end());
  std::set<std::string> files;
  std::set<std::string> families;
  for (const FontDescriptor& face : chain) {
    if (config_ && !face.file.empty() && files.insert(face.file.string()).second)
      FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(face.file.c_str()));
    if (!face.family.empty() && families.insert(face.family).second)
      families_ += (families_.empty() ? "" : ",") + face.family;
  }
  variations_ = FontVariationSettings(font.descriptor.variations);
}

PrivateFontConfig::~PrivateFontConfig() {
  if (config_)
    FcConfigDestroy(config_);
}

}  // namespace tolvane::fonts
