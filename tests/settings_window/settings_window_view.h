#pragma once

// Finding and driving the settings window's widgets the way a user sees them: by their labels
// and accessible names.

#include <gtkmm.h>

#include <string>

namespace tolvane::settings_window::testing {

// The first widget below `root` (itself included) of type W whose label or accessible name is
// `name`; null when there is none.
template <typename W>
W* FindWidget(Gtk::Widget& root, const std::string& name) {
  if (auto* widget = dynamic_cast<W*>(&root)) {
    std::string label;
    if (auto* button = dynamic_cast<Gtk::Button*>(&root))
      label = button->get_label();
    if (auto* text = dynamic_cast<Gtk::Label*>(&root))
      label = text->get_text();
    if (label == name || root.get_accessible()->get_name() == name)
      return widget;
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (W* found = FindWidget<W>(*child, name))
        return found;
    }
  }
  return nullptr;
}

// Runs the main loop until GTK has nothing more to do.
inline void Settle() {
  for (int round = 0; round < 5; ++round) {
    while (Gtk::Main::events_pending())
      Gtk::Main::iteration(false);
  }
}

}  // namespace tolvane::settings_window::testing
