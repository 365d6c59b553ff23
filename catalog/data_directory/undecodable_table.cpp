#include "catalog/data_directory/undecodable_table.h"

#include <algorithm>
#include <functional>
#include <span>
#include <string>

#include "catalog/data_directory/data_layout_support.h"
#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/lexicon/user_adjustment.h"
#include "core/table/text/regular_file.h"
#include "platform/set_aside_file.h"

namespace tolvane::catalog {
namespace {

namespace fs = std::filesystem;

bool ControlUnit(unsigned unit) {
  return unit < 0x20 && (unit < 0x09 || unit > 0x0D);
}

// Bytes that text in UTF-8 never holds; UTF-16 and UTF-32 text holds some of them too, so these
// only say that the decoded text needs a look.
bool SuspiciousBytes(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return ControlUnit(byte) || byte == 0xC0 || byte == 0xC1 || byte >= 0xF5;
  });
}

bool NoText(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char16_t unit) { return ControlUnit(unit) || unit == u'\uFFFD'; });
}

// Whether a line gives a row under a code that is text itself.
bool HasCodedRow(std::u16string_view text, const fs::path& file) {
  core::LexiconLineParser parser(!core::IsYamlLexiconFile(file), u"+", u"-");
  bool coded = false;
  core::SplitLexiconLines(text, [&](std::u16string_view line) {
    if (coded)
      return;
    for (const core::LexiconRow& row : parser.Parse(line))
      coded = coded || (!row.code.empty() && !NoText(row.code));
  });
  return coded;
}

// A table that begins as UTF-8 text is kept without a look at the rest, so the tables of a
// start are not all read twice.
constexpr std::size_t kHeadBytes = 4096;

bool HasAdjustmentRecord(std::u16string_view text) {
  bool found = false;
  core::SplitLexiconLines(
      text, [&](std::u16string_view line) { found = found || core::IsAdjustmentRecord(line); });
  return found;
}

// Whether `file` is no text and `useful` finds nothing of use in what it decodes to.
bool Undecodable(const fs::path& file, const std::function<bool(std::u16string_view)>& useful) {
  if (!SuspiciousBytes(core::ReadRegularFileHead(file, kHeadBytes)))
    return false;
  const core::RegularFileRead read = core::TryReadRegularFile(file, kWholeFileLimit);
  if (!read || !SuspiciousBytes(read.bytes))
    return false;
  const std::u16string text =
      core::DecodeLexiconBytes(std::as_bytes(std::span(read.bytes)), core::TextBomPolicy::Standard);
  return NoText(text) && !useful(text);
}

}  // namespace

std::optional<fs::path> TLSetAsideUndecodableTable(const fs::path& file) {
  if (!Undecodable(file, [&file](std::u16string_view text) { return HasCodedRow(text, file); }))
    return std::nullopt;
  return platform::SetAsideForUser(file, "码表", "不是可读的文本，也没有编码词条");
}

std::optional<fs::path> TLSetAsideUndecodableAdjustments(const fs::path& file) {
  if (!Undecodable(file, HasAdjustmentRecord))
    return std::nullopt;
  return platform::SetAsideForUser(file, "用户调整文件", "不是可读的文本，也没有调整记录");
}

}  // namespace tolvane::catalog
