/*
 * Loads a schema's table and full codes from text files, then picks test words from them by rules
 * that leave one possible answer per code. ReadTable fills the Table that the lookups only read; a
 * file that cannot be opened simply adds no entries. ChooseNewWord relies on the file order kept
 * in `codes`, so the same table gives the same word each time.
 */
#include "table_words_fixture.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "core/table/lexicon/character_set.h"
#include "platform/text/utf8.h"

namespace tolvane::app::testing {

Table ReadTable(const std::filesystem::path& tables, const std::string& schema) {
  const std::filesystem::path folder = tables / schema;
  Table table;
  std::ifstream source(folder / (schema + ".txt"));
  for (std::string line; std::getline(source, line);) {
    std::istringstream fields(line);
    std::string code, word;
    // Blank lines and lines with a single field are skipped too; fields after the second are
    // ignored.
    if (line.starts_with('#') || !(fields >> code >> word))
      continue;
    // Must come before the push below, which creates the row: codes aa, ab, aa are listed as aa,
    // ab.
    if (!table.rows.contains(code))
      table.codes.push_back(code);
    table.rows[code].push_back(word);
  }
  std::ifstream construction(folder / "构词.txt");
  for (std::string line; std::getline(construction, line);) {
    std::istringstream fields(line);
    std::string code, character;
    if (!line.starts_with('#') && fields >> code >> character)
      table.fullCodes.emplace(character, code);
  }
  return table;
}

std::string OnlyCandidate(const Table& table, const std::string& code) {
  const auto row = table.rows.find(code);
  return row != table.rows.end() && row->second.size() == 1 ? row->second.front() : std::string();
}

bool Common(const std::string& word) {
  const std::optional<std::u16string> text = platform::DecodeStrictUtf8(word);
  return text && core::CharacterSet::Bundled()->Allows(*text, true);
}

std::optional<NewWord> ChooseNewWord(const Table& table) {
  std::vector<std::pair<std::string, std::string>> singles;  // code, character
  for (const std::string& code : table.codes) {
    const auto& words = table.rows.at(code);
    // A full code of at least two letters is required because the word code takes two from each
    // character.
    if (code.size() == 2 && words.size() == 1 && Common(words[0]) &&
        table.fullCodes.contains(words[0]) && table.fullCodes.at(words[0]).size() >= 2)
      singles.emplace_back(code, words[0]);
  }
  // Both loops stop at 40 entries, which bounds the search to 1600 pairs.
  for (std::size_t a = 0; a < singles.size() && a < 40; ++a) {
    for (std::size_t b = 0; b < singles.size() && b < 40; ++b) {
      // Full codes "abcd" and "efgh" give "abef"; the reverse order gives "efab", so both orders
      // are tried.
      const std::string code = table.fullCodes.at(singles[a].second).substr(0, 2) +
                               table.fullCodes.at(singles[b].second).substr(0, 2);
      if (a != b && !table.rows.contains(code))
        return NewWord{singles[a].second, singles[a].first, singles[b].second, singles[b].first,
                       code};
    }
  }
  return std::nullopt;
}

}  // namespace tolvane::app::testing
