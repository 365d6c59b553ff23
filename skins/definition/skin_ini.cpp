/*
 * Reads skin.ini text line by line into a map of sections. readSkinIni trims each line, lets a
 * header choose the current section and passes other lines to addField, which stores them there.
 * Broken syntax throws instead of being skipped, except inside sections that are not kept.
 */
#include "skins/definition/skin_ini.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace tolvane::skin {
namespace {

constexpr std::array<std::u16string_view, 6> kKnownSections = {
    u"general", u"display", u"scheme_h1", u"scheme_h2", u"scheme_v1", u"scheme_v2"};

bool knownSection(std::u16string_view name) {
  for (std::u16string_view known : kKnownSections) {
    if (known == name) {
      return true;
    }
  }
  return false;
}

std::vector<std::u16string_view> splitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  std::size_t start = 0;
  // A final line feed adds no empty line, since `start` then equals the size.
  while (start < text.size()) {
    const std::size_t feed = text.find(u'\n', start);
    const std::size_t end = feed == std::u16string_view::npos ? text.size() : feed;
    lines.push_back(text.substr(start, end - start));
    if (lines.size() > kMaxSkinIniLines) {
      throw std::runtime_error("Invalid/oversized skin.ini line");
    }
    start = end + 1;
  }
  return lines;
}

// Splits at the first equals sign, so a value may contain more of them and may be empty. Keys are
// compared after lowering, so "Pic" and "pic" in one section are duplicates and throw.
void addField(IniSection& section, std::u16string_view line) {
  const std::size_t equals = line.find(u'=');
  if (equals == std::u16string_view::npos) {
    throw std::runtime_error("Malformed skin.ini field");
  }
  std::u16string key = lowerAscii(trimIni(line.substr(0, equals)));
  if (key.empty() ||
      !section.emplace(std::move(key), std::u16string(trimIni(line.substr(equals + 1)))).second) {
    throw std::runtime_error("Duplicate/empty skin.ini key");
  }
}

}  // namespace

std::u16string_view trimIni(std::u16string_view text) {
  // Carriage return is included, which lets lines ending in CR LF parse like those ending in LF.
  constexpr std::u16string_view kSpace = u"\t\n\r ";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::u16string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::u16string lowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& unit : out) {
    if (unit >= u'A' && unit <= u'Z') {
      unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
  }
  return out;
}

IniSections readSkinIni(std::u16string_view text) {
  IniSections sections;
  // Points into `sections`; std::map keeps its elements in place when others are added.
  IniSection* current = nullptr;
  bool beforeHeader = true;
  for (std::u16string_view raw : splitLines(text)) {
    const std::u16string_view line = trimIni(raw);
    // Applies to every line, even comments and ignored sections, and measures the length after
    // trimming.
    if (line.size() > kMaxSkinIniLineUnits || line.find(u'\0') != std::u16string_view::npos) {
      throw std::runtime_error("Invalid/oversized skin.ini line");
    }
    if (line.empty() || line.front() == u'#' || line.front() == u';') {
      continue;
    }
    if (line.front() == u'[') {
      if (line.size() < 2 || line.back() != u']') {
        throw std::runtime_error("Malformed skin.ini section");
      }
      const std::u16string name = lowerAscii(trimIni(line.substr(1, line.size() - 2)));
      // A repeated header continues the same section, so a key given under both headers still
      // counts as a duplicate.
      current = knownSection(name) ? &sections[name] : nullptr;
      beforeHeader = false;
      continue;
    }
    if (current != nullptr) {
      addField(*current, line);
    } else if (beforeHeader) {
      throw std::runtime_error("Malformed skin.ini field");
    }
  }
  return sections;
}

}  // namespace tolvane::skin
