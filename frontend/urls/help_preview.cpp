#include "frontend/urls/help_preview.h"

#include "frontend/urls/manual_window.h"

namespace tolvane::frontend {

Gtk::Window& TLHelpPreview(unsigned /*page*/) {
  return TLManualWindow();
}

void TLShowHelp() {
  TLShowManual();
}

bool TLHelpBackground::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
  // The context is clipped to the dirty area; its extents are what needs painting.
  double left = 0, top = 0, right = 0, bottom = 0;
  context->get_clip_extents(left, top, right, bottom);
  context->save();
  context->set_source_rgb(245 / 255.0, 242 / 255.0, 236 / 255.0);
  context->rectangle(left, top, right - left, bottom - top);
  context->fill();
  context->restore();
  return true;
}

}  // namespace tolvane::frontend
