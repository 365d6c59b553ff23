#pragma once

// The selection-key editor: ten rows of keys, one per candidate, with a recorder, a delete menu
// and a default button each; it saves the keys itself through the catalog, apart from the
// settings draft.

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

namespace tolvane::catalog {
class TolvaneSchemaCatalog;
}

namespace tolvane::settings_window {

// Runs the editor modally over `parent` on `text`, saving against `baseline` when the first
// button is pressed (it then closes). `completion` runs with every text the editor saved or
// reloaded.
void TLEditSelectionKeys(Gtk::Window& parent, catalog::TolvaneSchemaCatalog* catalog,
                         const std::string& text, std::string baseline,
                         std::function<void(const std::string&)> completion);

}  // namespace tolvane::settings_window
