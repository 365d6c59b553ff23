/*
 * Carries out file changes so that they can be undone or completed later from a journal on disk.
 * The Transaction members add to the journal and save it before they touch the file system; the
 * static finish works from the saved file alone, so it needs no live object and can be run again
 * after being cut short. The journal is JSON in memory and a property list on disk, with toJson
 * and toPlist converting between them.
 */
#include "maintenance/tool/transaction.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "catalog/settings/property_list_file.h"
#include "core/table/settings/atomic_file_write.h"
#include "core/table/settings/leftover_sweep.h"
#include "maintenance/tool/maintenance_failure.h"
#include "maintenance/tool/path_rules.h"
#include "platform/exclusive_file.h"
#include "platform/property_list.h"
#include "platform/random_uuid.h"

namespace tolvane::maintenance {
namespace {

using platform::PropertyValue;

// Data and dates have no JSON type: the bytes 0x0A 0xFF become the string "0aff" and a date
// becomes the tick count of its clock. Writing the result back therefore stores a string and an
// integer. Whatever matches none of the tests is taken to be a dictionary.
Json toJson(const PropertyValue& value) {
  if (const auto* b = value.Get<bool>())
    return *b;
  if (const auto* i = value.Get<std::int64_t>())
    return *i;
  if (const auto* d = value.Get<double>())
    return *d;
  if (const auto* s = value.Get<std::string>())
    return *s;
  if (const auto* data = value.Get<platform::PropertyData>()) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const auto byte : *data)
      hex += {kHex[byte >> 4], kHex[byte & 15]};
    return hex;
  }
  if (const auto* date = value.Get<platform::PropertyDate>()) {
    return date->time_since_epoch().count();
  }
  if (const auto* array = value.Get<platform::PropertyArray>()) {
    Json out = Json::array();
    for (const auto& item : *array)
      out.push_back(toJson(item));
    return out;
  }
  Json out = Json::object();
  for (const auto& [key, item] : *value.Get<platform::PropertyDictionary>()) {
    out[key] = toJson(item);
  }
  return out;
}

// Null and the other JSON types without a counterpart throw, also when they sit deep inside an
// array or object.
PropertyValue toPlist(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return value.get<std::int64_t>();
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::array: {
      platform::PropertyArray out;
      for (const auto& item : value)
        out.push_back(toPlist(item));
      return out;
    }
    case Json::value_t::object: {
      platform::PropertyDictionary out;
      for (const auto& [key, item] : value.items())
        out.emplace(key, toPlist(item));
      return out;
    }
    default:
      throw std::runtime_error("Value cannot be stored in a property list");
  }
}

std::function<void(const Json&)>& journalObserver() {
  static std::function<void(const Json&)> observer;
  return observer;
}

// The one way a journal reaches the disk, so that the observer hears of each successful write and
// never of a failed one.
void writeJournal(const Json& journal, const std::string& path) {
  WritePlist(journal, path);
  if (journalObserver())
    journalObserver()(journal);
}

// The contains test has to come first: indexing a const object with a missing key is undefined in
// nlohmann::json.
bool isArray(const Json& journal, const char* key) {
  return journal.contains(key) && journal[key].is_array();
}

// Checks only the outer shape. The entries of "moves" and "temps" are checked by undoMoves and
// removeTemps just before they are used.
Json readJournal(const std::string& journalPath) {
  Json journal;
  try {
    journal = ReadPlist(journalPath);
  } catch (const std::exception&) {
    Fail("事务记录损坏，保留现场。");
  }
  if (!journal.is_object() || !journal.contains("id") || !journal["id"].is_string() ||
      !isArray(journal, "moves") || !isArray(journal, "temps")) {
    Fail("事务记录损坏，保留现场。");
  }
  return journal;
}

// Moves each item back, last move first, writing the journal after each one.
void undoMoves(Json& journal, const std::string& journalPath) {
  // The last move goes first because a later move may rely on an earlier one: replace first sets
  // the old item aside and then moves the new one into the freed place.
  while (!journal["moves"].empty()) {
    const Json pair = journal["moves"].back();
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      Fail("事务记录损坏，保留现场。");
    }
    const std::string source = pair[0], destination = pair[1];
    NoLinks(source);
    NoLinks(destination);
    // Three cases. Only the destination exists: the rename happened and is reversed. Only the
    // source exists: the rename never happened, or was undone just before a crash, so the entry is
    // simply dropped. Both or neither exist: someone else changed the folders, and nothing more is
    // touched.
    if (Present(destination) && !Present(source)) {
      Move(destination, source);
    } else if (!Present(source) || Present(destination)) {
      Fail("恢复时目录已改变，已保留文件。");
    }
    journal["moves"].erase(journal["moves"].size() - 1);
    writeJournal(journal, journalPath);
  }
}

// Removes the staging folders, once every one of them is known to be this run's.
void removeTemps(const Json& journal) {
  // With id X the third staging folder is named .tolvane-stage-X-2; a folder that carries another
  // id is refused.
  const std::string prefix = ".tolvane-stage-" + journal["id"].get<std::string>() + "-";
  for (const auto& temp : journal["temps"]) {
    if (!temp.is_string())
      Fail("暂存登记损坏");
    NoLinks(temp.get<std::string>());
    if (!LastComponent(temp.get<std::string>()).starts_with(prefix))
      Fail("暂存登记损坏");
  }
  // A second loop, so that one bad entry stops the run before anything is deleted.
  for (const auto& temp : journal["temps"])
    Remove(temp.get<std::string>());
}

// Committed: the prune list. Rolled back: the folders the run created, deepest first.
void removeEmptyFolders(const Json& journal, bool committed) {
  Json empties = Json::array();
  if (committed) {
    if (isArray(journal, "prune"))
      empties = journal["prune"];
  } else if (isArray(journal, "made")) {
    // Make records parents before children, so the reverse order empties a parent before its own
    // turn comes.
    for (auto it = journal["made"].rbegin(); it != journal["made"].rend(); ++it) {
      empties.push_back(*it);
    }
  }
  for (const auto& folder : empties) {
    if (!folder.is_string())
      continue;
    const std::string path = folder;
    NoLinks(path);
    // rmdir never removes a folder with contents, so one that is still in use stays. A folder
    // already gone is fine too, as it is when finish is repeated.
    if (rmdir(path.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST) {
      Fail("移除空目录失败：" + path);
    }
  }
}

}  // namespace

void Make(const std::string& folder, const std::function<void(const std::string&)>& created) {
  const std::string absolute = Absolute(folder);
  std::string prefix;
  // Starting at 1 skips the leading slash: for /a/b the loop visits /a and then /a/b.
  std::size_t start = 1;
  while (start <= absolute.size()) {
    const auto end = std::min(absolute.find('/', start), absolute.size());
    prefix = absolute.substr(0, end);
    start = end + 1;
    struct stat info {};
    // stat follows links, so a link to a folder counts as an existing folder here; callers that
    // refuse links check with NoLinks.
    if (stat(prefix.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode))
        Fail(std::strerror(ENOTDIR));
      continue;
    }
    if (created)
      created(prefix);
    // EEXIST means that the folder appeared after the stat above, which is as good as having made
    // it.
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      Fail(std::strerror(errno));
  }
}

void Move(const std::string& source, const std::string& destination) {
  if (const auto error = platform::RenameExclusively(source, destination)) {
    Fail("Cannot move " + source + ": " + error.message());
  }
}

void Remove(const std::string& path) {
  std::error_code error;
  // remove_all does not treat a missing path as an error, so a repeated cleanup passes over what
  // is already gone.
  std::filesystem::remove_all(path, error);
  if (error)
    Fail(error.message());
}

void WritePlist(const Json& dictionary, const std::string& path) {
  NoLinks(path);
  // The conversion runs before the write starts, so a value that cannot be stored throws and
  // leaves the old file as it was.
  if (!core::WriteFileAtomically(path, platform::SerializePropertyList(toPlist(dictionary)))) {
    Fail(std::strerror(errno));
  }
}

Json ReadPlist(const std::string& path) {
  return toJson(catalog::ReadPropertyListFile(path));
}

Transaction::Transaction(std::string journalPath, const Json& initial)
    : journalPath_(std::move(journalPath)),
      journal_(initial.is_object() ? initial : Json::object()) {
  // Set after the copy from initial, so these three keys replace any that initial brought along.
  journal_["id"] = platform::RandomUuidString();
  journal_["moves"] = Json::array();
  journal_["temps"] = Json::array();
  write();
}

void SetJournalObserver(std::function<void(const Json& journal)> observer) {
  journalObserver() = std::move(observer);
}

void Transaction::write() const {
  writeJournal(journal_, journalPath_);
}

// The keys "committed" and "prune", which finish reads, are not set by any other member; they come
// through here or through the initial journal.
void Transaction::field(const std::string& key, const Json& value) {
  journal_[key] = value;
  write();
}

void Transaction::make(const std::string& folder) {
  Make(folder, [this](const std::string& created) {
    // The first push turns the missing "made" entry into an array. It is saved before the mkdir,
    // so a crash in between lists a folder that does not exist, which the rollback tolerates.
    journal_["made"].push_back(created);
    write();
  });
}

std::string Transaction::temp(const std::string& folder) {
  NoLinks(folder);
  make(folder);
  // The count of registered folders is the suffix, so names within one run differ: -0, then -1.
  std::string path = Join(folder, ".tolvane-stage-" + journal_["id"].get<std::string>() + "-" +
                                      std::to_string(journal_["temps"].size()));
  NoLinks(path);
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0)
    Fail("暂存位置已存在");
  // Registered before it is created; a folder made first could be left behind by a crash with
  // nothing pointing to it.
  journal_["temps"].push_back(path);
  write();
  if (mkdir(path.c_str(), 0700) != 0)
    Fail(std::strerror(errno));
  return path;
}

void Transaction::move(const std::string& source, const std::string& destination) {
  CheckInterrupted();
  NoLinks(source);
  NoLinks(destination);
  struct stat info {};
  // lstat also sees a dangling link at the destination, which stat would report as missing.
  if (lstat(source.c_str(), &info) != 0 || lstat(destination.c_str(), &info) == 0) {
    Fail("维护目标已改变：" + destination);
  }
  journal_["moves"].push_back(Json::array({source, destination}));
  // Saved before the rename: undoMoves can drop an entry whose rename never happened, but could
  // not reverse a rename that was not recorded.
  write();
  Move(source, destination);
}

void Transaction::replace(const std::optional<std::string>& source,
                          const std::string& destination) {
  const std::string parent = Parent(destination);
  NoLinks(parent);
  make(parent);
  struct stat info {};
  // The old item goes to "previous" in a new staging folder beside it. A rollback moves it back
  // from there; a committed finish deletes it with the folder.
  if (lstat(destination.c_str(), &info) == 0)
    move(destination, Join(temp(parent), "previous"));
  if (source)
    move(*source, destination);
}

Json Transaction::finish(const std::string& journalPath) {
  Json journal = readJournal(journalPath);
  const bool committed = journal.value("committed", false) == true;
  // The undo must precede removeTemps, since the items set aside still lie in the staging folders
  // that removeTemps deletes.
  if (!committed)
    undoMoves(journal, journalPath);
  removeTemps(journal);
  removeEmptyFolders(journal, committed);
  // The journal goes last, so an interruption in any earlier step leaves it in place for another
  // finish.
  if (std::remove(journalPath.c_str()) != 0 && errno != ENOENT)
    Fail(std::strerror(errno));
  sweepTemporaries(journalPath);
  return journal;
}

void Transaction::sweepTemporaries(const std::string& journalPath) {
  const std::filesystem::path journal(journalPath);
  const std::string prefix = "." + journal.filename().string() + ".";
  core::SweepLeftovers(
      journal.parent_path(),
      [&prefix](std::string_view name) {
        return name.starts_with(prefix) && core::IsAtomicWriteTemporary(name);
      },
      std::chrono::seconds(0));
}

}  // namespace tolvane::maintenance
