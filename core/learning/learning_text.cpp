/*
 * Checks, measures and escapes the UTF-16 text of learning rows, and makes record ids.
 * editableField and editableValue are a pair: the first turns backslashes, tabs, line breaks,
 * other control units below 0x20 and unpaired surrogates into escapes, and the second reads them
 * back, so a field fits in one column of one line. Lengths are counted in code points, with a
 * surrogate pair as one. Only learningId keeps changing state, a counter joined to a nonce that is
 * made once per process.
 */
#include "core/learning/learning_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "platform/text/utf8.h"

namespace tolvane::core {
namespace {

bool IsHigh(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLow(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool IsSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

void AppendHex(std::string& out, std::uint64_t value) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(value));
  out += buffer;
}

int HexDigit(char16_t unit) {
  if (unit >= u'0' && unit <= u'9')
    return unit - u'0';
  if (unit >= u'a' && unit <= u'f')
    return unit - u'a' + 10;
  if (unit >= u'A' && unit <= u'F')
    return unit - u'A' + 10;
  return -1;
}

// Reads four hexadecimal digits after "\u" at position begin of text.
char16_t UnicodeEscape(std::u16string_view text, std::size_t begin) {
  // Yields a single UTF-16 unit, so a character above U+FFFF takes two escapes in a row.
  unsigned value = 0;
  for (std::size_t i = begin; i < begin + 4; ++i) {
    if (i >= text.size())
      throw std::runtime_error("Incomplete Unicode escape");
    const int digit = HexDigit(text[i]);
    if (digit < 0)
      throw std::runtime_error("Invalid Unicode escape");
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<char16_t>(value);
}

// Up to two random 32-bit values; fewer when the device cannot be opened or read.
std::size_t RandomWords(std::uint32_t (&words)[2]) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  std::size_t count = 0;
  // A failed or short read ends the loop, and the count tells MakeNonce how many words it may use.
  while (count < 2 && ::read(fd, &words[count], sizeof words[count]) ==
                          static_cast<ssize_t>(sizeof words[count])) {
    ++count;
  }
  ::close(fd);
  return count;
}

std::string MakeNonce() {
  std::string nonce;
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  AppendHex(nonce, static_cast<std::uint64_t>(ticks));
  std::uint32_t words[2] = {0, 0};
  const std::size_t count = RandomWords(words);
  for (std::size_t i = 0; i < count; ++i)
    AppendHex(nonce, words[i]);
  // With fewer than two random words, an address that can differ between processes is added to the
  // clock ticks.
  if (count < 2) {
    static const int anchor = 0;
    AppendHex(nonce, reinterpret_cast<std::uintptr_t>(&anchor));
  }
  return nonce;
}

}  // namespace

bool learningWellFormed(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A valid pair is stepped over as a whole, so any surrogate that reaches the next branch is
    // unpaired.
    if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
      ++i;
    } else if (IsSurrogate(text[i])) {
      return false;
    }
  }
  return true;
}

std::uint64_t learningCharacters(std::u16string_view text) {
  // Malformed text gives 0, the same as empty text, so an upper limit on this count does not
  // reject it; learningStaticText therefore checks well-formedness as well.
  if (!learningWellFormed(text))
    return 0;
  std::uint64_t count = 0;
  for (const char16_t unit : text) {
    if (!IsLow(unit))
      ++count;
  }
  return count;
}

bool learningStaticText(std::u16string_view text) {
  if (text.empty() || learningCharacters(text) > 16 || !learningWellFormed(text))
    return false;
  for (const char16_t unit : text) {
    if (unit < 0x20 || unit == u'{' || unit == u'}' || unit == 0x7F)
      return false;
    // Refuses the private use area U+E000 to U+F8FF.
    if (unit >= 0xE000 && unit <= 0xF8FF)
      return false;
  }
  return true;
}

std::u16string learningContext(std::u16string_view text) {
  std::size_t begin = text.size();
  for (int points = 0; points < 2 && begin > 0; ++points) {
    // Steps back over a whole pair so the result never starts in the middle of one. For "a", a
    // pair and "b" (4 units), begin goes 4, 3, 1, and the last 3 units are returned.
    const bool pair = begin > 1 && IsLow(text[begin - 1]) && IsHigh(text[begin - 2]);
    begin -= pair ? 2 : 1;
  }
  return std::u16string(text.substr(begin));
}

std::string editableField(std::u16string_view text) {
  std::u16string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    switch (unit) {
      case u'\\':
        escaped += u"\\\\";
        continue;
      case u'\t':
        escaped += u"\\t";
        continue;
      case u'\n':
        escaped += u"\\n";
        continue;
      case u'\r':
        escaped += u"\\r";
        continue;
      default:
        break;
    }
    // Valid pairs must be copied before the surrogate test below, which would otherwise escape
    // each half.
    if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
      escaped += unit;
      escaped += text[++i];
    } else if (unit < 0x20 || IsSurrogate(unit)) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(unit));
      for (const char* p = buffer; *p; ++p)
        escaped += static_cast<char16_t>(*p);
    } else {
      escaped += unit;
    }
  }
  return platform::Utf8String(escaped);
}

std::u16string editableValue(std::string_view text) {
  const std::u16string units = learningUtf16(text);
  std::u16string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] != u'\\') {
      out += units[i];
      continue;
    }
    if (i + 1 >= units.size())
      throw std::runtime_error("Incomplete text escape");
    switch (units[++i]) {
      case u't':
        out += u'\t';
        break;
      case u'n':
        out += u'\n';
        break;
      case u'r':
        out += u'\r';
        break;
      case u'\\':
        out += u'\\';
        break;
      case u'u':
        out += UnicodeEscape(units, i + 1);
        // i stands on the 'u'; adding 4 leaves it on the last digit, and the loop's own step moves
        // past it.
        i += 4;
        break;
      default:
        throw std::runtime_error("Unknown text escape");
    }
  }
  return out;
}

std::string learningId() {
  static const std::string nonce = MakeNonce();
  static std::atomic<std::uint64_t> sequence{0};
  // Numbers start at 1. Relaxed order is enough, since the atomic addition alone gives each call a
  // different number.
  const std::uint64_t number = sequence.fetch_add(1, std::memory_order_relaxed) + 1;
  return nonce + "-" + std::to_string(number);
}

}  // namespace tolvane::core
