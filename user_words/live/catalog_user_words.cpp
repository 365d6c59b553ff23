/*
 * Applies user-word changes for a catalog along two paths. Adjustments and added words are
 * prepared on the main thread, shown through a patched lexicon where possible, and handed to the
 * background writer; writeFinished counts a schema's pending writes down in queued_ and reloads
 * once at zero. The other changes, and the reads, first wait until queued writes have landed or
 * failed, then work on the file directly, and a successful change ends in announce. Code
 * suggestions and the migration package run on other queues and answer through AsyncMain.
 */
#include "user_words/live/catalog_user_words.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>

#include "core/table/lexicon/character_set.h"
#include "core/table/lexicon/lexicon_text_format.h"
#include "core/table/lexicon/user_adjustment.h"
#include "core/table/lexicon/word_code_construction.h"
#include "core/table/settings/atomic_file_write.h"
#include "core/table/text/text_primitives.h"
#include "platform/dispatch.h"
#include "platform/distributed_notification_center.h"
#include "platform/notification_center.h"
#include "platform/system_beep.h"
#include "platform/system_log.h"
#include "platform/text/utf8.h"
#include "user_words/candidate_row.h"
#include "user_words/live/user_schema_loader.h"
#include "user_words/migration_package.h"
#include "user_words/support/file_bytes.h"
#include "user_words/user_word_store.h"

namespace tolvane::user_words {
namespace {

namespace fs = std::filesystem;
using Row = std::vector<std::u16string>;

// Where the adjusted candidate goes and how many records say so; nothing when the operation
// changes nothing or is unknown.
struct Move {
  std::size_t target = 0;
  std::size_t records = 1;
};

std::optional<Move> PlanMove(const Row& row, std::size_t found, std::u16string_view operation,
                             bool commonOnly) {
  // A candidate already in front cannot rise, so no record is written for it.
  if (found == 0) {
    return std::nullopt;
  }
  // Going to the front takes one record whatever the distance.
  if (operation == kTopDirective) {
    return Move{0, 1};
  }
  if (operation != kForwardDirective) {
    return std::nullopt;
  }
  // Cannot wrap below zero, because found is at least 1 here.
  std::size_t target = found - 1;
  if (commonOnly) {
    const auto common = core::CharacterSet::Bundled();
    while (!common->Allows(row[target], true)) {
      // Tested before the decrement, as the index is unsigned. Reaching 0 on a hidden candidate
      // means everything in front is hidden, so there is no visible place to move to.
      if (target == 0) {
        return std::nullopt;
      }
      --target;
    }
  }
  // One record for each place passed: from index 4, with 3 and 2 hidden and 1 allowed, the target
  // is 1 and the count is 3.
  return Move{target, found - target};
}

// The row after the adjustment and the record count; nothing for a quiet refusal.
std::optional<std::pair<Row, std::size_t>> AdjustedRow(Row row, std::u16string_view word,
                                                       std::u16string_view operation,
                                                       bool commonOnly) {
  // Entries are matched by the text they commit rather than by their stored form; lookup and
  // deletion share this test.
  const auto commits = [&](const std::u16string& entry) {
    return core::CandidateCommitText(entry) == word;
  };
  const auto found = std::find_if(row.begin(), row.end(), commits);
  if (found == row.end()) {
    return std::nullopt;
  }
  if (operation == kDeleteDirective) {
    // Removes every entry that commits the word, not just the first. The row may end up empty,
    // which TLReplaceCandidateRow takes as removal of the code.
    row.erase(std::remove_if(row.begin(), row.end(), commits), row.end());
    return std::pair{std::move(row), std::size_t{1}};
  }
  const auto index = static_cast<std::size_t>(found - row.begin());
  const std::optional<Move> move = PlanMove(row, index, operation, commonOnly);
  if (!move) {
    return std::nullopt;
  }
  // Moves the one entry forward and shifts those it passes back by one, keeping their order: {a,
  // b, c, d} with found at 3 and target 1 becomes {a, d, b, c}.
  std::rotate(row.begin() + static_cast<std::ptrdiff_t>(move->target), found, found + 1);
  return std::pair{std::move(row), move->records};
}

// The code's row once `records` (records of that one code) are applied, exactly as the engine
// applies them when it reads the file back.
Row RowAfterRecords(const core::CompactLexicon& lexicon, const std::u16string& code,
                    std::u16string_view records) {
  std::vector<core::AssembledRow> rows;
  // An absent code adds no row, so the records are then applied to an empty list.
  if (Row row = TLCandidateRow(lexicon, code); !row.empty()) {
    rows.push_back({code, std::move(row)});
  }
  std::vector<std::u16string> lines;
  core::SplitLexiconLines(records, [&](std::u16string_view line) { lines.emplace_back(line); });
  core::ApplyAdjustments(rows, lines);
  // Looked up again by code, since applying the records can add or remove the row; a missing row
  // is returned as an empty one.
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [&](const core::AssembledRow& row) { return row.code == code; });
  return found == rows.end() ? Row{} : found->candidates;
}

fs::path Resolved(const fs::path& path) {
  // The error_code overload reports failure without throwing, and the target of an export need not
  // exist yet. On failure the path is only normalized as text, without following links.
  std::error_code code;
  fs::path resolved = fs::weakly_canonical(path, code);
  return code ? path.lexically_normal() : resolved;
}

bool IsWithin(const fs::path& path, const fs::path& folder) {
  // Compares whole path components, so /data/user2 is not within /data/user, as a plain string
  // prefix would have it. A path equal to the folder counts as within.
  const auto [end, unused] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  (void)unused;
  return end == folder.end();
}

}  // namespace

std::unique_ptr<TLCatalogUserWords> TLUserWords;

TLCatalogUserWords::TLCatalogUserWords(catalog::TolvaneSchemaCatalog& catalog, UserWordScope scope)
    : catalog_(catalog), scope_(std::move(scope)) {}

bool TLCatalogUserWords::nativeSchema(const std::string& schema) const {
  // Kept in a local so that begin and end below belong to the same container.
  const std::vector<std::string> names = catalog_.names();
  return !catalog_.isRime(schema) && std::find(names.begin(), names.end(), schema) != names.end();
}

// Call it only after the file has changed, because the reload reads the words back from disk.
void TLCatalogUserWords::announce(const std::string& schema) {
  catalog_.reloadUserSchema(schema);
  platform::DistributedNotificationCenter::Default().Post(
      {catalog::kLexiconChangedDistributed,
       scope_.configuration.string(),
       {{"schema", schema}, {"origin", static_cast<long long>(::getpid())}}});
}

void TLCatalogUserWords::showAtOnce(const std::string& schema,
                                    std::shared_ptr<const core::SchemaLexicon> lexicon,
                                    std::u16string_view code) {
  // Installed before the post, so that an observer asking the catalog on this notice finds the
  // patched lexicon.
  catalog_.installAdjustedLexicon(schema, std::move(lexicon));
  platform::NotificationCenter::Default().Post(
      {catalog::kLexiconReloadedNotification,
       &catalog_,
       {{"schema", schema}, {"code", platform::Utf8String(code)}}});
}

void TLCatalogUserWords::queueWrite(const std::string& schema, PreparedChange change,
                                    bool adjustment, WriteCompletion saved) {
  // The first write of a run creates the entry at zero. It is raised here and lowered in the
  // completion, both on the main thread, so queued_ needs no lock.
  ++queued_[schema].pending;
  // The completion may run after this object is gone, so it tests the weak pointer before touching
  // this. The caller's saved is called in either case, after the bookkeeping.
  QueueAppendRecords(std::move(change.file), std::move(change.records),
                     [alive = std::weak_ptr<bool>(alive_), this, schema, adjustment,
                      saved = std::move(saved)](const std::optional<platform::Error>& failure) {
                       if (alive.lock()) {
                         writeFinished(schema, failure, adjustment);
                       }
                       if (saved) {
                         saved(failure);
                       }
                     });
}

void TLCatalogUserWords::writeFinished(const std::string& schema,
                                       const std::optional<platform::Error>& failure,
                                       bool adjustment) {
  QueuedWrites& writes = queued_[schema];
  --writes.pending;
  if (failure) {
    writes.failed = true;
    // The typed word and code stay out of the log.
    platform::LogToSystem("用户词库未能保存（" + schema + "）：" + failure->message);
    // An adjustment is queued with an empty saved, so this notice and the beep are its failure
    // report; an added word's failure goes to its caller through saved.
    if (adjustment) {
      platform::NotificationCenter::Default().Post(
          {catalog::kLexiconReloadedNotification,
           &catalog_,
           {{"schema", schema}, {"error", "词库调整保存失败：" + failure->message}}});
      platform::SystemBeep();
    }
  } else {
    writes.written = true;
  }
  if (writes.pending > 0) {
    return;  // the last write of the run reloads once for all of them
  }
  // Copied before the erase, which ends the life of the entry that writes refers to. Erasing also
  // lets the next run start with clear flags.
  const QueuedWrites done = writes;
  queued_.erase(schema);
  // One saved write is enough to tell the other processes: if the second of three fails, announce
  // still runs once, and its reload also drops the change that was not saved. If none was saved,
  // the file has nothing new for others, so only this process reloads.
  if (done.written) {
    announce(schema);
  } else {
    // Back to what the file holds: the patched lexicon showed a change that was not saved.
    catalog_.reloadUserSchema(schema);
  }
}

bool TLCatalogUserWords::adjustWord(std::u16string_view word, std::u16string_view code,
                                    std::u16string_view operation, const std::string& schema,
                                    bool commonOnly, platform::Error* error) {
  platform::AssertMainThread("User words belong to the main thread");
  // Holding the shared pointer keeps this lexicon alive while its replacement is built and
  // installed below.
  const std::shared_ptr<const core::SchemaLexicon> lexicon =
      nativeSchema(schema) ? catalog_.schema(schema) : nullptr;
  if (!lexicon) {
    return false;
  }
  // Worked out in memory first, so a refused adjustment returns before anything is prepared, shown
  // or queued.
  auto adjusted = AdjustedRow(TLCandidateRow(lexicon->lexicon, code), word, operation, commonOnly);
  if (!adjusted) {
    return false;
  }
  // Passes on the record count as well, so a forward move past two hidden candidates is prepared
  // as three steps rather than one.
  std::optional<PreparedChange> change =
      PrepareUserWordAdjustment(scope_, schema, code, word, operation, error, adjusted->second);
  if (!change) {
    return false;
  }
  // Shown only once the change has been prepared, so a refused change never appears on screen.
  showAtOnce(schema, TLReplaceCandidateRow(lexicon, code, adjusted->first), code);
  queueWrite(schema, std::move(*change), true, {});
  return true;
}

bool TLCatalogUserWords::adjustWord(std::u16string_view word, std::u16string_view code,
                                    std::u16string_view operation, const std::string& schema,
                                    platform::Error* error) {
  return adjustWord(word, code, operation, schema, false, error);
}

bool TLCatalogUserWords::addWord(std::u16string_view word, std::u16string_view code,
                                 const std::string& schema, platform::Error* error,
                                 WriteCompletion saved) {
  platform::AssertMainThread("User words belong to the main thread");
  std::optional<PreparedChange> change =
      PrepareUserWordChange(scope_, schema, code, word, false, error);
  if (!change) {
    return false;
  }
  // Typeable at once, like an adjustment; the reload after the write confirms it.
  const auto lexicon = nativeSchema(schema) ? catalog_.schema(schema) : nullptr;
  // Without a native lexicon there is nothing to patch; the word is still queued below.
  if (lexicon) {
    // TLCandidateRow looks a code up exactly as passed, so the typed code is normalized first, and
    // the same form serves for the row, the patch and the notice.
    const std::u16string stored = core::NormalizeCode(code);
    try {
      showAtOnce(schema,
                 TLReplaceCandidateRow(lexicon, stored,
                                       RowAfterRecords(lexicon->lexicon, stored, change->records)),
                 stored);
    } catch (const std::exception&) {
      // A row the engine refuses to patch waits for the reload.
    }
  }
  // Comes last because it moves the change away, while its records were still needed for the row
  // above. It is also reached when patching threw, so the word is not lost.
  queueWrite(schema, std::move(*change), false, std::move(saved));
  return true;
}

bool TLCatalogUserWords::deleteWord(std::u16string_view word, std::u16string_view code,
                                    const std::string& schema, platform::Error* error) {
  // Blocks the caller until the queue is empty. The completions of those writes still run later on
  // the main queue, so their own reload can follow the one announced here.
  WaitForQueuedWrites();
  if (!TLDeleteUserWord(scope_, schema, code, word, error)) {
    return false;
  }
  announce(schema);
  return true;
}

void TLCatalogUserWords::suggestCodeForWord(std::u16string_view word, const std::string& schema,
                                            SuggestCompletion completion) {
  // Carries every answer to the main queue, refusals included, so the completion is not called
  // from inside this method.
  const auto finish = [completion = std::move(completion)](std::u16string code,
                                                           std::optional<std::string> message) {
    platform::AsyncMain([completion, code = std::move(code), message = std::move(message)] {
      completion(code, message);
    });
  };
  // The length counts UTF-16 units, so a character outside the basic plane counts as two.
  if (!nativeSchema(schema) || word.size() > kMaxWordLength) {
    finish(u"", kSuggestionRefused);
    return;
  }
  // Only the address is taken here; the maps are read and filled on the construction queue. The
  // catalog must outlive the queued block.
  catalog::ConstructionMaps* maps = &catalog_.constructionMaps();
  // Everything the block needs from the catalog is captured now, so the lexicon and its generation
  // belong together. The word is copied because the caller's view may be gone by the time the
  // block runs.
  catalog_.constructionQueue().Async(
      [maps, finish, lexicon = catalog_.schema(schema),
       generation = catalog_.lexiconGeneration(schema), word = std::u16string(word), schema,
       tables = catalog_.bundledTablesDirectory(), settings = scope_.configuration] {
        try {
          auto& entry = (*maps)[schema];
          // One map is kept per schema and serves a single generation: a map stored for generation
          // 7 is reused until the catalog reports 8. A new entry has no map yet and is filled too.
          if (!entry.second || entry.first != generation) {
            auto source = lexicon ? lexicon : TLLoadUserSchema(tables, settings, schema);
            // A schema without construction codes gets an empty map instead of null, so it is not
            // loaded again for each request and the dereference below holds.
            entry = {generation, source->constructCodes
                                     ? source->constructCodes
                                     : std::make_shared<const catalog::ConstructionMap>()};
          }
          finish(core::ConstructWordCode(word, *entry.second), std::nullopt);
        } catch (...) {
          // Still answers the caller when loading or construction throws. If the load threw, the
          // entry was not updated, so the next request tries again.
          finish(u"", kSuggestionFailed);
        }
      });
}

std::optional<std::vector<ListedWord>> TLCatalogUserWords::userWords(const std::string& schema,
                                                                     platform::Error* error) {
  WaitForQueuedWrites();
  return TLListUserWords(scope_, schema, error);
}

std::vector<HistoryItem> TLCatalogUserWords::userWordUndoHistory(const std::string& schema) {
  // Without the wait, a word added a moment ago could be missing from the history.
  WaitForQueuedWrites();
  return TLUserWordUndoHistory(scope_, schema);
}

bool TLCatalogUserWords::undoUserWords(std::string_view id, const std::string& schema,
                                       platform::Error* error) {
  // Queued writes are undoable changes too, so they must be in the file before the store looks for
  // the one to undo.
  WaitForQueuedWrites();
  if (!TLUndoUserWords(scope_, schema, id, error)) {
    return false;
  }
  announce(schema);
  return true;
}

bool TLCatalogUserWords::redoUserWords(const std::string& schema, platform::Error* error) {
  WaitForQueuedWrites();
  if (!TLRedoUserWords(scope_, schema, error)) {
    return false;
  }
  announce(schema);
  return true;
}

bool TLCatalogUserWords::importUserWords(std::u16string_view text, const std::string& schema,
                                         platform::Error* error) {
  // Lets earlier additions land ahead of the imported text.
  WaitForQueuedWrites();
  if (!TLImportUserWords(scope_, schema, text, error)) {
    return false;
  }
  announce(schema);
  return true;
}

bool TLCatalogUserWords::replaceUserWords(const std::vector<ListedWord>& removals,
                                          const std::vector<ListedWord>& additions,
                                          const Bytes* expected, const std::string& schema,
                                          platform::Error* error) {
  // Tested before the wait, so a call without the listed bytes returns without blocking.
  if (expected == nullptr) {
    return false;
  }
  // Queued records have to land before the store compares the file with expected; otherwise they
  // could be appended after the check, unseen by it.
  WaitForQueuedWrites();
  if (!TLBatchReplaceUserWords(scope_, schema, removals, additions, expected, error)) {
    return false;
  }
  announce(schema);
  return true;
}

bool TLCatalogUserWords::changeUserWords(const std::vector<ListedWord>& removals,
                                         const std::optional<ListedWord>& addition,
                                         const std::string& schema, platform::Error* error) {
  WaitForQueuedWrites();
  if (!TLBatchUserWordChanges(scope_, schema, removals, addition, error)) {
    return false;
  }
  announce(schema);
  return true;
}

std::optional<Bytes> TLCatalogUserWords::userWordBackup(const std::string& schema,
                                                        platform::Error* error) {
  WaitForQueuedWrites();
  return TLUserWordBackup(scope_, schema, error);
}

bool TLCatalogUserWords::exportUserWords(const std::string& schema, const fs::path& target,
                                         platform::Error* error) {
  WaitForQueuedWrites();
  const fs::path resolved = Resolved(target);
  // The empty and relative tests use the path as given, since resolving can turn a relative path
  // into an absolute one. The folder tests resolve both sides, so links are followed before
  // comparing.
  if (target.empty() || !target.is_absolute() || IsWithin(resolved, Resolved(scope_.DataRoot())) ||
      IsWithin(resolved, Resolved(catalog_.bundledTablesDirectory()))) {
    return platform::Fail(error, kLexiconErrorDomain, kExportRefused, 2);
  }
  // Read before the target is touched, so a failed read leaves an existing file there alone.
  const std::optional<Bytes> bytes = TLUserWordBackup(scope_, schema, error);
  if (!bytes) {
    return false;
  }
  // Writes to the resolved path, the same one that was checked above. errno is read right after
  // the failure, before another call can change it.
  if (!core::WriteFileAtomically(resolved, *bytes, core::NewFile::kPrivate)) {
    return FailPosix(error, errno);
  }
  return true;
}

void TLCatalogUserWords::exportAllUserWordsToDirectory(const fs::path& folder,
                                                       PackageCompletion completion) {
  platform::AssertMainThread("User words belong to the main thread");
  // The scope and the schema names are copied on the main thread and the block does not use this,
  // so the export can outlive the object. Waiting inside the block keeps the main thread free.
  platform::AsyncGlobal(
      platform::QueueClass::kUtility, [scope = scope_, names = catalog_.userWordSchemaNames(),
                                       folder, completion = std::move(completion)] {
        // The package holds every change made before the request.
        WaitForQueuedWrites();
        platform::Error error;
        std::optional<fs::path> package = TLExportUserWordMigration(scope, names, folder, &error);
        std::optional<platform::Error> failure;
        // The error is passed on only when there is no package, so the completion receives exactly
        // one of the two.
        if (!package) {
          failure = error;
        }
        platform::AsyncMain([completion, package = std::move(package),
                             failure = std::move(failure)] { completion(package, failure); });
      });
}

}  // namespace tolvane::user_words
