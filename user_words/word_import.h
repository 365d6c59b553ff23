#pragma once

// Outside text turned into adjustment records: validation of text already in record form, and
// conversion of a native table text or of one Rime dictionary file into "{添加}" records. Every
// result is normalised record text (each record ends in CR LF), or nothing with one message for
// the whole batch: nothing is ever partly converted. No file is touched here.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error.h"

namespace tolvane::user_words {

inline constexpr std::size_t kImportTextLimit = 8'388'608;  // input and output, UTF-16 units
inline constexpr std::size_t kRimeHeaderLimit = 65'536;
inline constexpr std::size_t kCancelCheckInterval = 256;  // lines; line 1 is checked too

// One converted record with the weight it is ordered by.
struct ConversionRow {
  double weight = 0;
  std::u16string record;
};

// What a Rime dictionary header says about its lines and their order.
struct RimeImportOrder {
  std::optional<std::size_t> weightColumn;  // 2 without "columns"
  bool sortByWeight = false;
  bool originalOrder = false;                // "sort: original"
  std::optional<std::u16string> vocabulary;  // the preset vocabulary's name
};

// Word to preset weight, read from a preset vocabulary.
using PresetWeights = std::unordered_map<std::u16string, double>;

// Answers whether to go on.
using CancelCheck = std::function<bool()>;

// Checks record text line by line (a line without a directive counts as "{添加}") and returns it
// normalised: directive, lower-cased code, TAB, the word as written, CR LF.
std::optional<std::u16string> TLValidateUserWordImport(std::u16string_view text,
                                                       platform::Error* error);

// A native table text (`rime` off) or one ".dict.yaml" text with its header (`rime` on).
std::optional<std::u16string> TLConvertLexiconImport(std::u16string_view text, bool rime,
                                                     platform::Error* error);

struct ConversionOptions {
  bool allowEmpty = false;                     // no record gives the empty text, not a failure
  std::optional<bool> sortOverride;            // replaces the header's sort-by-weight
  std::vector<ConversionRow>* rows = nullptr;  // receives the rows, unsorted, instead of joining
  const PresetWeights* presetWeights = nullptr;
  CancelCheck cancel;
};

std::optional<std::u16string> ConvertLexiconImport(std::u16string_view text, bool rime,
                                                   platform::Error* error,
                                                   const ConversionOptions& options = {});

// Reads a Rime header through librime's configuration reader. `importTables` is filled only
// when given.
bool ImportColumns(std::u16string_view header, std::size_t& textColumn, std::size_t& codeColumn,
                   platform::Error* error, std::vector<std::string>* importTables,
                   RimeImportOrder& order);

// Drops repeated records (the first stays) and, when sorting, orders by the logarithm of the
// weight, higher first, stably; weights at or below 0 all tie at log(2^-52).
void PrepareRimeImportRows(std::vector<ConversionRow>& rows, bool sortByWeight);

// A finite decimal number (optional "+") that takes the whole text, read without locale.
std::optional<double> ParseRimeNumber(std::u16string_view text);

// The word of a converted record: TAB, LF, space and backslash escaped, nothing else changed.
std::u16string EscapeImportWord(std::u16string_view word);

}  // namespace tolvane::user_words
