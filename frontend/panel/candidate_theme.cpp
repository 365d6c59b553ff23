/*
 * Looks up built-in themes in a constant table and does the colour arithmetic around them. Packed
 * theme colours are unpacked to components in 0…1; TLReadableAlpha then blends a foreground over
 * each background with TLOver and tests the result with TLContrastRatio. Nothing here changes
 * shared state.
 */
#include "frontend/panel/candidate_theme.h"

#include <array>
#include <cmath>
#include <utility>

namespace tolvane::frontend {
namespace {

struct NamedTheme {
  std::u8string_view name;
  CandidateTheme theme;
};

constexpr std::array<NamedTheme, 9> kThemes{{
    {u8"默认", {0xFF000000, 0xFFFFF8F3, 0xFF1A7B6B, 0x48000000, 1.25, 6, 6, 6, 6}},
    {u8"通透", {0xFF2277EE, 0x00000000, 0x00000000, 0x482277EE, 1.25, 6, 6, 6, 6}},
    {u8"一般通透", {0xFF2277EE, 0x1A000000, 0x00000000, 0x482277EE, 1.25, 6, 6, 6, 6}},
    {u8"迷雾", {0xFFD9D9D9, 0xFF2F2F2F, 0xFF5A5A5A, 0x48D9D9D9, 1.25, 6, 6, 6, 6}},
    {u8"星夜", {0xFFFFDC6A, 0xFF232B39, 0xFF3A6B9B, 0x48FFDC6A, 1.25, 6, 6, 6, 6}},
    {u8"纸", {0xFF111111, 0xFFF5F2E8, 0xFFA8A09D, 0x48111111, 1.3, 6, 6, 6, 6}},
    {u8"粉", {0xFF000000, 0xFFFDF9F5, 0xFFDEACAC, 0x48000000, 1.25, 6, 6, 6, 6}},
    {u8"赛博朋克", {0xFF71E4FD, 0x88001122, 0xFFF651FC, 0x4871E4FD, 1.5, 10, 0, 10, 0}},
    {u8"清晨", {0xFF303030, 0xFFFDFDFF, 0xFF56A1DD, 0x48303030, 1.25, 6, 6, 6, 6}},
}};

}  // namespace

// Compares the names byte by byte as UTF-8. The reference points into the static table, so it
// stays valid for the life of the program.
const CandidateTheme& candidateTheme(std::string_view name) {
  for (const auto& entry : kThemes) {
    const std::string_view entryName(reinterpret_cast<const char*>(entry.name.data()),
                                     entry.name.size());
    if (entryName == name) {
      return entry.theme;
    }
  }
  return kThemes.front().theme;
}

// Alpha sits in the top byte but comes last in the result: 0x48000000 gives black with alpha 72 /
// 255, about 0.28.
RgbaColour TLThemeColour(ThemeColour colour) {
  auto component = [colour](int shift) { return ((colour >> shift) & 0xFF) / 255.0; };
  return {component(16), component(8), component(0), component(24)};
}

RgbaColour TLBuiltinCandidateForeground(std::string_view name) {
  return TLThemeColour(candidateTheme(name).foreground);
}

RgbaColour TLBuiltinCandidateSelection(std::string_view name) {
  return TLThemeColour(candidateTheme(name).selection);
}

// The base's own alpha is ignored and the result is opaque. Black at alpha 0.25 over white gives
// 0.75 in each component.
RgbaColour TLOver(const RgbaColour& base, const RgbaColour& overlay) {
  const auto mix = [a = overlay.alpha](double under, double over) {
    return under * (1 - a) + over * a;
  };
  return {mix(base.red, overlay.red), mix(base.green, overlay.green), mix(base.blue, overlay.blue),
          1};
}

double TLContrastRatio(const RgbaColour& first, const RgbaColour& second) {
  const auto linear = [](double c) {
    // Undoes the sRGB transfer curve, since luminance is a weighted sum of linear light.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const auto luminance = [&](const RgbaColour& c) {
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
  };
  const double a = luminance(first) + 0.05;
  const double b = luminance(second) + 0.05;
  // Dividing the lighter by the darker makes the order of arguments irrelevant; black and white
  // give 1.05 / 0.05 = 21.
  return a > b ? a / b : b / a;
}

double TLReadableAlpha(const RgbaColour& foreground, double alpha,
                       std::initializer_list<RgbaColour> backgrounds) {
  constexpr double kStep = 0.05;
  // Tries steps of 0.05, so the answer is the first passing step, not the exact threshold. Black
  // on white from 0.5 reaches about 3.98, then about 4.76 at 0.55, which is returned. A start of 1
  // or more gives 1, and an empty list of backgrounds accepts the starting alpha if it is below 1.
  for (; alpha < 1; alpha += kStep) {
    RgbaColour ink = foreground;
    ink.alpha = alpha;
    bool readable = true;
    for (const RgbaColour& background : backgrounds)
      readable = readable && TLContrastRatio(TLOver(background, ink), background) >= 4.5;
    if (readable)
      return alpha;
  }
  return 1;
}

}  // namespace tolvane::frontend
