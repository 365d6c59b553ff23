#pragma once

// The help entry points: the help preview and the help command open the one manual window, and
// the help page's background is a plain paper-coloured surface. Nothing in the program calls
// them. Main thread only; needs GTK initialised.

#include <gtkmm/drawingarea.h>

namespace Gtk {
class Window;
}

namespace tolvane::frontend {

// The manual window of TLManualWindow; `page` is ignored.
Gtk::Window& TLHelpPreview(unsigned page);
// TLShowManual: brings the manual window forward.
void TLShowHelp();

// Paints every area it is asked to redraw in sRGB (245, 242, 236), opaque.
class TLHelpBackground : public Gtk::DrawingArea {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override;
};

}  // namespace tolvane::frontend
