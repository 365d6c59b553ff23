/*
 * Parses, checks and builds stored font names. The parsers for imported fonts and variation
 * records accept a name only as a whole and otherwise return nothing. The base name, the axis
 * values and the sequence check all go through the same record parser, and a newly built record is
 * read back through it before it is returned, so what is written here can also be read here.
 */
#include "catalog/font_names/stored_font_name.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "catalog/settings/catalog_text.h"
#include "platform/text/utf8.h"

namespace tolvane::catalog {
namespace {

using nlohmann::json;

std::string LowerExtension(std::string_view name) {
  std::size_t slash = name.rfind('/');
  std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  std::size_t dot = file.rfind('.');
  // A leading dot starts a hidden name, not an extension: ".ttf" has none, while "fonts/A.TTF"
  // gives "ttf".
  if (dot == std::string_view::npos || dot == 0)
    return {};
  std::string extension(file.substr(dot + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

std::vector<std::string_view> SplitPath(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = text.find('/', start);
    // For the last part the count is far too large and substr cuts it to what remains; a trailing
    // slash therefore yields an empty last part.
    parts.push_back(text.substr(start, slash - start));
    if (slash == std::string_view::npos)
      return parts;
    start = slash + 1;
  }
}

// Decimal text exactly as the number prints: no sign, no leading zero.
std::optional<std::uint64_t> CanonicalNumber(std::string_view text, std::uint64_t maximum) {
  // Ten digits are enough for 4294967295 and cannot overflow 64 bits. Refusing "007" leaves each
  // number a single spelling, so two keys cannot mean the same axis.
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text.front() == '0') ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value > maximum)
    return std::nullopt;
  return value;
}

bool ValidAxes(const json& axes) {
  if (!axes.is_object() || axes.size() > kMaxVariationAxes)
    return false;
  for (const auto& [key, value] : axes.items()) {
    // The key is a four-byte tag as a number: "wght" is 0x77676874, written "2003265652".
    std::optional<std::uint64_t> tag = CanonicalNumber(key, 4294967295u);
    if (!tag || *tag == 0 || !value.is_number() || !std::isfinite(value.get<double>()))
      return false;
  }
  return true;
}

bool ValidBaseFont(const json& font) {
  if (!font.is_string())
    return false;
  const std::string& text = font.get_ref<const std::string&>();
  std::size_t units = FontNameUnits(text);
  // A base name may not be a record itself, so unwrapping once always reaches a plain name.
  return units >= 1 && units <= kMaxVariationFontUnits && !catalog::HasLineBreak(text) &&
         !text.starts_with(kVariationPrefix);
}

bool ValidEntry(const json& entry) {
  if (!entry.is_string())
    return false;
  const std::string& text = entry.get_ref<const std::string&>();
  std::size_t units = FontNameUnits(text);
  return units >= 1 && units <= kMaxStoredNameUnits && !catalog::HasLineBreak(text);
}

}  // namespace

std::size_t FontNameUnits(std::string_view name) {
  return platform::Utf16LengthOfUtf8(name);
}

bool HasFontFileExtension(std::string_view name) {
  std::string extension = LowerExtension(name);
  return extension == "ttf" || extension == "otf" || extension == "ttc" || extension == "otc";
}

bool HasCollectionExtension(std::string_view name) {
  std::string extension = LowerExtension(name);
  return extension == "ttc" || extension == "otc";
}

bool IsUuidText(std::string_view text) {
  if (text.size() != 36)
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (hyphen ? c != '-' : !hex)
      return false;
  }
  return true;
}

std::optional<ImportedFontName> ParseImportedFontName(std::string_view name) {
  if (!name.starts_with(kImportedFontPrefix))
    return std::nullopt;
  std::vector<std::string_view> parts = SplitPath(name.substr(kImportedFontPrefix.size()));
  if (parts.size() != 2 && parts.size() != 3)
    return std::nullopt;
  // An empty file part has no extension and is refused here too.
  if (!IsUuidText(parts[0]) || !HasFontFileExtension(parts[1]))
    return std::nullopt;
  ImportedFontName result{std::string(parts[0]), std::string(parts[1]), std::nullopt};
  if (parts.size() == 3) {
    // Faces count from 0, so "/63" is the last one accepted. A face is taken only for a
    // collection: "a.ttc/3" passes and "a.ttf/3" does not.
    std::optional<std::uint64_t> face = CanonicalNumber(parts[2], kMaxCollectionFaces - 1);
    if (!face || !HasCollectionExtension(parts[1]))
      return std::nullopt;
    result.face = static_cast<int>(*face);
  }
  return result;
}

std::optional<VariationRecordValue> VariationRecord(std::string_view name) {
  if (!name.starts_with(kVariationPrefix) || FontNameUnits(name) > kMaxStoredNameUnits)
    return std::nullopt;
  // Text that is not JSON gives a discarded value instead of an exception, and the object test
  // turns it away.
  json object = json::parse(name.substr(kVariationPrefix.size()), nullptr, false);
  if (!object.is_object())
    return std::nullopt;
  auto font = object.find("font");
  auto axes = object.find("axes");
  if (font == object.end() || axes == object.end() || !ValidBaseFont(*font) || !ValidAxes(*axes))
    return std::nullopt;
  VariationRecordValue record;
  record.font = font->get<std::string>();
  for (const auto& [key, value] : axes->items())
    record.axes[key] = value.get<double>();
  return record;
}

std::string TLResolvedFontName(std::string_view name) {
  // Only one "#" is removed, and the display name is recognised with or without it.
  if (name.starts_with('#'))
    name.remove_prefix(1);
  return std::string(name == kDefaultFontDisplayName ? kDefaultFontResolvedName : name);
}

std::optional<std::string> TLFontBaseName(std::string_view name) {
  if (!name.starts_with(kVariationPrefix))
    return std::string(name);
  std::optional<VariationRecordValue> record = VariationRecord(name);
  if (!record)
    return std::nullopt;
  return record->font;
}

FontAxisValues TLFontVariations(std::string_view name) {
  std::optional<VariationRecordValue> record = VariationRecord(name);
  // An invalid record and a plain name both give an empty map; callers that must tell them apart
  // need TLFontBaseName, which returns nothing only for the invalid record.
  return record ? record->axes : FontAxisValues{};
}

std::optional<std::string> TLFontWithVariations(std::string_view name, const FontAxisValues& axes) {
  // Starting from the base name means that axes already in the name are replaced, not merged, and
  // that empty axes strip the record.
  std::optional<std::string> base = TLFontBaseName(name);
  if (!base || axes.empty())
    return base;
  json record = {{"axes", json::object()}, {"font", *base}};
  for (const auto& [key, value] : axes)
    record["axes"][key] = value;
  std::string text = std::string(kVariationPrefix) + record.dump();
  // Reading the text back applies every limit at once: a bad axis key, too many axes, a value that
  // is not finite (JSON writes it as null) or an overlong text gives nothing.
  if (!VariationRecord(text))
    return std::nullopt;
  return text;
}

bool TLValidFontSequence(const json& value) {
  if (!value.is_array() ||
      !std::all_of(value.begin(), value.end(), [](const json& e) { return e.is_string(); }))
    return false;
  if (value.empty() || value.size() > kMaxSequenceNames)
    return false;
  if (!std::all_of(value.begin(), value.end(), ValidEntry))
    return false;
  // Only variation entries are parsed in full; a malformed "@font/" name passes, since just its
  // length and line breaks were checked.
  return std::all_of(value.begin(), value.end(), [](const json& entry) {
    const std::string& text = entry.get_ref<const std::string&>();
    return !text.starts_with(kVariationPrefix) || VariationRecord(text).has_value();
  });
}

}  // namespace tolvane::catalog
