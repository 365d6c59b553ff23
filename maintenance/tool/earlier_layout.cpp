#include "maintenance/tool/earlier_layout.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "maintenance/tool/folder_move.h"
#include "maintenance/tool/ibus_input_sources.h"
#include "maintenance/tool/installation.h"
#include "maintenance/tool/path_rules.h"
#include "maintenance/tool/transaction.h"
#include "platform/file_lock.h"
#include "platform/system_log.h"

namespace tolvane::maintenance {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 3> kApplications = {
    "栖桐输入法维护.app", "栖桐整句扩展维护.app", "栖桐安装与维护.app"};
constexpr std::string_view kLockName = "maintenance.lock";

struct Pair {
  fs::path from;
  fs::path to;
};

std::vector<Pair> movesOf(const platform::UserFolders& folders,
                          const platform::LegacyUserFolders& old) {
  std::vector<Pair> moves = {{old.maintenanceState, folders.maintenanceState},
                             {old.programs / "Tolvane.app", folders.program}};
  for (const auto name : kApplications)
    moves.push_back({old.entries / name, folders.programs / name});
  moves.push_back({old.backups, folders.backups});
  moves.push_back({old.data, folders.data});
  return moves;
}

bool present(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

fs::path besideName(const fs::path& path, const char* suffix) {
  return path.parent_path() / ("." + path.filename().string() + suffix);
}

// A move that a death cut short.
bool cutShort(const Pair& move) {
  return present(besideName(move.from, ".moved")) || present(besideName(move.to, ".moving"));
}

// The move of the input-method component into the earlier data root (takeInComponents).
Pair componentsMove(const platform::UserFolders& folders, const platform::LegacyUserFolders& old) {
  return {folders.inputMethodComponents, old.data / folders.inputMethodComponents.filename()};
}

// The earlier layout's own folders around what it held.
std::vector<fs::path> earlierParents(const platform::LegacyUserFolders& old) {
  return {old.programs, old.data.parent_path(), old.data.parent_path().parent_path(), old.entries};
}

bool emptyFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error) && fs::is_empty(path, error) && !error;
}

// An earlier folder, a move of one that a death cut short, or an earlier folder a move emptied
// (one that a new installation lives beside).
bool pending(const std::vector<Pair>& moves, const Pair& components,
             const std::vector<fs::path>& parents, const fs::path& state) {
  for (const Pair& move : moves) {
    if (present(move.from) || cutShort(move))
      return true;
  }
  const auto emptied = [](const fs::path& folder) { return emptyFolder(folder); };
  return cutShort(components) ||
         (present(state) && std::any_of(parents.begin(), parents.end(), emptied));
}

void logConflict(const Pair& move) {
  platform::LogToSystem("栖桐：" + move.to.string() + " 已存在，旧位置的 " + move.from.string() +
                        " 保持原样，未移动。");
}

// `path` with the prefix `from` replaced by `to`; nothing when it is not inside `from`.
std::optional<std::string> mapped(const std::string& path, const fs::path& from,
                                  const fs::path& to) {
  if (!Inside(path, from.string()))
    return std::nullopt;
  return to.string() + path.substr(from.string().size());
}

// Rewrites the "root" of a property list that names a place inside `from`.
void rewriteRoot(const fs::path& file, const fs::path& from, const fs::path& to) {
  if (!fs::is_regular_file(file))
    return;
  Json value;
  try {
    value = ReadPlist(file);
  } catch (const std::exception&) {
    return;  // a damaged record stays as it is, for status to report
  }
  if (!value.is_object() || !value.value("root", Json()).is_string())
    return;
  if (const auto root = mapped(value["root"].get<std::string>(), from, to)) {
    value["root"] = *root;
    WritePlist(value, file);
  }
}

// The receipts in the (already moved) state folder and the markers of the roots they name.
void rewriteRecords(const fs::path& state, const fs::path& from, const fs::path& to) {
  for (const char* kind : {"base", "sentence"}) {
    const fs::path receipt = state / (std::string(kind) + ".plist");
    if (!fs::is_regular_file(receipt))
      continue;
    std::string root;
    try {
      root = ReadPlist(receipt).value("root", std::string());
    } catch (const std::exception&) {
    }
    if (!root.empty() && Inside(root, from.string()))
      rewriteRoot(fs::path(root) / kMarkerName, from, to);
    rewriteRoot(receipt, from, to);
  }
}

// The earlier data root moves into a default root that holds only what a registration put
// there (the input-method component): that folder goes into the earlier root first.
void takeInComponents(const platform::UserFolders& folders, const Pair& move) {
  if (cutShort(move)) {
    MoveFolder(move.from, move.to);  // finishes it
    return;
  }
  std::error_code error;
  if (!fs::is_directory(move.to.parent_path()) || !fs::is_directory(move.from))
    return;
  for (const auto& entry : fs::directory_iterator(folders.data, error)) {
    if (entry.path() != move.from)
      return;
  }
  if (!present(move.to))
    MoveFolder(move.from, move.to);
}

void moveRest(const platform::UserFolders& folders, const platform::LegacyUserFolders& old,
              const std::vector<Pair>& moves, bool registration) {
  const std::vector<fs::path> parents = earlierParents(old);
  if (present(folders.maintenanceState / "transaction.plist"))
    return;
  if (present(old.data))
    takeInComponents(folders, componentsMove(folders, old));
  if (present(old.data) && (!present(folders.data) || fs::is_empty(folders.data)))
    rewriteRecords(folders.maintenanceState, old.data, folders.data);
  if (registration && present(moves[1].from))
    RepointRegistration(old.programs.string(), folders.program.string());
  for (std::size_t i = 1; i < moves.size(); ++i) {
    if (MoveFolder(moves[i].from, moves[i].to) == FolderMove::kConflict)
      logConflict(moves[i]);
  }
  // The earlier layout's folders go once they are empty; others' files keep them.
  for (const fs::path& folder : parents)
    ::rmdir(folder.c_str());
}

}  // namespace

void MoveEarlierLayout(const platform::UserFolders& folders, bool registration) {
  const platform::LegacyUserFolders old = platform::LegacyUserFoldersOf(folders.home);
  const std::vector<Pair> moves = movesOf(folders, old);
  if (!pending(moves, componentsMove(folders, old), earlierParents(old), folders.maintenanceState))
    return;
  try {
    {
      // The earlier tool's lock is held while its state folder moves (or a cut move of it ends).
      std::optional<platform::FileLock> earlier;
      if (fs::is_directory(old.maintenanceState)) {
        earlier = platform::FileLock::TryAcquire(old.maintenanceState / kLockName);
        if (!earlier)
          return;
        // A run of the earlier tool that died is undone or completed where it ran.
        const std::string journal = (old.maintenanceState / "transaction.plist").string();
        Transaction::sweepTemporaries(journal);
        if (present(journal))
          Transaction::finish(journal);
      }
      if (MoveFolder(moves[0].from, moves[0].to) == FolderMove::kConflict)
        logConflict(moves[0]);
    }
    Make(folders.maintenanceState.string());
    const auto lock = platform::FileLock::TryAcquire(folders.maintenanceState / kLockName);
    if (!lock)
      return;  // a maintenance run that started meanwhile moves the rest
    moveRest(folders, old, moves, registration);
  } catch (const std::exception& error) {
    platform::LogToSystem(std::string("栖桐：旧位置的安装未能移动完毕，下次启动时继续：") +
                          error.what());
  }
}

std::vector<EarlierLeftover> EarlierLayoutLeftovers(const platform::UserFolders& folders) {
  std::vector<EarlierLeftover> left;
  for (const Pair& move : movesOf(folders, platform::LegacyUserFoldersOf(folders.home))) {
    if (present(move.from))
      left.push_back({move.from, move.to, present(move.to)});
  }
  return left;
}

}  // namespace tolvane::maintenance
