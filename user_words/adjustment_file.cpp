/*
 * Appends records to an adjustment file by reading it under a lock, building the new contents in
 * memory and replacing the file atomically. OpenForAppend does the locked read and the checks,
 * AppendedText applies the size limit, and WithTail builds the new bytes. RememberChange is called
 * only after the write has succeeded. AppendRecords does this for one text; AppendRecordsInOrder
 * stages several and writes once.
 */
#include "user_words/adjustment_file.h"

#include <algorithm>
#include <cerrno>
#include <span>
#include <system_error>
#include <utility>

#include "core/table/lexicon/lexicon_text_escape.h"
#include "core/table/settings/atomic_file_write.h"
#include "core/table/settings/private_folders.h"
#include "core/table/settings/utf8_text.h"
#include "platform/text/utf8.h"
#include "user_words/support/file_bytes.h"
#include "user_words/undo_history.h"

namespace tolvane::user_words {

namespace {

// A queued write waiting for another writer's lock looks again this often.
constexpr std::chrono::milliseconds kLockRetryInterval{20};

}  // namespace

std::optional<std::filesystem::path> File(const UserWordScope& scope, std::string_view schema) {
  // An unset isValidName refuses every schema, and the check runs before the name becomes part of
  // a path. An unset isBuiltin, below, only means that the folder or file must exist.
  if (!scope.rules.isValidName || !scope.rules.isValidName(schema)) {
    return std::nullopt;
  }
  std::filesystem::path folder = scope.Tables() / std::string(schema);
  std::filesystem::path file = folder / u8"用户调整.txt";
  if (scope.rules.isBuiltin && scope.rules.isBuiltin(schema)) {
    return file;
  }
  // With an error code these lookups return false instead of throwing, so a folder that cannot be
  // examined counts as absent.
  std::error_code ignored;
  if (std::filesystem::is_directory(folder, ignored) ||
      std::filesystem::is_regular_file(file, ignored)) {
    return file;
  }
  return std::nullopt;
}

bool Fail(platform::Error* error, std::string_view message) {
  return platform::Fail(error, kLexiconErrorDomain, std::string(message));
}

std::filesystem::path LockPathOf(const std::filesystem::path& file) {
  std::filesystem::path lock = file;
  lock += ".lock";
  return lock;
}

std::optional<platform::FileLock> LockAdjustmentFile(const std::filesystem::path& file,
                                                     platform::Error* error,
                                                     std::chrono::milliseconds patience) {
  try {
    std::optional<platform::FileLock> lock =
        patience > std::chrono::milliseconds::zero()
            ? platform::FileLock::AcquireWithin(LockPathOf(file), patience, kLockRetryInterval)
            : platform::FileLock::TryAcquire(LockPathOf(file));
    // An empty result means that the lock is held elsewhere; failure to open the lock file arrives
    // as an exception and gets its own message.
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
    // Refuses the ASCII controls, the space and DEL; units from 128 up pass, and so does an empty
    // code.
    if (unit < 33 || unit == 127) {
      return false;
    }
  }
  return true;
}

bool HasForbiddenBreak(std::u16string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    // The end test must precede the look at the next unit, which would otherwise read past the
    // word. "a\r\nb" and a lone LF are accepted; "a\rb" and a final CR are not.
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

namespace {

constexpr char kTooLarge[] = "用户调整文件过大，未改写原文件。";

// The file as an append finds it, with the lock that lets it change the file.
struct LockedContents {
  // Kept together with the contents, so that other writers using this lock stay out from the read
  // until the append is finished.
  platform::FileLock lock;
  // The exact bytes serve the comparison, the rewrite and undo; the decoded text serves the size
  // limit and the check for an open last line.
  Bytes bytes;
  std::u16string text;
};

std::optional<LockedContents> OpenForAppend(const std::optional<std::filesystem::path>& file,
                                            platform::Error* error,
                                            std::chrono::milliseconds patience,
                                            const Bytes* expected) {
  if (!file) {
    Fail(error, "请选择原生输入方案。");
    return std::nullopt;
  }
  // The folder has to exist before locking, because the lock file lies in it too.
  if (const std::error_code folderError = core::CreatePrivateFolders(file->parent_path())) {
    FailPosix(error, folderError.value());
    return std::nullopt;
  }
  std::optional<platform::FileLock> lock = LockAdjustmentFile(*file, error, patience);
  if (!lock) {
    return std::nullopt;
  }
  std::optional<Bytes> bytes = ReadFileBytes(*file, error);
  if (!bytes) {
    return std::nullopt;
  }
  // Compared while the lock is held, so no other writer that takes the lock can change the file
  // between this check and the rewrite.
  if (expected != nullptr && *expected != *bytes) {
    Fail(error, "用户词库已被修改，请刷新列表后重新生成；整批未保存。");
    return std::nullopt;
  }
  // Contents that are not valid UTF-8 end the append with EILSEQ, and the file stays as it is.
  std::optional<std::u16string> text = platform::DecodeStrictUtf8(std::as_bytes(std::span(*bytes)));
  if (!text) {
    FailPosix(error, EILSEQ);
    return std::nullopt;
  }
  return LockedContents{std::move(*lock), std::move(*bytes), std::move(*text)};
}

// The separator (when the last line is open) and `records`; nothing when the file would pass
// the limit. The separator counts: a file this writer leaves must stay listable.
std::optional<std::u16string> AppendedText(std::u16string_view current,
                                           std::u16string_view records) {
  std::u16string appended;
  if (!current.empty() && current.back() != u'\n' && current.back() != u'\r') {
    appended = u"\r\n";
  }
  appended += records;
  // Counted in UTF-16 units, not bytes. If the file has 8,388,600 units and an open last line, the
  // separator takes 2 and leaves 6 for the records; a seventh is refused.
  if (current.size() + appended.size() > kAdjustmentTextLimit) {
    return std::nullopt;
  }
  return appended;
}

// Takes its own copy, so both callers still have the earlier bytes for undo. The old bytes are
// extended as they are, never encoded again.
Bytes WithTail(Bytes bytes, std::u16string_view appended) {
  const std::vector<std::uint8_t> tail = platform::EncodeUtf8Text(appended, false);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

platform::Error LexiconError(std::string_view message) {
  platform::Error error;
  Fail(&error, message);
  return error;
}

}  // namespace

bool AppendRecords(const std::optional<std::filesystem::path>& file, std::u16string_view records,
                   platform::Error* error, const Bytes* expected) {
  std::optional<LockedContents> contents =
      OpenForAppend(file, error, std::chrono::milliseconds::zero(), expected);
  if (!contents) {
    return false;
  }
  const std::optional<std::u16string> appended = AppendedText(contents->text, records);
  if (!appended) {
    return Fail(error, kTooLarge);
  }
  Bytes after = WithTail(contents->bytes, *appended);
  if (!core::WriteFileAtomically(*file, after, core::NewFile::kPrivate)) {
    // errno is read straight after the failed write, before another call can change it.
    return FailPosix(error, errno);
  }
  RememberChange(*file, std::move(contents->bytes), std::move(after), records);
  return true;
}

std::vector<std::optional<platform::Error>> AppendRecordsInOrder(
    const std::filesystem::path& file, std::span<const std::u16string> texts,
    std::chrono::milliseconds lockPatience) {
  // An empty entry means written, so every path that fails has to fill in its entries.
  std::vector<std::optional<platform::Error>> results(texts.size());
  platform::Error error;
  std::optional<LockedContents> contents = OpenForAppend(file, &error, lockPatience, nullptr);
  if (!contents) {
    std::fill(results.begin(), results.end(), error);
    return results;
  }
  // Each text staged on top of the ones before it, as separate writes would have left the file.
  struct Staged {
    std::size_t index;
    Bytes before;
    Bytes after;
  };
  std::vector<Staged> staged;
  // Only the bytes and the text move out; the lock stays in `contents` and is held until the
  // function returns.
  Bytes bytes = std::move(contents->bytes);
  std::u16string text = std::move(contents->text);
  for (std::size_t index = 0; index < texts.size(); ++index) {
    // Measured against the file plus the texts already staged. A refused text leaves both
    // unchanged, so a shorter one after it may still fit.
    const std::optional<std::u16string> appended = AppendedText(text, texts[index]);
    if (!appended) {
      results[index] = LexiconError(kTooLarge);
      continue;
    }
    Bytes after = WithTail(bytes, *appended);
    text += *appended;
    // Braced initialisers run left to right: exchange first copies `after` into `bytes` and hands
    // back the old bytes, and only then is `after` moved. From A with B appended, the entry holds
    // A and AB, and `bytes` is AB.
    staged.push_back({index, std::exchange(bytes, after), std::move(after)});
  }
  if (staged.empty()) {
    return results;
  }
  if (!core::WriteFileAtomically(file, bytes, core::NewFile::kPrivate)) {
    // Only staged texts get this error; those refused for size keep theirs.
    const platform::Error failed = PosixError(errno);
    for (const Staged& change : staged) {
      results[change.index] = failed;
    }
    return results;
  }
  // Each entry's `after` equals the next entry's `before`, so the changes form a chain even though
  // only the last state was written to disk.
  for (Staged& change : staged) {
    RememberChange(file, std::move(change.before), std::move(change.after), texts[change.index]);
  }
  return results;
}

}  // namespace tolvane::user_words
