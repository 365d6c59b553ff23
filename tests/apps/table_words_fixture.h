#pragma once

// Words of a built-in schema's table source, for tests that type them: its rows, its
// characters' full codes, and a new two-character word whose code no entry holds yet.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::app::testing {

// A schema's table and its characters' full codes.
struct Table {
  std::map<std::string, std::vector<std::string>> rows;  // code to words, in file order
  std::vector<std::string> codes;                        // in file order
  std::map<std::string, std::string> fullCodes;          // character to full code
};

// The table of `schema` in a bundle's "Tables" folder `tables`.
Table ReadTable(const std::filesystem::path& tables, const std::string& schema);

// The word of `code` when it is the code's only one (so no ordering or character-set filter
// decides which comes first); empty otherwise.
std::string OnlyCandidate(const Table& table, const std::string& code);

// Whether the common-character set of a new data root shows `word`.
bool Common(const std::string& word);

// Two characters early in the table, each the only candidate of its two-letter code, whose
// word code (the first two letters of each one's full code) no entry holds yet.
struct NewWord {
  std::string first, firstCode, second, secondCode, code;
};
std::optional<NewWord> ChooseNewWord(const Table& table);

}  // namespace tolvane::app::testing
