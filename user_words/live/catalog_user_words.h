#pragma once

// The one door through which the program changes user words: checks the schema against the
// catalog, writes through the adjustment file, shows a candidate adjustment at once by
// installing a patched lexicon, reloads the schema in the background and tells the other
// processes of the data root ("org.tolvane.LexiconChanged", origin = this process's id).
// Main thread only; code suggestions run on the catalog's construction queue.
//
// A method that returns false without filling `error` refused quietly: the caller shows no
// message.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/schema_catalog/schema_catalog.h"
#include "platform/error.h"
#include "user_words/adjustment_file.h"
#include "user_words/undo_history.h"
#include "user_words/user_word_scope.h"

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

  bool addWord(std::u16string_view word, std::u16string_view code, const std::string& schema,
               platform::Error* error);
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
  std::optional<Bytes> userWordBackup(const std::string& schema, platform::Error* error);
  // Refused (domain "TolvaneLexicon", code 2) inside the data root or the bundled tables.
  bool exportUserWords(const std::string& schema, const std::filesystem::path& target,
                       platform::Error* error);

  const UserWordScope& scope() const { return scope_; }

 private:
  bool nativeSchema(const std::string& schema) const;
  // Starts the background reload and tells the other processes.
  void announce(const std::string& schema);

  catalog::TolvaneSchemaCatalog& catalog_;
  UserWordScope scope_;
};

// The program's one user-word interface over TLCatalog, set by the program entry after the
// catalog and reset before it; read on the main thread.
extern std::unique_ptr<TLCatalogUserWords> TLUserWords;

}  // namespace tolvane::user_words
