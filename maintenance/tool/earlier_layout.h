#pragma once

// An installation of the earlier layout, whose folders were named after macOS's
// (platform::LegacyUserFoldersOf), moved once to the folders of platform/user_folders.h. Each
// folder moves by MoveFolder (folder_move.h), under the maintenance lock: the tool's state with
// the receipts first, then the program, the maintenance entries, the backups and the default data
// root. Before the data root moves, the receipts and component markers whose root lies inside it
// are rewritten (atomically) to name the new place, and before the program moves, a registration
// that starts it is pointed at the new place, so that a death between two steps leaves an old
// folder for the next start to move and never a record naming a place that stays empty.
//
// A folder whose target already holds something is left where it is, untouched, and said in the
// system log; the installation at the new place is the one used. Nothing happens while another
// maintenance holds the lock. A transaction the earlier tool left unfinished is rolled back or
// completed first, at the earlier places its journal names; one of the new layout's is left to
// the tool's own recovery, and nothing moves until it has run.

#include <filesystem>
#include <vector>

#include "platform/user_folders.h"

namespace tolvane::maintenance {

// `registration`: the running account's own session, whose input-method registration may name
// the program (false for isolated and offline homes).
void MoveEarlierLayout(const platform::UserFolders& folders, bool registration);

// A folder still at its earlier place, and the place it was to move to.
struct EarlierLeftover {
  std::filesystem::path earlier;
  std::filesystem::path current;
  bool currentTaken = false;  // why it stayed: the new place held something, left as it was
};

// What the move left at the earlier places, in the order the folders move.
std::vector<EarlierLeftover> EarlierLayoutLeftovers(const platform::UserFolders& folders);

}  // namespace tolvane::maintenance
