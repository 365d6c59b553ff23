// Checking import texts and snapshots of the engine's user dictionaries.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>

#include "platform/text/utf8.h"
#include "rime/rime_dictionary_targets.h"
#include "rime/rime_text.h"
#include "rime/rime_user_dictionary_tools.h"

namespace tolvane::rime {
namespace {

// The largest signed 32-bit value. ParseInteger applies it to the magnitude, so the lowest count
// accepted is -2147483647.
constexpr long long kCountLimit = 2147483647;

// Gives one part more than there are separators, so "a" and a trailing tab yield "a" and an empty
// part, and empty text yields one empty part. The parts are views into the text and must not
// outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos)
      return parts;
    start = end + 1;
  }
}

std::string_view Trim(std::string_view text, std::string_view characters = " \t\r\n\v\f") {
  auto begin = text.find_first_not_of(characters);
  if (begin == std::string_view::npos)
    return {};
  return text.substr(begin, text.find_last_not_of(characters) - begin + 1);
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A whole decimal integer with an optional minus; nothing when malformed or out of range.
std::optional<long long> ParseInteger(std::string_view text, long long limit) {
  bool negative = text.starts_with("-");
  std::string_view digits = negative ? text.substr(1) : text;
  // Twelve digits always fit a long long, so the conversion below can't overflow. The cap counts
  // leading zeros as well, so a thirteen-digit spelling of 5 is refused. A lone minus leaves no
  // digits and fails too.
  if (!AllDigits(digits) || digits.size() > 12)
    return std::nullopt;
  long long value = std::stoll(std::string(digits));
  if (value > limit)
    return std::nullopt;
  return negative ? -value : value;
}

[[noreturn]] void Fail(const std::string& message) {
  throw std::runtime_error(message);
}

std::string LineMessage(const char* before, std::size_t line, const char* after) {
  return before + std::to_string(line) + after;
}

// "c=<int> d=<decimal> t=<unsigned>"; returns c.
long long CheckLearningField(std::string_view field) {
  const char* bad = "快照学习字段不完整或无效。";
  const char* range = "快照学习数值越界。";
  auto parts = Split(field, ' ');
  // The three parts must come in this order with single spaces between them; a doubled space makes
  // a fourth, empty part and is refused.
  if (parts.size() != 3 || !parts[0].starts_with("c=") || !parts[1].starts_with("d=") ||
      !parts[2].starts_with("t=")) {
    Fail(bad);
  }
  std::string_view c = parts[0].substr(2), d = parts[1].substr(2), t = parts[2].substr(2);
  std::string_view cDigits = c.starts_with("-") ? c.substr(1) : c;
  // The character filter on d matters because strtod would also take "inf", "nan", hexadecimal and
  // leading blanks.
  if (!AllDigits(cDigits) || d.empty() || d.find_first_not_of("0123456789.eE+-") != d.npos ||
      !AllDigits(t)) {
    Fail(bad);
  }
  // The digits were checked above, so an empty result here means too many digits or too large a
  // value.
  auto count = ParseInteger(c, kCountLimit);
  if (!count)
    Fail(range);
  std::string dText(d);
  char* end = nullptr;
  errno = 0;
  double decay = std::strtod(dText.c_str(), &end);
  // The end pointer catches text the filter lets through, such as "1-2", where parsing stops after
  // the 1. An overflow like "1e999" becomes infinite and is refused as not finite.
  if (end != dText.c_str() + dText.size() || !std::isfinite(decay) || decay < 0)
    Fail(range);
  std::string tText(t);
  // Must be cleared first: strtoull reports overflow through errno and does not reset it on
  // success.
  errno = 0;
  std::strtoull(tText.c_str(), &end, 10);
  if (errno == ERANGE || end != tText.c_str() + tText.size())
    Fail(range);
  return *count;
}

}  // namespace

// Rebuilds the text in one uniform shape instead of passing the input on: blank lines and header
// comments go, codes are trimmed and a count is always written. The output is itself valid input,
// with its marker line read back as the end of the header.
PreparedImport PrepareRimeUserDictionaryText(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > kImportTextLimit) {
    Fail("请选择不超过 32 MiB 的非空 Rime 用户词典文本。");
  }
  if (!platform::IsValidUtf8(bytes) || bytes.find('\0') != std::string::npos) {
    Fail("用户词典须为无 NUL 的 UTF-8 文本。");
  }
  std::string_view text = bytes;
  // A byte order mark left in place would hide the "#" of a first comment line.
  if (text.starts_with("\xEF\xBB\xBF"))
    text.remove_prefix(3);
  PreparedImport prepared;
  // Ends the comment section at once, so entries whose word starts with "#" are not taken for
  // comments when this text is read again.
  prepared.data = "# no comment\n";
  bool headerDone = false;
  std::size_t number = 0;
  for (std::string_view line : Split(text, '\n')) {
    // Counted before any line is skipped, so the number in a message matches the line in the
    // user's file.
    ++number;
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    if (line.empty())
      continue;
    // Only the exact marker line ends this mode. Until it is seen, lines starting with "#" are
    // dropped, even between entries.
    if (!headerDone && line.starts_with("#")) {
      headerDone = line == "# no comment";
      continue;
    }
    auto fields = Split(line, '\t');
    if (fields.size() < 2 || fields.size() > 3 || fields[0].empty()) {
      Fail(LineMessage("第 ", number, " 行须为词条、Tab、编码及可选整数次数。"));
    }
    std::string_view code = Trim(fields[1]);
    if (code.empty() || HasControlCharacter(fields[0]) || HasControlCharacter(code)) {
      Fail("词条或编码为空或含控制字符。");
    }
    long long count = 0;
    // A missing or empty third field means 0, so a word and code "ma " with no count come out with
    // code "ma" and count 0.
    if (fields.size() == 3 && !fields[2].empty()) {
      auto parsed = ParseInteger(fields[2], kCountLimit);
      if (!parsed)
        Fail(LineMessage("第 ", number, " 行次数须为 32 位整数。"));
      count = *parsed;
    }
    prepared.data +=
        std::string(fields[0]) + "\t" + std::string(code) + "\t" + std::to_string(count) + "\n";
    ++prepared.count;
    // A negative count marks a deletion; it is also included in the total count.
    prepared.deletions += count < 0;
  }
  if (prepared.count == 0)
    Fail("文件没有可导入的词条。");
  return prepared;
}

// Unlike the text import, this only checks. The bytes are handed on unchanged, along with the
// counts and the target dictionary read from the metadata.
PreparedSnapshot PrepareRimeUserSnapshot(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > kSnapshotLimit) {
    Fail("请选择不超过64 MiB的 Rime 用户词典快照。");
  }
  if (!platform::IsValidUtf8(bytes) || bytes.find('\0') != std::string::npos)
    Fail("快照须为有效 UTF-8 文本。");
  PreparedSnapshot prepared;
  std::map<std::string, std::string, std::less<>> metadata;
  bool first = true, headerDone = false;
  for (std::string_view line : Split(bytes, '\n')) {
    // Only line-break characters are trimmed; removing tabs as well could drop an empty field and
    // change the field count.
    line = Trim(line, "\r\n");
    if (line.empty())
      continue;
    if (first) {
      if (Trim(line) != "# Rime user dictionary") {
        Fail("这不是 Rime 用户词典快照；普通导出文本请使用导入入口。");
      }
      first = false;
      continue;
    }
    if (!headerDone && line.starts_with("#")) {
      headerDone = line == "# no comment";
      if (!line.starts_with("#@"))
        continue;
      // For example "#@/db_name", a tab and "luna" store "luna" under "/db_name". A repeated key
      // makes emplace report false and the snapshot is refused.
      auto parts = Split(line.substr(2), '\t');
      if (parts.size() != 2 || !metadata.emplace(parts[0], parts[1]).second) {
        Fail("快照元数据无效或重复。");
      }
      continue;
    }
    auto fields = Split(line, '\t');
    if (fields.size() != 3 || fields[0].empty() || fields[1].empty()) {
      Fail("快照记录必须包含编码、词条和学习字段。");
    }
    ++prepared.count;
    prepared.deletions += CheckLearningField(fields[2]) < 0;
  }
  // Reached with first still set when the input holds nothing but line breaks.
  if (first)
    Fail("这不是 Rime 用户词典快照；普通导出文本请使用导入入口。");
  auto type = metadata.find("/db_type");
  auto name = metadata.find("/db_name");
  std::string target = name != metadata.end() ? name->second : "";
  // Cuts from the last ".userdb" to the end, so "luna.userdb" and "luna.userdb.txt" both become
  // "luna".
  if (auto cut = target.rfind(".userdb"); cut != std::string::npos)
    target.erase(cut);
  if (type == metadata.end() || type->second != "userdb" ||
      !TLValidRimeUserDictionaryName(target)) {
    Fail("快照词典类型或目标名称无效。");
  }
  prepared.dictionary = target;
  prepared.data = bytes;
  return prepared;
}

}  // namespace tolvane::rime
