#include "skins/archive/archive_path.h"

#include <stdexcept>

namespace tolvane::skin {
namespace {

bool unsafeUnit(char16_t unit) {
  return unit < 0x20 || std::u16string_view(u"<>:\"|?*").find(unit) != std::u16string_view::npos;
}

// con, prn, aux, nul, and com or lpt followed by 1-9 or a superscript 1-3 name devices.
bool reservedBase(std::u16string_view component) {
  const std::u16string_view base = component.substr(0, component.find(u'.'));
  if (base == u"con" || base == u"prn" || base == u"aux" || base == u"nul") {
    return true;
  }
  if (base.size() != 4 || (base.substr(0, 3) != u"com" && base.substr(0, 3) != u"lpt")) {
    return false;
  }
  const char16_t last = base[3];
  return (last >= u'1' && last <= u'9') || last == u'\u00B9' || last == u'\u00B2' ||
         last == u'\u00B3';
}

void checkComponent(std::u16string_view component) {
  if (component.empty() || component == u"." || component == u".." || component.back() == u'.' ||
      component.back() == u' ') {
    throw std::runtime_error("Unsafe SSF path component");
  }
  if (reservedBase(component)) {
    throw std::runtime_error("Reserved SSF path");
  }
}

}  // namespace

std::u16string archivePath(std::u16string_view text) {
  if (text.empty() || text.size() > kMaxArchivePathUnits) {
    throw std::runtime_error("Invalid SSF path length");
  }
  std::u16string path(text);
  for (char16_t& unit : path) {
    if (unsafeUnit(unit)) {
      throw std::runtime_error("Unsafe SSF path");
    }
    if (unit == u'\\') {
      unit = u'/';
    } else if (unit >= u'A' && unit <= u'Z') {
      unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find(u'/', start);
    const std::u16string_view rest = std::u16string_view(path).substr(start);
    checkComponent(rest.substr(0, slash == std::u16string::npos ? rest.size() : slash - start));
    if (slash == std::u16string::npos) {
      break;
    }
    if (slash + 1 == path.size()) {
      throw std::runtime_error("Trailing SSF separator");
    }
    start = slash + 1;
  }
  return path;
}

bool validSkinFile(std::u16string_view text) noexcept {
  try {
    const std::u16string path = archivePath(text);
    return path.size() >= 5 && path.ends_with(u".ssf");
  } catch (...) {
    return false;
  }
}

}  // namespace tolvane::skin
