/*
 * Turns requests to add, delete, reorder, import or batch-replace user words into directive
 * records and appends them to one schema's adjustment file; nothing here edits a record already
 * written. Single changes pass through PrepareUserWordChange, batches through AppendBatchRecord,
 * and both finish their checks before AppendRecords is called, so a refused request writes
 * nothing. Listing goes the other way: the file's bytes are decoded as strict UTF-8 and the
 * records replayed to find which words remain. The batch operation uses the same replay on the
 * caller's snapshot to check its removals.
 */
#include "user_words/user_word_store.h"

#include <algorithm>
#include <exception>
#include <span>

#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/lexicon/user_adjustment.h"
#include "core/table/text/text_primitives.h"
#include "platform/text/utf8.h"
#include "user_words/support/file_bytes.h"
#include "user_words/word_import.h"

namespace tolvane::user_words {

namespace {

constexpr char kEntryMessage[] =
    "请选择原生方案，填写有效编码（最多 99 字符）和词条（最多 4096 字符）。";
constexpr char kCodeMessage[] = "编码不能包含空白或控制字符。";

// Lengths are UTF-16 code units, so a character outside the Basic Multilingual Plane uses up two
// of the limit.
bool ValidLength(std::u16string_view text, std::size_t limit) {
  return !text.empty() && text.size() <= limit;
}

// Appends the records of one batch entry; false with the entry's message.
bool AppendBatchRecord(std::u16string& text, std::u16string_view directive, const ListedWord& entry,
                       platform::Error* error) {
  // The length and character checks apply to the normalised code, because that is the form written
  // to the record.
  std::u16string code = core::NormalizeCode(entry.code);
  if (!ValidLength(code, kMaxCodeLength) || !ValidLength(entry.word, kMaxWordLength)) {
    return Fail(error, "编码需为 1–99 字符，词条需为 1–4096 字符。");
  }
  if (!IsPrintableCode(code)) {
    return Fail(error, kCodeMessage);
  }
  if (HasForbiddenBreak(entry.word)) {
    return Fail(error, "词条不能包含空字符或独立回车。");
  }
  // The record is appended before the total is measured, so after a failure `text` already holds
  // the excess; the caller must drop it rather than write it.
  text += FormatRecord(directive, code, entry.word);
  if (text.size() > kAdjustmentTextLimit) {
    return Fail(error, "所选词条过多，整批未保存。");
  }
  return true;
}

// The bytes of the schema's user-word file; empty when it has none yet.
std::optional<Bytes> SchemaFileBytes(const UserWordScope& scope, std::string_view schema,
                                     platform::Error* error) {
  std::optional<std::filesystem::path> file = File(scope, schema);
  if (!file) {
    Fail(error, "请选择原生输入方案。");
    return std::nullopt;
  }
  return ReadFileBytes(*file, error);
}

}  // namespace

std::optional<PreparedChange> PrepareUserWordChange(
    const UserWordScope& scope, std::string_view schema, std::u16string_view code,
    std::u16string_view word, bool remove, platform::Error* error, std::u16string_view directive,
    std::size_t repeat) {
  std::optional<std::filesystem::path> file = File(scope, schema);
  std::u16string normalized = core::NormalizeCode(code);
  // Deletions and directives name a word that already exists in its final form. Parsing it again
  // as an entry token could change it, and the record would then refer to a different word.
  bool verbatim = remove || !directive.empty();
  std::u16string entry = verbatim ? std::u16string(word) : core::ParseLexiconEntryToken(word);
  // A schema without a file, a bad code length and a bad word length share one message, which
  // covers all three fields.
  if (!file || !ValidLength(normalized, kMaxCodeLength) || !ValidLength(entry, kMaxWordLength)) {
    Fail(error, kEntryMessage);
    return std::nullopt;
  }
  if (!IsPrintableCode(normalized)) {
    Fail(error, kCodeMessage);
    return std::nullopt;
  }
  if (HasForbiddenBreak(entry)) {
    Fail(error, "词条不能包含空字符或独立回车，请使用 \\n 表示换行。");
    return std::nullopt;
  }
  // An explicit directive wins over `remove`; the flag chooses between deleting and adding only
  // when `directive` is empty.
  std::u16string_view chosen = !directive.empty() ? directive
                               : remove           ? std::u16string_view(kDeleteDirective)
                                                  : std::u16string_view(kAddDirective);
  std::u16string record = FormatRecord(chosen, normalized, entry);
  // Dividing the limit avoids computing record.size() * repeat, which could overflow for a huge
  // `repeat`. With a limit of 1000 and a record of 30 units, 33 copies pass (990 units) and 34 are
  // refused. The reserve below can then multiply without wrapping.
  if (repeat == 0 || repeat > kAdjustmentTextLimit / record.size()) {
    Fail(error, "用户调整记录过大。");
    return std::nullopt;
  }
  PreparedChange change{std::move(*file), {}};
  change.records.reserve(record.size() * repeat);
  for (std::size_t i = 0; i < repeat; ++i) {
    change.records += record;
  }
  return change;
}

std::optional<PreparedChange> PrepareUserWordAdjustment(
    const UserWordScope& scope, std::string_view schema, std::u16string_view code,
    std::u16string_view word, std::u16string_view directive, platform::Error* error,
    std::size_t repeat) {
  // The add directive is refused here on purpose of the check: adjustments work on existing
  // candidates, and additions have to go through the path that parses the entry token.
  if (directive != kTopDirective && directive != kForwardDirective &&
      directive != kDeleteDirective) {
    Fail(error, "无效的候选调整操作。");
    return std::nullopt;
  }
  // `remove` can stay false even for a deletion, since the non-empty directive decides the record
  // and also keeps the word verbatim.
  return PrepareUserWordChange(scope, schema, code, word, false, error, directive, repeat);
}

bool ChangeUserWord(const UserWordScope& scope, std::string_view schema, std::u16string_view code,
                    std::u16string_view word, bool remove, platform::Error* error,
                    std::u16string_view directive, std::size_t repeat) {
  std::optional<PreparedChange> change =
      PrepareUserWordChange(scope, schema, code, word, remove, error, directive, repeat);
  // The append runs only if preparation succeeded, so `error` keeps the message of the step that
  // failed.
  return change && AppendRecords(change->file, change->records, error);
}

bool TLSaveUserWord(const UserWordScope& scope, std::string_view schema, std::u16string_view code,
                    std::u16string_view word, platform::Error* error) {
  return ChangeUserWord(scope, schema, code, word, false, error);
}

bool TLDeleteUserWord(const UserWordScope& scope, std::string_view schema, std::u16string_view code,
                      std::u16string_view word, platform::Error* error) {
  return ChangeUserWord(scope, schema, code, word, true, error);
}

bool TLAdjustUserWord(const UserWordScope& scope, std::string_view schema, std::u16string_view code,
                      std::u16string_view word, std::u16string_view directive,
                      platform::Error* error, std::size_t repeat) {
  std::optional<PreparedChange> change =
      PrepareUserWordAdjustment(scope, schema, code, word, directive, error, repeat);
  return change && AppendRecords(change->file, change->records, error);
}

std::optional<std::vector<ListedWord>> ListWordsFromText(std::u16string_view text,
                                                         platform::Error* error) {
  if (text.size() > kAdjustmentTextLimit) {
    Fail(error, "用户调整文件过大，无法加载列表。");
    return std::nullopt;
  }
  std::vector<ListedWord> words;
  try {
    // Lines end at CR, LF and CR LF only, exactly as the engine reads the file.
    std::vector<std::u16string> lines;
    core::SplitLexiconLines(text, [&](std::u16string_view line) { lines.emplace_back(line); });
    std::vector<core::AssembledRow> rows;
    // Replaying onto an empty table leaves just what the records themselves add. A word added and
    // later deleted drops out, and a schema's own table never shows up in the list.
    core::ApplyAdjustments(rows, lines);
    for (const core::AssembledRow& row : rows) {
      for (const std::u16string& candidate : row.candidates) {
        words.push_back({row.code, candidate});
      }
    }
  } catch (const std::exception&) {
    // Parser exceptions stop here and become an ordinary failure, which keeps the no-throw promise
    // made to callers.
    Fail(error, "用户词库无法解析，原文件保持不变。");
    return std::nullopt;
  }
  // TLBatchReplaceUserWords runs a binary search on this list, so the order must remain the one
  // given by ListedWord's operator<.
  std::sort(words.begin(), words.end());
  return words;
}

std::optional<std::vector<ListedWord>> TLListUserWords(const UserWordScope& scope,
                                                       std::string_view schema,
                                                       platform::Error* error) {
  std::optional<Bytes> bytes = SchemaFileBytes(scope, schema, error);
  if (!bytes) {
    return std::nullopt;
  }
  std::optional<std::u16string> text = platform::DecodeStrictUtf8(std::as_bytes(std::span(*bytes)));
  if (!text) {
    // Strict decoding refuses malformed bytes instead of replacing them, so a damaged file is
    // reported and not listed with altered words.
    FailPosix(error, EILSEQ);
    return std::nullopt;
  }
  return ListWordsFromText(*text, error);
}

bool TLImportUserWords(const UserWordScope& scope, std::string_view schema,
                       std::u16string_view text, platform::Error* error) {
  std::optional<std::filesystem::path> file = File(scope, schema);
  if (!file) {
    return Fail(error, "请选择原生输入方案。");
  }
  std::optional<std::u16string> records = TLValidateUserWordImport(text, error);
  if (!records) {
    return false;
  }
  // What gets written is the validator's output, not the text passed in.
  return AppendRecords(file, *records, error);
}

std::optional<Bytes> TLUserWordBackup(const UserWordScope& scope, std::string_view schema,
                                      platform::Error* error) {
  std::optional<Bytes> bytes = SchemaFileBytes(scope, schema, error);
  if (!bytes) {
    return std::nullopt;
  }
  std::optional<std::u16string> text = platform::DecodeStrictUtf8(std::as_bytes(std::span(*bytes)));
  // Decoding serves only as a check, with the size counted in UTF-16 units; the caller receives
  // the original bytes untouched.
  if (!text || text->size() > kAdjustmentTextLimit) {
    Fail(error, "用户调整文件无效或过大，未导出。");
    return std::nullopt;
  }
  return bytes;
}

bool TLBatchReplaceUserWords(const UserWordScope& scope, std::string_view schema,
                             const std::vector<ListedWord>& removals,
                             const std::vector<ListedWord>& additions, const Bytes* expected,
                             platform::Error* error) {
  // The entry limit applies to each list separately, and one of the two may be empty.
  if ((removals.empty() && additions.empty()) || removals.size() > kMaxBatchEntries ||
      additions.size() > kMaxBatchEntries) {
    return Fail(error, "请选择 1 至 10000 条用户词条。");
  }
  // Without a snapshot the removals are not looked up at all, and a deletion may name a word that
  // is not listed.
  if (expected != nullptr) {
    std::optional<std::u16string> snapshot =
        platform::DecodeStrictUtf8(std::as_bytes(std::span(*expected)));
    if (!snapshot) {
      return Fail(error, "用户词库快照不是有效 UTF-8。");
    }
    // The snapshot is listed by the same routine that TLListUserWords uses, so a removal taken
    // from that list compares equal code for code and word for word.
    std::optional<std::vector<ListedWord>> listed = ListWordsFromText(*snapshot, error);
    if (!listed) {
      return false;
    }
    for (const ListedWord& removal : removals) {
      if (!std::binary_search(listed->begin(), listed->end(), removal)) {
        return Fail(error, "所选词条已发生变化，请刷新列表后重试；整批未保存。");
      }
    }
  }
  // All records are collected before the single append, so one bad entry leaves the file as it
  // was. Removals come first: a pair present in both lists is deleted and then added again when
  // the records are replayed.
  std::u16string text;
  for (const ListedWord& removal : removals) {
    if (!AppendBatchRecord(text, kDeleteDirective, removal, error)) {
      return false;
    }
  }
  for (const ListedWord& addition : additions) {
    if (!AppendBatchRecord(text, kAddDirective, addition, error)) {
      return false;
    }
  }
  return AppendRecords(File(scope, schema), text, error, expected);
}

bool TLBatchUserWordChanges(const UserWordScope& scope, std::string_view schema,
                            const std::vector<ListedWord>& removals,
                            const std::optional<ListedWord>& addition, platform::Error* error) {
  std::vector<ListedWord> additions;
  if (addition) {
    additions.push_back(*addition);
  }
  // Passing no snapshot skips the check for concurrent changes; a call with neither removals nor
  // an addition is refused there.
  return TLBatchReplaceUserWords(scope, schema, removals, additions, nullptr, error);
}

}  // namespace tolvane::user_words
