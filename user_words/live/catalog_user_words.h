#pragma once

// The one door through which the program changes user words: checks the schema against the
// catalog, writes through the adjustment file, shows a candidate adjustment at once by
// installing a patched lexicon, reloads the schema in the background and tells the other
// processes of the data root ("org.tolvane.LexiconChanged", origin = this process's id).
// Main thread only; code suggestions run on the catalog's construction queue.
//
// Candidate adjustments and added words are written by the background writer, so the main
// thread never waits on the disk: the reload and the notice to other processes follow once the
// schema has no write left in the queue. A write that fails there is logged and undone in
// memory by a reload from disk; a failed adjustment also posts "TolvaneLexiconReloaded" with
// "error" ("词库调整保存失败：" and the reason) and sounds the beep. The other changes first let
// the queued writes finish, so every change reaches the file in the order it was made.
//
// A method that returns false without filling `error` refused quietly: the caller shows no
// message.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/schema_catalog/schema_catalog.h"
#include "platform/error.h"
#include "user_words/adjustment_file.h"
#include "user_words/adjustment_writer.h"
#include "user_words/undo_history.h"
#include "user_words/user_word_scope.h"
#include "user_words/user_word_store.h"

namespace tolvane::user_words {

inline constexpr char kSuggestionRefused[] = "请选择原生方案，词条长度不超过 4096 字符。";
inline constexpr char kSuggestionFailed[] = "无法读取此方案的构词资料，请手动输入编码。";
inline constexpr char kExportRefused[] = "请导出到栖桐数据与随包码表之外，避免覆盖运行文件。";

class TLCatalogUserWords {
 public:
  // The code (possibly empty) and nothing, or an empty code and the message to show.
  using SuggestCompletion =
      std::function<void(const std::u16string& code, const std::optional<std::string>& message)>;

  // `scope.configuration` is the catalog's settings file.
  TLCatalogUserWords(catalog::TolvaneSchemaCatalog& catalog, UserWordScope scope);

  // A candidate adjustment while typing: "{删除}", "{前移}" or "{置顶}" of the candidate that
  // commits `word` under the stored `code`. With `commonOnly`, "{前移}" passes the candidates
  // the common-character set hides. Posts "TolvaneLexiconReloaded" {"schema", "code"} once the
  // patched lexicon is installed.
  bool adjustWord(std::u16string_view word, std::u16string_view code, std::u16string_view operation,
                  const std::string& schema, bool commonOnly, platform::Error* error);
  // The same without the common-character filter.
  bool adjustWord(std::u16string_view word, std::u16string_view code, std::u16string_view operation,
                  const std::string& schema, platform::Error* error);

  // False with `error` when the word or code is refused; otherwise the write is queued and
  // `saved` (may be empty) learns on the main queue whether it reached the file.
  // The word shows at once under its code, as the file will have it, with the same
  // "TolvaneLexiconReloaded" {"schema", "code"} as an adjustment.
  bool addWord(std::u16string_view word, std::u16string_view code, const std::string& schema,
               platform::Error* error, WriteCompletion saved = {});
  bool deleteWord(std::u16string_view word, std::u16string_view code, const std::string& schema,
                  platform::Error* error);

  // The completion runs on the main queue, in request order.
  void suggestCodeForWord(std::u16string_view word, const std::string& schema,
                          SuggestCompletion completion);

  std::optional<std::vector<ListedWord>> userWords(const std::string& schema,
                                                   platform::Error* error);
  std::vector<HistoryItem> userWordUndoHistory(const std::string& schema);
  bool undoUserWords(std::string_view id, const std::string& schema, platform::Error* error);
  bool redoUserWords(const std::string& schema, platform::Error* error);
  bool importUserWords(std::u16string_view text, const std::string& schema, platform::Error* error);
  // A batch checked against the bytes the caller listed; without them, false with no error.
  bool replaceUserWords(const std::vector<ListedWord>& removals,
                        const std::vector<ListedWord>& additions, const Bytes* expected,
                        const std::string& schema, platform::Error* error);
  bool changeUserWords(const std::vector<ListedWord>& removals,
                       const std::optional<ListedWord>& addition, const std::string& schema,
                       platform::Error* error);
  std::optional<Bytes> userWordBackup(const std::string& schema, platform::Error* error);
  // Refused (domain "TolvaneLexicon", code 2) inside the data root or the bundled tables.
  bool exportUserWords(const std::string& schema, const std::filesystem::path& target,
                       platform::Error* error);
  // A migration package of every schema with user words, written into `folder` on a utility
  // queue; `completion` runs on the main queue with the package folder or the error.
  using PackageCompletion = std::function<void(const std::optional<std::filesystem::path>& package,
                                               const std::optional<platform::Error>& error)>;
  void exportAllUserWordsToDirectory(const std::filesystem::path& folder,
                                     PackageCompletion completion);

  const UserWordScope& scope() const { return scope_; }

 private:
  // A schema's writes still in the background writer's queue.
  struct QueuedWrites {
    std::size_t pending = 0;
    bool written = false;  // one of them reached the file
    bool failed = false;   // one of them did not
  };

  bool nativeSchema(const std::string& schema) const;
  // Starts the background reload and tells the other processes.
  void announce(const std::string& schema);
  // Installs the patched lexicon and posts "TolvaneLexiconReloaded" with the code.
  void showAtOnce(const std::string& schema, std::shared_ptr<const core::SchemaLexicon> lexicon,
                  std::u16string_view code);
  void queueWrite(const std::string& schema, PreparedChange change, bool adjustment,
                  WriteCompletion saved);
  void writeFinished(const std::string& schema, const std::optional<platform::Error>& failure,
                     bool adjustment);

  catalog::TolvaneSchemaCatalog& catalog_;
  UserWordScope scope_;
  std::map<std::string, QueuedWrites> queued_;
  // Lets a completion that outlives this object do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The program's one user-word interface over TLCatalog, set by the program entry after the
// catalog and reset before it; read on the main thread.
extern std::unique_ptr<TLCatalogUserWords> TLUserWords;

}  // namespace tolvane::user_words
