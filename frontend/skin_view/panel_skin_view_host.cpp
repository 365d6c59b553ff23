/*
 * Builds the callbacks through which a skin view asks its candidate panel about the window,
 * redraws it and scrolls it. Each one holds a plain pointer and reads the panel when called, so
 * the answers follow later moves and scrolling.
 */
#include "frontend/skin_view/panel_skin_view_host.h"

#include <gtk/gtk.h>

namespace tolvane::frontend {

SkinViewHost PanelSkinViewHost(TolvaneCandidatePanel& panel) {
  TolvaneCandidatePanel* window = &panel;
  SkinViewHost host;
  host.visible = [window] { return window->isVisible(); };
  host.setNeedsDisplay = [window] { window->setNeedsDisplay(); };
  host.backingScale = [window] { return window->backingScale(); };
  host.visibleRect = [window] {
    const PointRect frame = window->frame();
    return PointRect{0, window->scrollOffset(), frame.width, frame.height};
  };
  // Scrolling moves the content's top above the frame: a frame at y 100 with offset 30 puts it at
  // 70.
  host.contentOrigin = [window] {
    const PointRect frame = window->frame();
    return PointLocation{frame.x, frame.y - window->scrollOffset()};
  };
  host.scrollRectToVisible = [window](const PointRect& rect) { window->scrollRectToVisible(rect); };
  host.accessibleParent = [window] { return PanelDrawingAccessible(*window); };
  return host;
}

AtkObject* PanelDrawingAccessible(TolvaneCandidatePanel& panel) {
  auto* window = static_cast<GtkWidget*>(panel.nativeWindow());
  GtkWidget* area = window != nullptr ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
  return area != nullptr ? gtk_widget_get_accessible(area) : nullptr;
}

}  // namespace tolvane::frontend
