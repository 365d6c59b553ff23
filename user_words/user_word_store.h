#pragma once

// The user-word operations on one native schema's adjustment file: single changes typed by the
// user, candidate adjustments, batches checked against the bytes the caller listed, listing,
// import of prepared record text and the raw bytes for backup. Each returns success (or the
// result) and fills `error` on failure; none throws.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "user_words/adjustment_file.h"
#include "user_words/user_word_scope.h"

namespace tolvane::user_words {

// A single change checked and built, not yet written: the file it goes to and its records.
struct PreparedChange {
  std::filesystem::path file;
  std::u16string records;
};

// Everything ChangeUserWord checks before it touches the file; nothing (with `error`) when it
// would refuse. The records are then appended here or by the background writer.
std::optional<PreparedChange> PrepareUserWordChange(
    const UserWordScope& scope, std::string_view schema, std::u16string_view code,
    std::u16string_view word, bool remove, platform::Error* error,
    std::u16string_view directive = {}, std::size_t repeat = 1);
// The same for TLAdjustUserWord, its directive check included.
std::optional<PreparedChange> PrepareUserWordAdjustment(
    const UserWordScope& scope, std::string_view schema, std::u16string_view code,
    std::u16string_view word, std::u16string_view directive, platform::Error* error,
    std::size_t repeat = 1);

// Builds one record and appends it `repeat` times in one write. An addition (`remove` off, no
// directive) parses the word as an entry token ("display=>commit", escapes); removals and
// directives take it verbatim.
bool ChangeUserWord(const UserWordScope& scope, std::string_view schema, std::u16string_view code,
                    std::u16string_view word, bool remove, platform::Error* error,
                    std::u16string_view directive = {}, std::size_t repeat = 1);

bool TLSaveUserWord(const UserWordScope& scope, std::string_view schema, std::u16string_view code,
                    std::u16string_view word, platform::Error* error);
bool TLDeleteUserWord(const UserWordScope& scope, std::string_view schema, std::u16string_view code,
                      std::u16string_view word, platform::Error* error);

// Only "{置顶}", "{前移}" and "{删除}"; anything else fails with "无效的候选调整操作。".
bool TLAdjustUserWord(const UserWordScope& scope, std::string_view schema, std::u16string_view code,
                      std::u16string_view word, std::u16string_view directive,
                      platform::Error* error, std::size_t repeat = 1);

// The words the records leave added, sorted by code, then word (code-unit order).
std::optional<std::vector<ListedWord>> TLListUserWords(const UserWordScope& scope,
                                                       std::string_view schema,
                                                       platform::Error* error);
std::optional<std::vector<ListedWord>> ListWordsFromText(std::u16string_view text,
                                                         platform::Error* error);

// Validates `text` as adjustment records and appends the normalised records.
bool TLImportUserWords(const UserWordScope& scope, std::string_view schema,
                       std::u16string_view text, platform::Error* error);

// The file's bytes (empty when absent), refused unless UTF-8 within kAdjustmentTextLimit.
// Reads without the lock.
std::optional<Bytes> TLUserWordBackup(const UserWordScope& scope, std::string_view schema,
                                      platform::Error* error);

// "{删除}" records for `removals`, then "{添加}" records for `additions`, in one write; words are
// taken verbatim. With `expected`, every removal must be listed in those bytes and the file must
// still hold them.
bool TLBatchReplaceUserWords(const UserWordScope& scope, std::string_view schema,
                             const std::vector<ListedWord>& removals,
                             const std::vector<ListedWord>& additions, const Bytes* expected,
                             platform::Error* error);
bool TLBatchUserWordChanges(const UserWordScope& scope, std::string_view schema,
                            const std::vector<ListedWord>& removals,
                            const std::optional<ListedWord>& addition, platform::Error* error);

}  // namespace tolvane::user_words
