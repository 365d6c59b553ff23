#include "user_words/adjustment_file.h"

#include <cerrno>
#include <span>
#include <system_error>

#include "core/table/lexicon/lexicon_text_escape.h"
#include "core/table/settings/atomic_file_write.h"
#include "core/table/settings/utf8_text.h"
#include "core/table/text/utf8.h"
#include "user_words/support/file_bytes.h"
#include "user_words/undo_history.h"

namespace tolvane::user_words {

std::optional<std::filesystem::path> File(const UserWordScope& scope, std::string_view schema) {
  if (!scope.rules.isValidName || !scope.rules.isValidName(schema)) {
    return std::nullopt;
  }
  std::filesystem::path folder = scope.Tables() / std::string(schema);
  std::filesystem::path file = folder / u8"用户调整.txt";
  if (scope.rules.isBuiltin && scope.rules.isBuiltin(schema)) {
    return file;
  }
  std::error_code ignored;
  if (std::filesystem::is_directory(folder, ignored) ||
      std::filesystem::is_regular_file(file, ignored)) {
    return file;
  }
  return std::nullopt;
}

bool Fail(platform::Error* error, std::string_view message) {
  if (error != nullptr) {
    *error = {std::string(kLexiconErrorDomain), 1, std::string(message)};
  }
  return false;
}

std::filesystem::path LockPathOf(const std::filesystem::path& file) {
  std::filesystem::path lock = file;
  lock += ".lock";
  return lock;
}

std::optional<platform::FileLock> LockAdjustmentFile(const std::filesystem::path& file,
                                                     platform::Error* error) {
  try {
    std::optional<platform::FileLock> lock = platform::FileLock::TryAcquire(LockPathOf(file));
    if (!lock) {
      Fail(error, "另一项词库操作正在保存，请稍后重试。");
    }
    return lock;
  } catch (const std::system_error&) {
    Fail(error, "无法打开词库写锁。");
    return std::nullopt;
  }
}

bool IsPrintableCode(std::u16string_view code) {
  for (char16_t unit : code) {
    if (unit < 33 || unit == 127) {
      return false;
    }
  }
  return true;
}

bool HasForbiddenBreak(std::u16string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] == 0 || (word[i] == u'\r' && (i + 1 == word.size() || word[i + 1] != u'\n'))) {
      return true;
    }
  }
  return false;
}

std::u16string FormatRecord(std::u16string_view directive, std::u16string_view code,
                            std::u16string_view word) {
  std::u16string record(directive);
  record += code;
  record += u'\t';
  record += core::EscapeLexiconText(word, false);
  record += u"\r\n";
  return record;
}

bool AppendRecords(const std::optional<std::filesystem::path>& file, std::u16string_view records,
                   platform::Error* error, const Bytes* expected) {
  if (!file) {
    return Fail(error, "请选择原生输入方案。");
  }
  std::error_code folderError;
  std::filesystem::create_directories(file->parent_path(), folderError);
  if (folderError) {
    return FailPosix(error, folderError.value());
  }
  std::optional<platform::FileLock> lock = LockAdjustmentFile(*file, error);
  if (!lock) {
    return false;
  }
  std::optional<Bytes> before = ReadFileBytes(*file, error);
  if (!before) {
    return false;
  }
  if (expected != nullptr && *expected != *before) {
    return Fail(error, "用户词库已被修改，请刷新列表后重新生成；整批未保存。");
  }
  std::optional<std::u16string> current = core::DecodeStrictUtf8(std::as_bytes(std::span(*before)));
  if (!current) {
    return FailPosix(error, EILSEQ);
  }
  std::u16string appended;
  if (!current->empty() && current->back() != u'\n' && current->back() != u'\r') {
    appended = u"\r\n";
  }
  appended += records;
  // The separator counts: a file this writer leaves must stay listable.
  if (current->size() + appended.size() > kAdjustmentTextLimit) {
    return Fail(error, "用户调整文件过大，未改写原文件。");
  }
  Bytes after = *before;
  std::vector<std::uint8_t> tail = core::EncodeUtf8Text(appended, false);
  after.insert(after.end(), tail.begin(), tail.end());
  if (!core::WriteFileAtomically(*file, after)) {
    return FailPosix(error, errno);
  }
  RememberChange(*file, std::move(*before), std::move(after), records);
  return true;
}

}  // namespace tolvane::user_words
