#pragma once

// The program's entry points into its one settings window. The window controller is created on
// first use and kept for the life of the process; closing only hides it. Main thread only.

namespace tolvane::settings_window {

// Opens the settings window (creating it on first use) and brings it to the front; a hidden
// window re-reads the settings and restores a checkpointed draft first.
void TLShowSettings();

// As TLShowSettings, then shows the support page with the search cleared.
void TLShowSkinResources();

// The checkpoint the maintenance tool asks for (message 3 of the settings port) before it
// replaces files: true when there is no window, it is hidden, or it holds no unsaved changes, or
// its draft was written to ".tolvane/settings-draft.json"; false while a save runs or a sheet is
// open, or when the draft could not be written.
bool TLCheckpointSettings();

}  // namespace tolvane::settings_window
