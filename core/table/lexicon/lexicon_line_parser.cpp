/*
 * Turns single lexicon lines into rows of code, text and weight. Parse drops blank lines,
 * comments, header lines and directives, then picks a layout: a line without a tab is first tried
 * as code followed by entries, and whatever that rejects is read as text followed by code and
 * weight. Both layouts share the token splitter, the entry decoder and the integer reader. The
 * inBody flag carries over between calls, so the lines of one source must go through one parser in
 * order.
 */
#include <array>
#include <cstdint>

#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

// User adjustment lines never become table rows.
constexpr std::array<std::u16string_view, 4> kDirectives = {u"{添加}", u"{删除}", u"{置顶}",
                                                            u"{前移}"};
// Units that may follow "-" as a minus when the minus sign itself is a Unicode minus.
constexpr std::u16string_view kUnicodeMinusSigns = u"\u2012\u207B\u208B\u2212\u2796\uFE63\uFF0D";

bool IsAsciiBlank(char16_t unit) {
  return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20;
}
bool IsAsciiDigit(char16_t unit) {
  return unit >= u'0' && unit <= u'9';
}

// Tokens between separators (U+0020, and TAB when asked), without empty tokens.
std::vector<std::u16string_view> Split(std::u16string_view text, bool splitAtTabs) {
  std::vector<std::u16string_view> tokens;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The end of the text counts as a separator, so the last token needs no extra step; testing it
    // first also keeps text[i] from being read past the end.
    bool separator = i == text.size() || text[i] == u' ' || (splitAtTabs && text[i] == u'\t');
    if (!separator)
      continue;
    if (i > start)
      tokens.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return tokens;
}

// Codes of native tables: ASCII letters, digits and the punctuation keys ";/[]'-=".
bool LikelyCode(std::u16string_view token) {
  // This test decides between the layouts: "ab" may open a code-first line, while a token with
  // even one unit outside the set, such as a Chinese character, sends the line to the text-first
  // reader.
  std::u16string_view trimmed = TrimText(token);
  if (trimmed.empty())
    return false;
  for (char16_t unit : trimmed) {
    bool letter = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
    if (!letter && !IsAsciiDigit(unit) &&
        std::u16string_view(u";/[]'-=").find(unit) == std::u16string_view::npos) {
      return false;
    }
  }
  return true;
}

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& unit : out) {
    if (unit >= u'A' && unit <= u'Z')
      unit = static_cast<char16_t>(unit + 32);
  }
  return out;
}

bool StartsWithDirective(std::u16string_view line) {
  for (std::u16string_view directive : kDirectives) {
    if (line.starts_with(directive))
      return true;
  }
  return false;
}

}  // namespace

bool ParseIntegerToken(std::u16string_view token, std::int32_t& out, std::u16string_view plusSign,
                       std::u16string_view minusSign) {
  std::size_t i = 0;
  while (i < token.size() && IsAsciiBlank(token[i]))
    ++i;
  std::u16string_view rest = token.substr(i);
  bool negative = false;
  if (!plusSign.empty() && rest.starts_with(plusSign)) {
    i += plusSign.size();
  } else if (!minusSign.empty() && rest.starts_with(minusSign)) {
    i += minusSign.size();
    negative = true;
  } else if (minusSign.size() == 1 &&
             kUnicodeMinusSigns.find(minusSign[0]) != std::u16string_view::npos &&
             rest.starts_with(u'-')) {
    i += 1;
    negative = true;
  }
  if (i >= token.size() || !IsAsciiDigit(token[i]))
    return false;
  // The negative range reaches one further, so -2147483648 is accepted and 2147483648 is not.
  // Checking after each digit also keeps the 64-bit value from overflowing, however long the token
  // is.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (; i < token.size() && IsAsciiDigit(token[i]); ++i) {
    value = value * 10 + (token[i] - u'0');
    if (value > limit)
      return false;
  }
  while (i < token.size() && IsAsciiBlank(token[i]))
    ++i;
  // NUL units are accepted only at the very end, after any blanks; a blank or digit behind a NUL
  // makes the token fail. out is written only once the whole token has passed.
  while (i < token.size() && token[i] == u'\0')
    ++i;
  if (i != token.size())
    return false;
  out = static_cast<std::int32_t>(negative ? -value : value);
  return true;
}

std::u16string DecodeLexiconEscapes(std::u16string_view text) {
  if (text.find(u'\\') == std::u16string_view::npos)
    return std::u16string(text);
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash with nothing after it is kept as it is. Pairs are consumed left to right, so two
    // backslashes followed by n give one backslash and the letter n, not a line break.
    if (text[i] != u'\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    switch (text[i + 1]) {
      case u'\\':
        out.push_back(u'\\');
        break;
      case u't':
        out.push_back(u'\t');
        break;
      case u'n':
        out.append(u"\r\n");
        break;
      case u's':
        out.push_back(u' ');
        break;
      default:
        out.push_back(u'\\');  // kept; the next unit is read on its own
        continue;
    }
    ++i;
  }
  return out;
}

std::u16string ParseLexiconEntryToken(std::u16string_view token) {
  // Trimming comes before decoding, so a space written as \s at either edge of the entry survives.
  std::u16string decoded = DecodeLexiconEscapes(TrimText(token));
  // The first arrow splits the entry: "a=>b=>c" displays "a" and commits "b=>c". With an arrow at
  // either end one side would be empty, so the whole text stays a plain entry.
  std::size_t arrow = decoded.find(u"=>");
  if (arrow == std::u16string::npos || arrow == 0 || arrow + 2 == decoded.size())
    return decoded;
  std::u16string_view view = decoded;
  std::u16string_view display = view.substr(0, arrow);
  std::u16string_view commit = view.substr(arrow + 2);
  if (display == commit)
    return std::u16string(commit);
  std::u16string entry(display);
  entry.push_back(kCandidateEntrySeparator);
  entry.append(commit);
  return entry;
}

namespace {

// "code entry... [weight]": every entry of the line under one code, lowered (ASCII only).
std::vector<LexiconRow> ParseBlankSeparated(const LexiconLineParser& parser,
                                            std::u16string_view body) {
  std::vector<LexiconRow> rows;
  std::vector<std::u16string_view> tokens = Split(body, false);
  if (tokens.size() < 2 || !LikelyCode(tokens[0]))
    return rows;
  std::u16string code = LowerAscii(TrimText(tokens[0]));
  std::int32_t weight = 0;
  std::size_t end = tokens.size();
  // A last number is a weight only if an entry remains before it: "ab 12" gives the entry "12"
  // with weight 0, while "ab 1 2" gives the entry "1" with weight 2.
  if (tokens.size() >= 3 && parser.Integer(tokens.back(), weight))
    --end;
  for (std::size_t i = 1; i < end; ++i) {
    std::u16string entry = ParseLexiconEntryToken(tokens[i]);
    if (!entry.empty())
      rows.push_back({code, std::move(entry), weight});
  }
  return rows;
}

// "text TAB code TAB weight", with the code and weight in either order; the code keeps its case.
std::vector<LexiconRow> ParseTabSeparated(const LexiconLineParser& parser,
                                          std::u16string_view body) {
  std::vector<std::u16string_view> tokens = Split(body, true);
  if (tokens.empty())
    return {};
  LexiconRow row{{}, ParseLexiconEntryToken(tokens[0]), 0};
  if (row.text.empty())
    return {};
  std::int32_t value = 0;
  // The third token is tried as the weight first, so with the tokens "x", "12" and "5" the code is
  // "12" and the weight 5. If neither token is an integer, the second becomes the code and the
  // third is ignored.
  if (tokens.size() >= 3 && parser.Integer(tokens[2], value)) {
    row.code = TrimText(tokens[1]);
    row.weight = value;
  } else if (tokens.size() >= 3 && parser.Integer(tokens[1], value)) {
    row.code = TrimText(tokens[2]);
    row.weight = value;
  } else if (tokens.size() >= 2) {
    // A lone number after the text is its weight, and the code stays empty, as it does for a line
    // holding nothing but text.
    if (parser.Integer(tokens[1], value)) {
      row.weight = value;
    } else {
      row.code = TrimText(tokens[1]);
    }
  }
  return {std::move(row)};
}

}  // namespace

std::vector<LexiconRow> LexiconLineParser::Parse(std::u16string_view line) {
  std::u16string_view trimmed = TrimText(line);
  if (trimmed.empty() || trimmed.front() == u'#')
    return {};
  if (!inBody) {
    // The marker line itself yields no row. It is special only while inBody is false; later a
    // "..." line is read as ordinary text.
    if (trimmed == u"...")
      inBody = true;
    return {};
  }
  // Without "#" the comment cut would only copy the trimmed line.
  std::u16string stripped;
  std::u16string_view body = trimmed;
  // body ends up viewing stripped, which is declared outside this branch so that it lives until
  // the rows are built.
  if (trimmed.find(u'#') != std::u16string_view::npos)
    body = stripped = StripInlineComment(trimmed);
  if (body.empty() || StartsWithDirective(body))
    return {};

  // A tab rules out the code-first layout. "hello ab 5" gives code "hello" with entry "ab", but
  // the same tokens separated by tabs give text "hello" with code "ab".
  if (body.find(u'\t') == std::u16string_view::npos) {
    std::vector<LexiconRow> rows = ParseBlankSeparated(*this, body);
    if (!rows.empty())
      return rows;
  }
  return ParseTabSeparated(*this, body);
}

}  // namespace tolvane::core
