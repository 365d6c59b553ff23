#include "fonts/resolution/private_font_config.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace tolvane::fonts {
namespace {

// A font file's cached pages may lie in large folios (a copy of the file is cached so), and a
// mapping takes in a cached folio whole once one byte of it is read: a large font would be all
// but wholly resident after its first glyphs. Before Fontconfig and the renderers first map a
// file, its clean cached pages are let go, so that they read back only what they touch.
void ReleaseCachedPagesOnce(const std::string& file) {
  static std::mutex mutex;
  static auto* released = new std::set<std::string>;  // never destroyed: fonts outlive exit
  {
    const std::lock_guard lock(mutex);
    if (!released->insert(file).second)
      return;
  }
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    return;
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
  ::close(descriptor);
}

}  // namespace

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
    if (config_ && !face.file.empty() && files.insert(face.file.string()).second) {
      ReleaseCachedPagesOnce(face.file.string());
      FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(face.file.c_str()));
    }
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
