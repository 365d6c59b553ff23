/*
 * Converts between the one-line settings text and a list of names. Parsing splits at unescaped
 * bars first and trims and filters afterwards; formatting only escapes and joins, so unsuitable
 * names are dropped on the next parse.
 */
#include "catalog/font_names/fallback_list.h"

#include <algorithm>

#include "catalog/settings/catalog_text.h"

namespace tolvane::catalog {
namespace {

std::u16string AsciiFolded(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& unit : folded)
    if (unit >= u'A' && unit <= u'Z')
      unit = static_cast<char16_t>(unit - u'A' + u'a');
  return folded;
}

std::vector<std::u16string> Segments(std::u16string_view text) {
  std::vector<std::u16string> segments(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t unit = text[i];
    // A backslash escapes only a bar or another backslash; before anything else, or at the end, it
    // stands for itself. So "A\|B| C" gives "A|B" and " C".
    if (unit == u'\\' && i + 1 < text.size() && (text[i + 1] == u'|' || text[i + 1] == u'\\'))
      segments.back() += text[++i];
    else if (unit == u'|')
      segments.emplace_back();
    else
      segments.back() += unit;
  }
  return segments;
}

std::u16string TrimSpaces(const std::u16string& segment) {
  std::size_t first = segment.find_first_not_of(u' ');
  if (first == std::u16string::npos)
    return {};
  return segment.substr(first, segment.find_last_not_of(u' ') - first + 1);
}

}  // namespace

std::vector<std::u16string> ParseFallbackList(std::u16string_view text,
                                              std::u16string_view primary) {
  const std::u16string primaryFolded = AsciiFolded(primary);
  std::vector<std::u16string> names;
  // Holds the folded keys of the accepted names, so repeats are found in any ASCII case while the
  // first spelling is the one returned.
  std::vector<std::u16string> folded;
  for (const std::u16string& segment : Segments(text)) {
    std::u16string name = TrimSpaces(segment);
    std::u16string key = AsciiFolded(name);
    if (name.empty() || name.size() > kMaxFallbackNameUnits ||
        name.find_first_of(u"\t\n\r") != std::u16string::npos || key == primaryFolded)
      continue;
    if (names.size() == kMaxFallbackNames ||
        std::find(folded.begin(), folded.end(), key) != folded.end())
      continue;
    names.push_back(std::move(name));
    folded.push_back(std::move(key));
  }
  return names;
}

std::string FormatFallbackList(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0)
      text += '|';
    for (char c : names[i]) {
      // Both characters are ASCII and never occur inside a multi-byte UTF-8 sequence, so escaping
      // byte by byte is sound.
      if (c == '\\' || c == '|')
        text += '\\';
      text += c;
    }
  }
  return text;
}

}  // namespace tolvane::catalog
