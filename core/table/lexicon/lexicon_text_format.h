#pragma once

// Text files of the engines: byte decoding by byte-order mark, line splitting, and the grammar
// of table lines ("code text... [weight]" or "text TAB code TAB weight"), with the entry token
// "display=>commit", token escapes and integer tokens.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::core {

// One table row. An empty code means "no code given"; `text` is a candidate entry.
struct LexiconRow {
  std::u16string code;
  std::u16string text;
  std::int32_t weight = 0;

  bool operator==(const LexiconRow&) const = default;
};

// The two policies differ only in the bytes FF FE 00 00 at the start: UTF-32LE with
// Utf32Aware, UTF-16LE (first unit U+0000) with Standard.
enum class TextBomPolicy : int { Standard = 0, Utf32Aware = 1 };

// Decodes UTF-8 (default), UTF-16 or UTF-32 chosen by byte-order mark, which is dropped.
// Never fails: every ill-formed subpart becomes one U+FFFD.
std::u16string DecodeLexiconBytes(std::span<const std::byte> bytes, TextBomPolicy policy);

// Calls `line` once per line of `text`: lines end at LF, CR or CR LF, and nothing follows the
// last line end. The views point into `text`.
void SplitLexiconLines(std::u16string_view text,
                       const std::function<void(std::u16string_view)>& line);

// Reads a whole regular file (links followed), decodes it and splits it with SplitLexiconLines.
// The views live only during the call. Throws std::runtime_error "Cannot open lexicon file"
// (missing, unreadable or not a regular file, such as a FIFO) or "Cannot read lexicon file".
void ReadLexiconLines(const std::filesystem::path& path,
                      const std::function<void(std::u16string_view)>& line, TextBomPolicy policy);

// Whether the table file's name ends in ".dict.yaml" (any case): its rows follow a front matter
// that ends at the line "...".
bool IsYamlLexiconFile(const std::filesystem::path& path);

// Reads a table file and passes every row of every line to `row`, in file order. A name ending
// in ".dict.yaml" (any case) skips the front matter up to the line "...".
void ReadLexiconFile(const std::filesystem::path& path, const std::function<void(LexiconRow)>& row,
                     const std::u16string& plusSign, const std::u16string& minusSign);

// A decimal 32-bit integer with optional sign and surrounding blanks (trailing U+0000 allowed).
// An ASCII "-" also counts as minus when the minus sign is one of the Unicode minus characters.
// Writes `out` only on success.
bool ParseIntegerToken(std::u16string_view token, std::int32_t& out, std::u16string_view plusSign,
                       std::u16string_view minusSign);

// The candidate entry of a token: trimmed, escapes decoded, "display=>commit" joined by U+001E
// (the commit text alone when both are equal). Empty when the token is blank.
std::u16string ParseLexiconEntryToken(std::u16string_view token);

// "\\" -> "\", "\t" -> TAB, "\n" -> CR LF, "\s" -> space; any other backslash stays.
std::u16string DecodeLexiconEscapes(std::u16string_view text);

// The state of one table file being read. Malformed lines give no rows and never fail.
class LexiconLineParser {
 public:
  LexiconLineParser(bool startInBody, std::u16string plus, std::u16string minus)
      : inBody(startInBody), plusSign(std::move(plus)), minusSign(std::move(minus)) {}

  // The rows of one line (possibly none); the ".dict.yaml" line "..." switches to the body.
  std::vector<LexiconRow> Parse(std::u16string_view line);

  bool Integer(std::u16string_view token, std::int32_t& out) const {
    return ParseIntegerToken(token, out, plusSign, minusSign);
  }

  bool inBody;
  std::u16string plusSign;
  std::u16string minusSign;
};

}  // namespace tolvane::core
