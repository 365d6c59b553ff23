#include "core/table/output/upper_case_command.h"

#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

bool isAsciiDigit(char16_t unit) {
  return unit >= u'0' && unit <= u'9';
}

// The part of a command after its prefix, with its class; kUpperCasePlain when there is none.
std::int32_t commandPrefix(std::u16string_view text, std::u16string_view& body) {
  if (text.size() > 2 && text[0] == u'D' && (text[1] == u's' || text[1] == u'S')) {
    body = text.substr(2);
    return kUpperCaseTimer;
  }
  if (text.size() > 1 && text[0] == u'S') {
    body = text.substr(1);
    return kUpperCaseAmount;
  }
  return kUpperCasePlain;
}

// Digits and commas with at most one "." that is followed by at least one of them.
bool isCommandBody(std::u16string_view body) {
  if (!body.empty() && body.back() == u'\n')
    body.remove_suffix(1);
  bool seenDot = false;
  bool unitAfterDot = false;
  for (const char16_t unit : body) {
    if (unit == u'.') {
      if (seenDot)
        return false;
      seenDot = true;
      unitAfterDot = false;
    } else if (isAsciiDigit(unit) || unit == u',') {
      unitAfterDot = true;
    } else {
      return false;
    }
  }
  return unitAfterDot;
}

bool isCSpace(char16_t unit) {
  return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

// A decimal floating-point number as written, surrounded by optional white space and followed
// only by NUL units.
bool isWrittenNumber(std::u16string_view text) {
  std::size_t i = 0;
  const auto digitsAt = [&] {
    const std::size_t start = i;
    while (i < text.size() && isAsciiDigit(text[i]))
      ++i;
    return i - start;
  };
  while (i < text.size() && isCSpace(text[i]))
    ++i;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
    ++i;
  std::size_t digits = digitsAt();
  if (i < text.size() && text[i] == u'.') {
    ++i;
    digits += digitsAt();
  }
  if (digits == 0)
    return false;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
      ++i;
    if (digitsAt() == 0)
      return false;
  }
  while (i < text.size() && isCSpace(text[i]))
    ++i;
  while (i < text.size() && text[i] == u'\0')
    ++i;
  return i == text.size();
}

bool isSpelledNumber(std::u16string_view text) {
  std::u16string folded = FoldOrdinalCode(TrimText(text));
  std::u16string_view rest = folded;
  if (!rest.empty() && (rest.front() == u'+' || rest.front() == u'-'))
    rest.remove_prefix(1);
  return rest == u"NAN" || rest == u"INFINITY";
}

}  // namespace

std::int32_t ClassifyUpperCaseCommand(std::u16string_view text) {
  std::u16string_view body;
  const std::int32_t kind = commandPrefix(text, body);
  if (kind == kUpperCasePlain || !isCommandBody(body))
    return kUpperCasePlain;
  return kind;
}

bool IsUpperCaseNumericPrefix(std::u16string_view text) {
  if (text.size() < 2)
    return false;
  if (text[0] != u'D' && text[0] != u'S' && text[0] != u'd')
    return false;
  const std::u16string_view rest = text.substr(1);
  return isSpelledNumber(rest) || isWrittenNumber(rest);
}

}  // namespace tolvane::core
