#include "tools/table_data/character_data.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "core/table/lexicon/lexicon_text_format.h"
#include "tools/open_data/unihan_fields.h"

namespace tolvane::tools {

namespace {

constexpr std::array<std::string_view, 4> kReadingFields{"kMandarin", "kTGHZ2013", "kXHC1983",
                                                         "kHanyuPinyin"};

std::u16string Utf16(std::string_view utf8) {
  return core::DecodeLexiconBytes(std::as_bytes(std::span(utf8.data(), utf8.size())),
                                  core::TextBomPolicy::Standard);
}

std::size_t FieldRank(std::string_view field) {
  return static_cast<std::size_t>(std::find(kReadingFields.begin(), kReadingFields.end(), field) -
                                  kReadingFields.begin());
}

}  // namespace

std::vector<std::u16string> ReadingsOfValue(std::string_view value) {
  std::vector<std::u16string> readings;
  for (std::string_view item : SplitUnihanValue(value)) {
    std::size_t colon = item.find(':');
    std::string_view list = colon == std::string_view::npos ? item : item.substr(colon + 1);
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t comma = std::min(list.find(',', start), list.size());
      if (comma > start) {
        readings.push_back(Utf16(list.substr(start, comma - start)));
      }
      start = comma + 1;
    }
  }
  return readings;
}

CharacterData ReadCharacterData(const std::filesystem::path& readings,
                                const std::filesystem::path& variants) {
  // Readings per field first, so that the fields' priority, not the file order, decides.
  std::unordered_map<char32_t, std::array<std::vector<std::u16string>, kReadingFields.size()>>
      byField;
  ReadUnihanFields(readings, kReadingFields, [&](const UnihanEntry& entry) {
    auto& list = byField[entry.codePoint][FieldRank(entry.field)];
    for (std::u16string& reading : ReadingsOfValue(entry.value)) {
      list.push_back(std::move(reading));
    }
  });
  CharacterData data;
  for (auto& [codePoint, fields] : byField) {
    std::vector<std::u16string> merged;
    for (auto& list : fields) {
      for (std::u16string& reading : list) {
        if (std::find(merged.begin(), merged.end(), reading) == merged.end()) {
          merged.push_back(std::move(reading));
        }
      }
    }
    std::u16string joined;
    for (const std::u16string& reading : merged) {
      joined += (joined.empty() ? u"" : u",") + reading;
    }
    data.readings.emplace(codePoint, std::move(joined));
  }
  constexpr std::array<std::string_view, 1> kVariantFields{"kTraditionalVariant"};
  ReadUnihanFields(variants, kVariantFields, [&](const UnihanEntry& entry) {
    for (std::string_view item : SplitUnihanValue(entry.value)) {
      std::optional<char32_t> form = ParseUnihanCodePoint(item);
      if (form && *form != entry.codePoint) {
        data.traditional[entry.codePoint].push_back(*form);
      }
    }
  });
  return data;
}

}  // namespace tolvane::tools
