/*
 * Turns the text of a word table into normalised add records, or checks text that already holds
 * records, and gives up the whole batch at the first bad line. A conversion feeds its lines in
 * order to one Conversion object, which gathers weighted rows. The rows are then ordered, joined
 * and passed through the same validator that serves record text directly, so both routes end in
 * the same checks. For Rime input the header must be complete before the first body line, because
 * it decides the columns and whether weights are read at all.
 */
#include "user_words/word_import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "core/table/lexicon/lexicon_text_escape.h"
#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/text/text_primitives.h"
#include "user_words/adjustment_file.h"
#include "user_words/support/file_bytes.h"

namespace tolvane::user_words {

namespace {

constexpr std::u16string_view kDirectives[] = {kAddDirective, kDeleteDirective, kTopDirective,
                                               kForwardDirective};
constexpr double kNonPositiveLogWeight = -36.04365338911715;  // log(2^-52)

// Passes on the result of Fail, so a caller can report the line and stop in one statement.
bool FailAt(platform::Error* error, std::string_view before, std::size_t line,
            std::string_view after) {
  return Fail(error, std::string(before) + std::to_string(line) + std::string(after));
}

std::u16string_view TrimSpacesAndTabs(std::u16string_view text) {
  std::size_t start = text.find_first_not_of(u" \t");
  if (start == std::u16string_view::npos) {
    return {};
  }
  // The last search cannot come back empty-handed, since a character other than space and tab was
  // found above.
  return text.substr(start, text.find_last_not_of(u" \t") - start + 1);
}

std::u16string_view TrimTrailingWhiteSpace(std::u16string_view text) {
  while (!text.empty() && core::IsDotNetWhiteSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Keeps empty fields so that column numbers stay true: "a", TAB, TAB, "b" gives three parts, and
// an empty text gives one empty part. The parts are views into the text and must not outlive it.
std::vector<std::u16string_view> SplitAt(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
    if (end == std::u16string_view::npos) {
      return parts;
    }
    start = end + 1;
  }
}

// Expects a code that has already been through NormalizeCode; the length is counted in UTF-16
// units.
bool ValidCode(std::u16string_view code) {
  return !code.empty() && code.size() <= kMaxCodeLength && IsPrintableCode(code);
}

// The state of one conversion.
class Conversion {
 public:
  // A native table has no header, so it starts in the body and ReachedBody holds from the outset.
  // The options are kept by reference and must outlive this object.
  Conversion(bool rime, platform::Error* error, const ConversionOptions& options)
      : rime_(rime), inBody_(!rime), error_(error), options_(options), parser_(true, u"+", u"-") {}

  bool Line(std::u16string_view line, std::size_t number);
  bool ReachedBody() const { return inBody_; }
  // Meaningful only once the header has been read; until then it is false, as it is throughout a
  // native conversion.
  bool SortByWeight() const { return sortByWeight_; }
  std::vector<ConversionRow>& Rows() { return rows_; }

 private:
  bool HeaderLine(std::u16string_view line);
  bool NativeLine(std::u16string_view line, std::size_t number);
  bool RimeLine(std::u16string_view line, std::size_t number);
  std::optional<double> RimeWeight(const std::vector<std::u16string_view>& fields,
                                   std::size_t number);
  bool AddRow(std::u16string_view code, std::u16string_view text, double weight,
              std::size_t number);

  bool rime_;
  bool inBody_;
  platform::Error* error_;
  const ConversionOptions& options_;
  core::LexiconLineParser parser_;
  std::u16string header_;
  std::size_t textColumn_ = 0;
  std::size_t codeColumn_ = 1;
  RimeImportOrder order_;
  bool sortByWeight_ = false;
  // True while lines starting with "#" are skipped in a Rime body; the line "# no comment" turns
  // it off for the rest of the text.
  bool comments_ = true;
  // Running total of the record sizes, compared with kImportTextLimit as each row is added.
  std::size_t length_ = 0;
  std::vector<ConversionRow> rows_;
};

bool Conversion::Line(std::u16string_view line, std::size_t number) {
  if (!inBody_) {
    return HeaderLine(line);
  }
  return rime_ ? RimeLine(line, number) : NativeLine(line, number);
}

// Collects lines until one that is "..." after trimming, and only then has the columns and order
// read from them. The separator itself is not stored, and each stored line counts one extra unit
// for its line feed towards the limit.
bool Conversion::HeaderLine(std::u16string_view line) {
  if (core::TrimText(line) == u"...") {
    if (!ImportColumns(header_, textColumn_, codeColumn_, error_, nullptr, order_)) {
      return false;
    }
    // An override wins even when it is false. The choice must be settled before the first body
    // line, because RimeWeight depends on it.
    sortByWeight_ = options_.sortOverride.value_or(order_.sortByWeight);
    inBody_ = true;
    return true;
  }
  header_ += line;
  header_ += u'\n';
  if (header_.size() > kRimeHeaderLimit) {
    return Fail(error_, "Rime 字典文件头超过 64 Ki 字符，未导入。");
  }
  return true;
}

bool Conversion::NativeLine(std::u16string_view line, std::size_t number) {
  std::u16string_view trimmed = core::TrimText(line);
  if (trimmed.empty() || trimmed.front() == u'#' || core::StripInlineComment(line).empty()) {
    return true;
  }
  std::vector<core::LexiconRow> rows = parser_.Parse(line);
  if (rows.empty()) {
    // A line with content but no rows is an error. The empty code cannot pass ValidCode, so AddRow
    // reports the line with its usual message.
    return AddRow({}, {}, 0, number);
  }
  for (const core::LexiconRow& row : rows) {
    if (!AddRow(row.code, row.text, row.weight, number)) {
      return false;
    }
  }
  return true;
}

bool Conversion::RimeLine(std::u16string_view line, std::size_t number) {
  // Only the end is trimmed: a leading TAB marks an empty first field, and dropping it would shift
  // every column.
  line = TrimTrailingWhiteSpace(line);
  if (line.empty()) {
    return true;
  }
  if (comments_ && line.front() == u'#') {
    comments_ = line != u"# no comment";
    return true;
  }
  std::vector<std::u16string_view> fields = SplitAt(line, u'\t');
  // Read before the column check, so a bad weight is reported ahead of a missing text or code.
  std::optional<double> weight = RimeWeight(fields, number);
  if (!weight) {
    return false;
  }
  if (textColumn_ >= fields.size() || codeColumn_ >= fields.size()) {
    return AddRow({}, {}, 0, number);
  }
  return AddRow(fields[codeColumn_], fields[textColumn_], *weight, number);
}

// An explicit weight replaces the preset one, while a percentage scales it. With a preset of 200,
// "50" gives 50, "50%" gives 200 * 50 / 100 = 100, and an empty field gives 200. Without a preset
// the base is 0, so any percentage gives 0.
std::optional<double> Conversion::RimeWeight(const std::vector<std::u16string_view>& fields,
                                             std::size_t number) {
  // The weight column is not looked at when file order is kept, so a malformed number there does
  // not stop the import.
  if (!sortByWeight_) {
    return 0.0;
  }
  double weight = 0;
  // The text column is checked here as well because RimeLine tests the columns only after this
  // call.
  if (options_.presetWeights != nullptr && textColumn_ < fields.size()) {
    auto preset = options_.presetWeights->find(std::u16string(fields[textColumn_]));
    if (preset != options_.presetWeights->end()) {
      weight = preset->second;
    }
  }
  if (!order_.weightColumn || *order_.weightColumn >= fields.size()) {
    return weight;
  }
  std::u16string_view value = core::TrimText(fields[*order_.weightColumn]);
  if (value.empty()) {
    return weight;
  }
  bool percent = value.back() == u'%';
  std::optional<double> parsed =
      ParseRimeNumber(percent ? value.substr(0, value.size() - 1) : value);
  if (!parsed) {
    FailAt(error_, "第 ", number, " 行Rime权重不是有限数值或有效百分比，整批未导入。");
    return std::nullopt;
  }
  if (!percent) {
    return *parsed;
  }
  double scaled = weight * *parsed / 100;
  // Both factors are finite, but their product can still overflow.
  if (!std::isfinite(scaled)) {
    Fail(error_, "Rime预设权重计算溢出，整批未导入。");
    return std::nullopt;
  }
  return scaled;
}

bool Conversion::AddRow(std::u16string_view rawCode, std::u16string_view text, double weight,
                        std::size_t number) {
  std::u16string code = core::NormalizeCode(rawCode);
  // The view's length is given explicitly because its first character is NUL, which would
  // otherwise end the literal. CR has to be refused here, as EscapeImportWord leaves it unchanged.
  bool valid = ValidCode(code) && !text.empty() && text.size() <= kMaxWordLength &&
               text.find_first_of(std::u16string_view(u"\0\r", 2)) == std::u16string_view::npos &&
               !(rime_ && text.find(core::kCandidateEntrySeparator) != std::u16string_view::npos);
  std::u16string escaped = EscapeImportWord(text);
  // The word must survive escaping and reading back unchanged, or the import would store a
  // different word. A Rime word that fails gets its own message; a native one falls through to the
  // general message below.
  if (valid && core::ParseLexiconEntryToken(escaped) != text) {
    if (rime_) {
      return FailAt(error_, "第 ", number,
                    " 行词条无法由原生码表无损表示（可能含别名标记或保留文本）；整批未导入。");
    }
    valid = false;
  }
  if (!valid) {
    return FailAt(error_, "第 ", number,
                  " 行不是包含有效编码和词条的码表记录；整批未导入。请检查所选格式。");
  }
  std::u16string record = FormatRecord(kAddDirective, code, text);
  // Counted before the row is stored, so the kept rows never exceed the limit together; a total of
  // exactly the limit passes.
  length_ += record.size();
  if (length_ > kImportTextLimit) {
    return Fail(error_, "转换后的词条记录超过 8 Mi 字符，整批未导入。");
  }
  rows_.push_back({weight, std::move(record)});
  return true;
}

}  // namespace

std::optional<double> ParseRimeNumber(std::u16string_view text) {
  std::string ascii;
  for (char16_t unit : text) {
    // Refused before the cast below, which would cut a wider unit down to some unrelated
    // character.
    if (unit > 0x7F) {
      return std::nullopt;
    }
    ascii.push_back(static_cast<char>(unit));
  }
  const char* first = ascii.data();
  // from_chars does not accept a leading plus sign, so it is stepped over.
  if (!ascii.empty() && ascii.front() == '+') {
    ++first;
  }
  double value = 0;
  auto [end, failure] = std::from_chars(first, ascii.data() + ascii.size(), value);
  // The end check refuses trailing characters, as in "12x". The finite check is needed because
  // from_chars also reads "inf" and "nan".
  if (failure != std::errc() || end != ascii.data() + ascii.size() || first == end ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The backslash is escaped too, so a word that really contains a backslash followed by "t" stays
// distinct from one with a TAB.
std::u16string EscapeImportWord(std::u16string_view word) {
  std::u16string out;
  out.reserve(word.size());
  for (char16_t unit : word) {
    switch (unit) {
      case u'\t':
        out += u"\\t";
        break;
      case u'\n':
        out += u"\\n";
        break;
      case u' ':
        out += u"\\s";
        break;
      case u'\\':
        out += u"\\\\";
        break;
      default:
        out.push_back(unit);
    }
  }
  return out;
}

std::optional<std::u16string> TLValidateUserWordImport(std::u16string_view text,
                                                       platform::Error* error) {
  if (text.size() > kImportTextLimit) {
    Fail(error, "请选择不超过 8 Mi 字符的 UTF-8 词库文件。");
    return std::nullopt;
  }
  if (!text.empty() && text.front() == u'\uFEFF') {
    text.remove_prefix(1);
  }
  std::u16string records;
  std::size_t number = 0;
  bool ok = true;
  // Lines end at CR, LF and CR LF only, exactly as the engine reads the file.
  core::SplitLexiconLines(text, [&](std::u16string_view raw) {
    // Blank and comment lines count as well, so the number in a message matches the line in the
    // text.
    ++number;
    // The callback returns nothing and so cannot end the walk; skipping the remaining lines keeps
    // the first error message.
    if (!ok) {
      return;
    }
    std::u16string_view line = TrimSpacesAndTabs(raw);
    if (line.empty() || line.front() == u'#') {
      return;
    }
    std::u16string_view directive = kAddDirective;
    for (std::u16string_view known : kDirectives) {
      if (line.starts_with(known)) {
        directive = known;
        line.remove_prefix(known.size());
        break;
      }
    }
    std::vector<std::u16string_view> parts = SplitAt(line, u'\t');
    std::u16string code = parts.size() == 2 ? core::NormalizeCode(parts[0]) : std::u16string();
    // An unknown directive, also one that only normalising the code brings to the front.
    if (parts.size() != 2 || line.starts_with(u'{') || code.starts_with(u'{')) {
      ok = FailAt(error, "第 ", number, " 行格式无效，需要编码、Tab、词条；整批未导入。");
      return;
    }
    // The limits apply to the decoded word, while the record below keeps the token as written, so
    // its escapes stay intact.
    std::u16string word = core::ParseLexiconEntryToken(parts[1]);
    if (!ValidCode(code) || word.empty() || word.size() > kMaxWordLength ||
        HasForbiddenBreak(word)) {
      ok = FailAt(error, "第 ", number, " 行编码或词条无效；整批未导入。");
      return;
    }
    records += directive;
    records += code;
    records += u'\t';
    records += parts[1];
    records += u"\r\n";
  });
  if (!ok) {
    return std::nullopt;
  }
  if (records.empty()) {
    Fail(error, "文件没有可导入的词条调整记录。");
    return std::nullopt;
  }
  return records;
}

std::optional<std::u16string> TLConvertLexiconImport(std::u16string_view text, bool rime,
                                                     platform::Error* error) {
  return ConvertLexiconImport(text, rime, error);
}

std::optional<std::u16string> ConvertLexiconImport(std::u16string_view text, bool rime,
                                                   platform::Error* error,
                                                   const ConversionOptions& options) {
  if (text.size() > kImportTextLimit) {
    Fail(error, "请选择不超过 8 Mi 字符的 UTF-8 码表。");
    return std::nullopt;
  }
  if (!text.empty() && text.front() == u'\uFEFF') {
    text.remove_prefix(1);
  }
  Conversion conversion(rime, error, options);
  std::vector<std::u16string> lines = core::SplitTextLines(text);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    std::size_t number = index + 1;
    if (options.cancel && (number == 1 || number % kCancelCheckInterval == 0) &&
        !options.cancel()) {
      Fail(error, "已取消词库转换，未导入任何词条。");
      return std::nullopt;
    }
    if (!conversion.Line(lines[index], number)) {
      return std::nullopt;
    }
  }
  std::vector<ConversionRow>& rows = conversion.Rows();
  // Rows meant for the caller are neither sorted nor cleared of duplicates here;
  // PrepareRimeImportRows can do both on the collected list.
  if (options.rows == nullptr) {
    if (rime) {
      PrepareRimeImportRows(rows, conversion.SortByWeight());
    } else {
      // A stable sort leaves entries of equal weight in file order.
      std::stable_sort(
          rows.begin(), rows.end(),
          [](const ConversionRow& a, const ConversionRow& b) { return a.weight > b.weight; });
    }
  }
  if (!conversion.ReachedBody()) {
    Fail(error, "Rime 字典缺少正文分隔行（...），未导入。");
    return std::nullopt;
  }
  // Must be built before the rows are moved out below, since moving leaves their record strings
  // unspecified.
  std::u16string joined;
  for (const ConversionRow& row : rows) {
    joined += row.record;
  }
  if (options.rows != nullptr) {
    std::move(rows.begin(), rows.end(), std::back_inserter(*options.rows));
  }
  // Has to come before the validator, which treats a text without records as a failure.
  if (options.allowEmpty && joined.empty()) {
    return joined;
  }
  return TLValidateUserWordImport(joined, error);
}

// Records are compared without their weights, so a repeated record keeps the weight of its first
// appearance even if a later one is higher.
void PrepareRimeImportRows(std::vector<ConversionRow>& rows, bool sortByWeight) {
  std::unordered_set<std::u16string_view> seen;
  std::vector<bool> first(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    first[i] = seen.insert(rows[i].record).second;
  }
  // The set holds views into the records, which moving the rows would invalidate. Hence one pass
  // marks first appearances and a second one moves.
  seen.clear();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // For records A, B, A, C the third is skipped, and C at index 3 moves to index 2, leaving
    // three. The comparison also avoids moving a row onto itself.
    if (first[i] && kept++ != i) {
      rows[kept - 1] = std::move(rows[i]);
    }
  }
  rows.resize(kept);
  if (!sortByWeight) {
    return;
  }
  for (ConversionRow& row : rows) {
    row.weight = row.weight > 0 ? std::log(row.weight) : kNonPositiveLogWeight;
  }
  std::stable_sort(rows.begin(), rows.end(), [](const ConversionRow& a, const ConversionRow& b) {
    return a.weight > b.weight;
  });
}

}  // namespace tolvane::user_words
