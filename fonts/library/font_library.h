#pragma once

// The fonts a user can put into a sequence besides the system's: loose files directly in the
// font folder and imported fonts in its UUID folders; and the notices that keep every process
// and window current when the folder changes. Change handling belongs to the main thread.

#include <string>
#include <vector>

namespace tolvane::fonts {

inline constexpr const char* TLFontLibraryDidChangeNotification = "TolvaneFontLibraryChanged";
inline constexpr const char* kFontLibraryDistributedNotice = "org.tolvane.FontLibraryChanged";

// Sorted stored names of the selectable library fonts: every imported face as "@font/" names
// and each loose face once, as "#" + the first of its names (the default font file excluded).
std::vector<std::string> TLImportedFontNames();

// First call only: takes the baseline, starts the watch, listens to the other processes.
void TLObserveFontLibrary();
// Empties both font caches and posts the local notice.
void TLInvalidateFontLibrary();
// Synchronous rescan of the font folder.
void TLRefreshFontLibrary();
// Background rescan of the font folder.
void TLRequestFontLibraryRefresh();
// Announces a change this process made: locally and to the processes of the same font folder.
// Any thread (it moves itself to the main queue).
void PublishFontLibraryChange();

}  // namespace tolvane::fonts
