#pragma once

// The one writer of a native schema's "用户调整.txt". Every change appends records under the
// file's lock ("用户调整.txt.lock", tried once, never waited for), rewrites the whole file
// atomically and is remembered for undo. A failure never changes a byte of the file.
//
// A record is a directive ("{添加}", "{删除}", "{置顶}", "{前移}"), the normalised code, TAB,
// the escaped word and CR LF; the table engine's adjustment grammar reads it back.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/file_lock.h"
#include "user_words/support/file_bytes.h"
#include "user_words/user_word_scope.h"

namespace tolvane::user_words {

inline constexpr std::string_view kLexiconErrorDomain = "TolvaneLexicon";
inline constexpr char16_t kAddDirective[] = u"{添加}";
inline constexpr char16_t kDeleteDirective[] = u"{删除}";
inline constexpr char16_t kTopDirective[] = u"{置顶}";
inline constexpr char16_t kForwardDirective[] = u"{前移}";

// Limits in UTF-16 units unless said otherwise.
inline constexpr std::size_t kAdjustmentTextLimit = 8'388'608;  // file, one write, one listing
inline constexpr std::size_t kMaxCodeLength = 99;
inline constexpr std::size_t kMaxWordLength = 4096;
inline constexpr std::size_t kMaxBatchEntries = 10'000;

// One of the user's words as listed: the stored code and the stored (unescaped) word.
struct ListedWord {
  std::u16string code;
  std::u16string word;

  auto operator<=>(const ListedWord&) const = default;
};

// data root + "码表" + schema + "用户调整.txt", or nothing for an invalid name, and for a
// user schema whose folder is missing and which has no adjustment file.
std::optional<std::filesystem::path> File(const UserWordScope& scope, std::string_view schema);

// Fills `error` (when given) with domain "TolvaneLexicon", code 1 and `message`; returns false
// so that callers can `return Fail(error, "...")`.
bool Fail(platform::Error* error, std::string_view message);

// Appends `records` (whole records, each ending in CR LF) to `file` under its lock. With
// `expected`, the file must still hold exactly those bytes. The file and the appended text
// together, separator included, stay within kAdjustmentTextLimit.
bool AppendRecords(const std::optional<std::filesystem::path>& file, std::u16string_view records,
                   platform::Error* error, const Bytes* expected = nullptr);

// Appends each of `texts` in order, exactly as one AppendRecords call after another would, but
// under one lock, with one read and one atomic rewrite: a text that would pass the size limit
// fails alone, a failed rewrite fails them all, and every text written is remembered for undo as
// a change of its own. The lock is waited for up to `lockPatience` (zero: tried once). One
// result per text: nothing for a text written, else its error.
std::vector<std::optional<platform::Error>> AppendRecordsInOrder(
    const std::filesystem::path& file, std::span<const std::u16string> texts,
    std::chrono::milliseconds lockPatience);

// True when no unit is below 33 or equal to 127.
bool IsPrintableCode(std::u16string_view code);

// True when the word holds U+0000 or a CR not directly followed by LF.
bool HasForbiddenBreak(std::u16string_view word);

// directive + code + TAB + escaped word + CR LF (no checks).
std::u16string FormatRecord(std::u16string_view directive, std::u16string_view code,
                            std::u16string_view word);

// The lock file beside an adjustment file: its path followed by ".lock".
std::filesystem::path LockPathOf(const std::filesystem::path& file);

// Takes the file's lock, trying once unless `patience` allows retries: "无法打开词库写锁。" when
// the lock file cannot be opened, "另一项词库操作正在保存，请稍后重试。" while another writer
// holds it.
std::optional<platform::FileLock> LockAdjustmentFile(
    const std::filesystem::path& file, platform::Error* error,
    std::chrono::milliseconds patience = std::chrono::milliseconds::zero());

}  // namespace tolvane::user_words
