#pragma once

// Every change to an installation is a journaled exclusive rename inside one Transaction. New
// items are built in staging folders (".tolvane-stage-<id>-<n>", beside their final place, so
// each rename stays on one volume); a replaced or removed item is moved into a staging folder
// and deleted only when the committed transaction is finished. The journal is rewritten
// atomically before every rename and after every undone one, so it always lists every rename
// that may have happened, and Transaction::finish can undo or complete a run from the file alone
// after a crash. Folders the run created are listed too ("made"), so that a rollback leaves no
// empty folder behind that would make a retry see a non-empty destination.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tolvane::maintenance {

using Json = nlohmann::json;

// Creates the folder and its missing parents with mode 0700; `created` hears each folder just
// before it is made. Fails with the system error's text.
void Make(const std::string& folder,
          const std::function<void(const std::string&)>& created = nullptr);
// Renames only when nothing is at `destination`: "Cannot move <source>: <error>".
void Move(const std::string& source, const std::string& destination);
// Deletes the item (a folder with its contents) when it exists.
void Remove(const std::string& path);
// Writes the dictionary as a property list file, atomically; refuses a path through a link.
void WritePlist(const Json& dictionary, const std::string& path);
// Reads a property list file as JSON; throws std::runtime_error when it cannot.
Json ReadPlist(const std::string& path);

// Hears every journal as soon as it is on disk; a test stops a run there to show that each
// journaled step can be recovered. Empty by default.
void SetJournalObserver(std::function<void(const Json& journal)> observer);

class Transaction {
 public:
  // Starts the journal from `initial` plus a new "id" and empty "moves" and "temps", written at
  // once.
  Transaction(std::string journalPath, const Json& initial);

  // Sets one journal key and writes the journal.
  void field(const std::string& key, const Json& value);
  // A new, empty staging folder inside `folder` (created with its parents when missing).
  std::string temp(const std::string& folder);
  // One journaled rename: stops when interrupted; the source must exist and the destination
  // must not ("维护目标已改变：" + destination).
  void move(const std::string& source, const std::string& destination);
  // Puts `source` in `destination`'s place, setting aside whatever was there; with no source
  // the destination is only set aside (the journaled removal).
  void replace(const std::optional<std::string>& source, const std::string& destination);
  // Creates a folder with its parents, journaling each one it creates.
  void make(const std::string& folder);

  const Json& journal() const { return journal_; }
  const std::string& journalPath() const { return journalPath_; }

  // Rolls back (not committed) or completes (committed) the transaction recorded at
  // `journalPath`, then deletes the journal and returns what it held.
  static Json finish(const std::string& journalPath);

  // Removes the temporary files that a killed journal write left beside `journalPath`. Only
  // the holder of the maintenance lock may call it: no other write of the journal can be under
  // way, so a temporary of any age is a leftover.
  static void sweepTemporaries(const std::string& journalPath);

 private:
  void write() const;

  std::string journalPath_;
  Json journal_;
};

}  // namespace tolvane::maintenance
