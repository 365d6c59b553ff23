/*
 * Looks up installed fonts in Fontconfig's current configuration and turns the winning pattern
 * into a FontDescriptor. A lookup by name tries a family match first, then lists faces by full
 * name, then by PostScript name, and stops at the first hit. The sans-serif lookup takes whatever
 * Fontconfig offers. The handles own the Fontconfig objects, so strings are copied out of a
 * pattern before its handle goes away.
 */
#include "fonts/resolution/system_fonts.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>
#include <tuple>

namespace tolvane::fonts {
namespace {

using PatternHandle = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
using FontSetHandle = std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)>;
using ObjectSetHandle = std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)>;

const FcChar8* Text(const std::string& text) {
  return reinterpret_cast<const FcChar8*>(text.c_str());
}

// The text returned by Fontconfig belongs to the pattern, so it is copied here. A missing value
// gives an empty string.
std::string StringOf(FcPattern* pattern, const char* object, int n = 0) {
  FcChar8* text = nullptr;
  if (FcPatternGetString(pattern, object, n, &text) != FcResultMatch || !text)
    return {};
  return reinterpret_cast<const char*>(text);
}

std::optional<FontDescriptor> Describe(FcPattern* pattern) {
  std::string file = StringOf(pattern, FC_FILE);
  if (file.empty())
    return std::nullopt;
  // Stays 0, the first face, when the pattern carries no index.
  int index = 0;
  FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
  FontDescriptor descriptor;
  descriptor.file = file;
  // Fontconfig keeps the face number in the low 16 bits and a variable font's named instance in
  // the high 16, so 0x00020001 gives face 1.
  descriptor.face = index & 0xFFFF;
  descriptor.family = StringOf(pattern, FC_FAMILY);
  descriptor.postscriptName = StringOf(pattern, FC_POSTSCRIPT_NAME);
  return descriptor;
}

bool HasName(FcPattern* pattern, const char* object, const std::string& name) {
  FcChar8* text = nullptr;
  // A pattern may hold several values for one object, such as a family name in several languages,
  // so each is compared until Fontconfig reports no more.
  for (int n = 0; FcPatternGetString(pattern, object, n, &text) == FcResultMatch; ++n)
    if (text && FcStrCmpIgnoreCase(text, Text(name)) == 0)
      return true;
  return false;
}

// The best match for a pattern made of `object` = `name`, kept only when it carries the name.
std::optional<FontDescriptor> MatchNamed(const char* object, const std::string& name) {
  PatternHandle pattern(FcPatternCreate(), FcPatternDestroy);
  FcPatternAddString(pattern.get(), object, Text(name));
  // FcFontMatch expects both substitutions to have run on the pattern first.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternHandle match(FcFontMatch(nullptr, pattern.get(), &result), FcPatternDestroy);
  if (!match || !HasName(match.get(), object, name))
    return std::nullopt;
  return Describe(match.get());
}

// The installed face listed with `object` = `name` whose file sorts first.
std::optional<FontDescriptor> ListNamed(const char* object, const std::string& name) {
  PatternHandle pattern(FcPatternCreate(), FcPatternDestroy);
  FcPatternAddString(pattern.get(), object, Text(name));
  // Listed patterns carry just these objects, which are the ones Describe reads.
  ObjectSetHandle objects(
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_POSTSCRIPT_NAME, nullptr),
      FcObjectSetDestroy);
  FontSetHandle set(FcFontList(nullptr, pattern.get(), objects.get()), FcFontSetDestroy);
  std::optional<FontDescriptor> best;
  for (int i = 0; set && i < set->nfont; ++i) {
    std::optional<FontDescriptor> found = Describe(set->fonts[i]);
    // Ordering by file, then face, makes the result independent of the order in which Fontconfig
    // lists the fonts.
    if (found && (!best || std::tie(found->file, found->face) < std::tie(best->file, best->face)))
      best = found;
  }
  return best;
}

}  // namespace

std::optional<FontDescriptor> SystemFontNamed(std::string_view name) {
  const std::string text(name);
  if (text.empty())
    return std::nullopt;
  if (std::optional<FontDescriptor> family = MatchNamed(FC_FAMILY, text))
    return family;
  if (std::optional<FontDescriptor> full = ListNamed(FC_FULLNAME, text))
    return full;
  return ListNamed(FC_POSTSCRIPT_NAME, text);
}

std::optional<FontDescriptor> SystemSansSerif() {
  PatternHandle pattern(FcNameParse(Text("sans-serif:lang=zh-cn")), FcPatternDestroy);
  if (!pattern)
    return std::nullopt;
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternHandle match(FcFontMatch(nullptr, pattern.get(), &result), FcPatternDestroy);
  // No name check here, since a substitute is an acceptable answer.
  return match ? Describe(match.get()) : std::nullopt;
}

}  // namespace tolvane::fonts
