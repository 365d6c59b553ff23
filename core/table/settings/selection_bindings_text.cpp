#include "core/table/settings/selection_bindings_text.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/settings/selection_key_names.h"
#include "core/table/settings/utf8_text.h"
#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";
constexpr std::u16string_view kChoiceMark = u"选";
constexpr std::u16string_view kInvalidLabel = u"自定义选重键存在无效标签：";
constexpr std::u16string_view kInvalidKey = u"自定义选重键存在无效按键：";
constexpr std::int32_t kChoiceCount = 10;

constexpr std::u16string_view kHeaderLines[] = {
    u"# tolvane 自定义选重键配置",
    u"# 格式：<n选> <键1> <键2> ...",
    u"# 键可以写成：十进制（49）、十六进制（0x31）、或键名（VK_1）",
    u"# 下面是可用按键名称与键值：",
};

std::u16string Decimal(std::int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// "0x" and at least two upper-case hexadecimal digits of the code taken as unsigned.
std::u16string Hexadecimal(std::int32_t code) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string digits;
  for (std::uint32_t value = std::uint32_t(code); value != 0; value >>= 4) {
    digits.insert(digits.begin(), kDigits[value & 0xF]);
  }
  while (digits.size() < 2) {
    digits.insert(digits.begin(), u'0');
  }
  return u"0x" + digits;
}

std::optional<std::int32_t> HexDigit(char16_t unit) {
  if (unit >= u'0' && unit <= u'9')
    return unit - u'0';
  if (unit >= u'a' && unit <= u'f')
    return unit - u'a' + 10;
  if (unit >= u'A' && unit <= u'F')
    return unit - u'A' + 10;
  return std::nullopt;
}

std::optional<std::int32_t> ReadHexKey(std::u16string_view digits) {
  std::size_t end = 0;
  std::uint64_t value = 0;
  for (; end < digits.size(); ++end) {
    const auto digit = HexDigit(digits[end]);
    if (!digit) {
      break;
    }
    value = value * 16 + std::uint64_t(*digit);
    if (value > 0xFFFFFFFFu) {
      return std::nullopt;
    }
  }
  if (end == 0 || !TrimText(digits.substr(end)).empty()) {
    return std::nullopt;
  }
  return std::int32_t(std::uint32_t(value));
}

// A key written as "0x…" (never anything else then), a decimal number or a key name.
std::optional<std::int32_t> ReadKey(std::u16string_view token) {
  if (token.size() >= 2 && token[0] == u'0' && (token[1] == u'x' || token[1] == u'X')) {
    return ReadHexKey(token.substr(2));
  }
  std::int32_t number = 0;
  if (ParseIntegerToken(token, number, u"+", u"-")) {
    return number;
  }
  return KeyCodeOfName(FoldOrdinalCode(token));
}

std::optional<std::int32_t> ReadLabel(std::u16string_view token) {
  if (!token.ends_with(kChoiceMark)) {
    return std::nullopt;
  }
  std::int32_t choice = 0;
  if (!ParseIntegerToken(token.substr(0, token.size() - kChoiceMark.size()), choice, u"+", u"-") ||
      choice < 1 || choice > kChoiceCount) {
    return std::nullopt;
  }
  return choice;
}

std::vector<std::u16string_view> SplitTokens(std::u16string_view line) {
  std::vector<std::u16string_view> tokens;
  std::size_t start = 0;
  while (start < line.size()) {
    start = line.find_first_not_of(u"\t ", start);
    if (start == std::u16string_view::npos) {
      break;
    }
    const std::size_t end = std::min(line.find_first_of(u"\t ", start), line.size());
    tokens.push_back(line.substr(start, end - start));
    start = end;
  }
  return tokens;
}

void AppendUnique(std::vector<std::int32_t>& keys, std::int32_t key) {
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
    keys.push_back(key);
  }
}

}  // namespace

std::u16string BuildSelectionBindingsText(const SelectionBindings& bindings) {
  std::u16string text;
  for (std::int32_t choice = 1; choice <= kChoiceCount; ++choice) {
    if (choice > 1) {
      text += kLineEnd;
    }
    text += Decimal(choice);
    text += kChoiceMark;
    const auto found = bindings.find(choice);
    if (found == bindings.end()) {
      continue;
    }
    std::vector<std::int32_t> written;
    for (const std::int32_t key : found->second) {
      if (std::find(written.begin(), written.end(), key) != written.end()) {
        continue;
      }
      written.push_back(key);
      text += u' ';
      text += Hexadecimal(key);
    }
  }
  return text;
}

std::u16string BuildSelectionFileText(const SelectionBindings& bindings) {
  std::u16string text;
  for (const auto line : kHeaderLines) {
    if (!text.empty()) {
      text += kLineEnd;
    }
    text += line;
  }
  for (const auto& entry : KeyNames()) {
    text += kLineEnd;
    text += u"# " + entry.name + u' ' + Hexadecimal(entry.code) + u' ' + Decimal(entry.code);
  }
  text += kLineEnd;
  text += kLineEnd;
  text += BuildSelectionBindingsText(bindings);
  return text;
}

SelectionParseResult ParseSelectionBindings(std::span<const std::u16string> lines,
                                            const SelectionBindings& defaults) {
  SelectionParseResult result{false, defaults, {}};
  for (const auto& raw : lines) {
    const std::u16string_view line = TrimText(raw);
    if (line.empty() || line.front() == u'#') {
      continue;
    }
    const auto tokens = SplitTokens(line);
    if (tokens.empty()) {
      continue;  // not reached for a trimmed, non-empty line; guards tokens.front()
    }
    const auto choice = ReadLabel(tokens.front());
    if (!choice) {
      result.error = std::u16string(kInvalidLabel) + std::u16string(tokens.front());
      return result;
    }
    std::vector<std::int32_t> keys;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      const auto key = ReadKey(TrimText(tokens[i]));
      if (!key) {
        result.error = std::u16string(kInvalidKey) + std::u16string(tokens[i]);
        return result;
      }
      AppendUnique(keys, *key);
    }
    result.bindings[*choice] = std::move(keys);
  }
  result.valid = true;
  return result;
}

void WriteSelectionBindingsFile(const std::filesystem::path& path,
                                const SelectionBindings& bindings) {
  WriteUtf8TextFile(path, BuildSelectionFileText(bindings), true);
}

void EnsureSelectionBindingsFile(const std::filesystem::path& path) {
  if (path.empty() || path.native().find('\0') != std::string::npos) {
    throw std::invalid_argument("Invalid selection configuration path");
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    WriteSelectionBindingsFile(path, DefaultSelectionBindings());
  }
}

SelectionBindings ReadSelectionBindingsFile(const std::filesystem::path& path) {
  try {
    std::vector<std::u16string> lines;
    ReadLexiconLines(
        path, [&](std::u16string_view line) { lines.emplace_back(line); },
        TextBomPolicy::Utf32Aware);
    SelectionParseResult parsed = ParseSelectionBindings(lines, DefaultSelectionBindings());
    if (parsed.valid) {
      return std::move(parsed.bindings);
    }
  } catch (const std::exception&) {
    // An unreadable file falls back to the defaults, as a bad one does.
  }
  return DefaultSelectionBindings();
}

}  // namespace tolvane::core
