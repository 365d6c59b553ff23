#pragma once

// Keeps every process current with the skin library: a watch of the data root asks for
// background rescans, a rescan that finds a difference posts TLSkinLibraryDidChangeNotification
// locally, and this process's own changes are also told to the other processes of the same
// skin folder ("org.tolvane.SkinLibraryChanged", {"origin": pid}). Main thread.

#include "skins/prepare/skin_library_generation.h"

namespace tolvane::skin {

inline constexpr const char* TLSkinLibraryDidChangeNotification = "TolvaneSkinLibraryChanged";
inline constexpr const char* kSkinLibraryDistributedNotice = "org.tolvane.SkinLibraryChanged";

// Synchronous rescan (starts the watch when needed).
void TLRefreshSkinLibrary();
// Background rescan (starts the watch when needed); called on activation and by the watch.
void TLRequestSkinLibraryRefresh();
// TLRefreshSkinLibrary, then PublishSkinLibraryChange.
void TLForceRefreshSkinLibrary();
// First call only: takes the baseline, starts the watch and listens to other processes.
void TLObserveSkinLibrary();
// Announces a change this process made: locally (coalesced) and to the other processes.
void PublishSkinLibraryChange();

}  // namespace tolvane::skin
