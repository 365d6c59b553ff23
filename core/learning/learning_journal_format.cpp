// Text form of the learning journal: rows, dates, fields and the parse of a whole journal.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "core/learning/learning_policy.h"
#include "core/learning/learning_text.h"
#include "core/learning/sentence_learning_store.h"

namespace tolvane::core {
namespace {

// Latest time whose year still has the four digits that readDate requires; date() refuses anything
// above it.
constexpr std::int64_t kLastTime = 253402300799;  // 9999-12-31T23:59:59Z
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kLearn = "学习";
constexpr std::string_view kUndo = "撤销";
constexpr std::string_view kClear = "清空";

// An empty field is kept and a line without a tab gives one field, so ParseRow can tell a missing
// column from an empty one.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t begin = 0;;) {
    const std::size_t tab = line.find('\t', begin);
    fields.push_back(line.substr(begin, tab == std::string_view::npos ? tab : tab - begin));
    if (tab == std::string_view::npos)
      return fields;
    begin = tab + 1;
  }
}

// Repeated marks are dropped too, not just the first. intactLength measures what was removed here
// in order to count those bytes in its own result.
std::string_view SkipBoms(std::string_view text) {
  while (text.starts_with(kBom))
    text.remove_prefix(kBom.size());
  return text;
}

std::string_view TrimCarriageReturns(std::string_view line) {
  while (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  return line;
}

// Days from 1970-01-01 to a proleptic Gregorian date (month and day may lie outside their range).
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // January and February count as months 10 and 11 of the preceding year, so a leap day falls at
  // the end of the shifted year. For 1970-01-01 the year becomes 1969, era 4, year of era 369, day
  // of year 306 and day of era 135080; 4 * 146097 + 135080 - 719468 = 0.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Reads `count` digits at `begin` into `out` when they give a value from `least` to `most`.
bool ReadDigits(std::string_view text, std::size_t begin, std::size_t count, std::int64_t least,
                std::int64_t most, std::int64_t& out) {
  out = 0;
  // The index is not checked against the size, so begin + count must lie within text. readDate
  // meets this by testing for a size of 20 first.
  for (std::size_t i = begin; i < begin + count; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return false;
    out = out * 10 + (text[i] - '0');
  }
  return out >= least && out <= most;
}

bool ValidId(std::string_view id) {
  // The limit counts UTF-16 units, not the bytes of the id.
  return !id.empty() && learningUtf16(id).size() <= 128;
}

// One row line: throws the row's error; appends to the journal unless the id was seen before.
void ParseRow(std::string_view line, SentenceLearningStore::Journal& journal) {
  if (line.size() > SentenceLearningStore::kRowLimit) {
    throw std::runtime_error("Learning text row too long");
  }
  const std::vector<std::string_view> f = SplitTabs(line);
  // The column count is tested first, because the indexes up to f[8] below rely on it. The columns
  // stand in the order that row() writes.
  if (f.size() != 9 || !ValidId(f[7]))
    throw std::runtime_error("Invalid learning text row");
  const std::int64_t time = SentenceLearningStore::readDate(f[1]);
  const std::string id(f[7]);
  // The first row with an id wins, whatever its operation. A repeat must still have nine columns,
  // a valid id and a valid date, but its other fields go unchecked.
  if (journal.ids.contains(id))
    return;
  const std::string_view operation = f[0];
  if (operation == kLearn) {
    std::int32_t increment = 0;
    for (const char c : f[5]) {
      // Testing the value before it is multiplied keeps a long digit string from overflowing: "99"
      // stops at its second digit. "12" passes the loop as 12 and is refused by the range check
      // below, as is an empty field, which leaves 0.
      if (c < '0' || c > '9' || increment > 3) {
        throw std::runtime_error("Invalid learning increment");
      }
      increment = increment * 10 + (c - '0');
    }
    if (increment < 1 || increment > 3)
      throw std::runtime_error("Invalid learning increment");
    SentenceLearningEvent event;
    // readField has already refused malformed text, so a count of 0 from learningCharacters can
    // only mean an empty context here. A learning row must also leave the target column empty.
    if (!SentenceLearningStore::readField(f[6], event.policy) ||
        !SentenceLearningStore::readField(f[3], event.code) ||
        !SentenceLearningStore::readField(f[2], event.fragment) ||
        !SentenceLearningStore::readField(f[4], event.context) || event.policy.empty() ||
        event.code.empty() || event.code.size() > 128 || !learningStaticText(event.fragment) ||
        learningCharacters(event.context) > 2 || !f[8].empty()) {
      throw std::runtime_error("Invalid learning text row");
    }
    // Recorded before the policy test, so a row under a retired policy still claims its id
    // although it adds no event.
    journal.ids.insert(id);
    if (IsRetiredLearningPolicy(event.policy))
      return;
    event.id = id;
    event.time = time;
    event.increment = increment;
    journal.events.push_back(std::move(event));
  } else if (operation == kUndo) {
    if (!ValidId(f[8]))
      throw std::runtime_error("Invalid learning operation");
    journal.ids.insert(id);
    // The target need not have been seen yet: parse applies undone ids after the last row, so an
    // undo may stand before the row it cancels.
    journal.undone.emplace(f[8]);
  } else if (operation == kClear) {
    if (!f[8].empty())
      throw std::runtime_error("Invalid learning operation");
    // A clear drops events and pending undos but keeps the ids, so an earlier row repeated after
    // the clear is still skipped as a duplicate.
    journal.ids.insert(id);
    journal.events.clear();
    journal.undone.clear();
  } else {
    throw std::runtime_error("Invalid learning operation");
  }
}

// Whether an unterminated last line can stand in a journal: empty, a comment, or a row that
// parses. Every row ends with LF when written, so such a line is either edited by hand or cut
// short by a crash. An undo row ends in its target id, and a cut id may name another record
// ("x-12" cut to "x-1"), so an unterminated undo row counts as cut.
bool IntactLine(std::string_view line) {
  try {
    // Called only for the exception it may throw; the result is dropped. Without it, a comment
    // line would be accepted with its encoding unchecked.
    learningUtf16(line);
    line = TrimCarriageReturns(line);
    if (line.empty() || line.front() == '#')
      return true;
    // An empty journal knows no ids, so a row that repeats an earlier id is checked in full
    // instead of being skipped.
    SentenceLearningStore::Journal scratch;
    ParseRow(line, scratch);
    return !line.starts_with(kUndo);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::string_view SentenceLearningStore::header() {
  // Both lines start with '#', so parse passes over them.
  return "# 桐整句自学习记录（每条学习行代表一次人工纠正；等级上限10）\n"
         "# 操作\t时间(UTC)\t片段\t编码\t前文\t本次升级\t模式\t记录编号\t撤销目标\n";
}

std::string SentenceLearningStore::date(std::int64_t time) {
  if (time < 0 || time > kLastTime)
    throw std::runtime_error("Invalid learning timestamp");
  const std::time_t seconds = static_cast<std::time_t>(time);
  std::tm parts{};
  if (gmtime_r(&seconds, &parts) == nullptr)
    throw std::runtime_error("Invalid learning timestamp");
  char buffer[96];
  // The range check above keeps the year within four digits, so the result has 20 characters: time
  // 0 gives "1970-01-01T00:00:00Z".
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return buffer;
}

std::int64_t SentenceLearningStore::readDate(std::string_view text) {
  // Shape "YYYY-MM-DDTHH:MM:SSZ" with the field ranges of the date pattern (a second may be a
  // leap second); the round trip through date() rejects days a month does not have.
  std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The size test must stay first, since the fixed positions and ReadDigits are read without
  // further bounds checks.
  const bool shaped =
      text.size() == 20 && text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':' &&
      text[16] == ':' && text[19] == 'Z' && ReadDigits(text, 0, 4, 0, 9999, year) &&
      ReadDigits(text, 5, 2, 1, 12, month) && ReadDigits(text, 8, 2, 1, 31, day) &&
      ReadDigits(text, 11, 2, 0, 23, hour) && ReadDigits(text, 14, 2, 0, 59, minute) &&
      ReadDigits(text, 17, 2, 0, 61, second);
  if (!shaped)
    throw std::runtime_error("Invalid learning date");
  const std::int64_t time =
      DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  // "2023-02-30T00:00:00Z" passes the shape test, but its day count is that of 2 March, so date()
  // returns other text and the input is refused.
  if (time < 0 || date(time) != text)
    throw std::runtime_error("Invalid learning date");
  return time;
}

bool SentenceLearningStore::readField(std::string_view text, std::u16string& out) {
  std::u16string value;
  try {
    value = editableValue(text);
  } catch (const std::exception&) {
    return false;
  }
  if (value.size() > 512 || !learningWellFormed(value))
    return false;
  out = std::move(value);
  return true;
}

std::string SentenceLearningStore::row(std::string_view operation, std::string_view id,
                                       std::int64_t time, std::u16string_view fragment,
                                       std::u16string_view code, std::u16string_view context,
                                       int increment, std::u16string_view policy,
                                       std::string_view target) {
  std::string line(operation);
  // The list order is the column order ParseRow indexes. Text fields are escaped so that a tab or
  // line break inside them cannot split the row; operation, id and target are written as given and
  // must contain neither. A time outside the range of date() throws.
  for (const std::string& field :
       {date(time), editableField(fragment), editableField(code), editableField(context),
        std::to_string(increment), editableField(policy), std::string(id), std::string(target)}) {
    line += '\t';
    line += field;
  }
  line += '\n';
  return line;
}

// Returns how many leading bytes to keep. Text ending in LF is kept whole without looking at its
// rows; otherwise only the last line is judged, so "A\nB" gives 2 when B is cut short and 3 when
// it is intact.
std::size_t SentenceLearningStore::intactLength(std::string_view text) {
  if (text.empty() || text.back() == '\n')
    return text.size();
  // The byte count of the leading marks. When there is no LF, the only line begins after them, and
  // they are kept even if that line is dropped.
  const std::size_t start = text.size() - SkipBoms(text).size();
  const std::size_t lastBreak = text.rfind('\n');
  const std::size_t lineBegin = lastBreak == std::string_view::npos ? start : lastBreak + 1;
  return IntactLine(text.substr(lineBegin)) ? text.size() : lineBegin;
}

SentenceLearningStore::Journal SentenceLearningStore::parse(std::string_view text, bool trim) {
  // The cut comes before the encoding check, because a torn last line may end inside a multi-byte
  // character and would otherwise make the whole journal fail.
  text = text.substr(0, intactLength(text));
  learningUtf16(text);
  text = SkipBoms(text);
  Journal journal;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = TrimCarriageReturns(text.substr(0, end));
    // For a last line without LF, end equals the size and end + 1 would run past the text, hence
    // the minimum.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty() || line.front() == '#')
      continue;
    ParseRow(line, journal);
  }
  // Done after all rows are read, so the order of an undo and its target does not matter, and
  // before trimming, so undone events take no room under the limit.
  std::erase_if(journal.events, [&](const SentenceLearningEvent& event) {
    return journal.undone.contains(event.id);
  });
  if (trim && journal.events.size() > kEventLimit) {
    // Drops from the front, so the events latest in row order remain, whatever their times. The
    // ids and undone sets are not trimmed.
    journal.events.erase(journal.events.begin(),
                         journal.events.end() - static_cast<std::ptrdiff_t>(kEventLimit));
  }
  return journal;
}

}  // namespace tolvane::core
