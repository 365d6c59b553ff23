/*
 * Registers two GObject types by hand, a drawing area and its accessible, and ties them together
 * in the area's class set-up, so that GTK makes the accessible itself. A query enters through
 * ChildCount or RefChild, goes from the accessible to its widget and from there to the callback
 * stored in the area. Neither type caches the content or its children, so a change of content
 * shows at the next query.
 */
#include "frontend/panel/candidate_area_accessible.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <utility>

namespace tolvane::frontend {
namespace {

using ContentSource = std::function<CandidateContentView*()>;

struct TolvaneCandidateArea {
  GtkDrawingArea parent;
  // Held by pointer because GObject allocates the instance as raw memory and runs no C++
  // constructor or destructor; the area's init creates it and Finalize deletes it.
  ContentSource* content;
};

struct TolvaneCandidateAreaClass {
  GtkDrawingAreaClass parent;
};

struct TolvaneCandidateAreaAccessible {
  GtkWidgetAccessible parent;
};

struct TolvaneCandidateAreaAccessibleClass {
  GtkWidgetAccessibleClass parent;
};

GType tolvane_candidate_area_get_type();

G_DEFINE_TYPE(TolvaneCandidateAreaAccessible, tolvane_candidate_area_accessible,
              GTK_TYPE_WIDGET_ACCESSIBLE)

// The content shown by the accessible's widget; null once the widget is gone.
CandidateContentView* ContentOf(AtkObject* accessible) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
  if (widget == nullptr || !G_TYPE_CHECK_INSTANCE_TYPE(widget, tolvane_candidate_area_get_type())) {
    return nullptr;
  }
  const ContentSource* content = reinterpret_cast<TolvaneCandidateArea*>(widget)->content;
  // Calling an empty std::function throws, and the area holds one from its init until
  // TLNewCandidateArea moves the callback in, so emptiness is tested before the call.
  return content != nullptr && *content ? (*content)() : nullptr;
}

gint ChildCount(AtkObject* accessible) {
  const CandidateContentView* view = ContentOf(accessible);
  return view != nullptr ? static_cast<gint>(view->accessibleChildCount()) : 0;
}

AtkObject* RefChild(AtkObject* accessible, gint index) {
  const CandidateContentView* view = ContentOf(accessible);
  if (view == nullptr || index < 0) {
    return nullptr;
  }
  AtkObject* child = view->accessibleChild(static_cast<std::size_t>(index));
  // ATK expects ref_child to hand over a reference the caller will release, while the view only
  // lends its child, hence the added reference.
  return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

void tolvane_candidate_area_accessible_init(TolvaneCandidateAreaAccessible*) {}

void tolvane_candidate_area_accessible_class_init(TolvaneCandidateAreaAccessibleClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = ChildCount;
  atk->ref_child = RefChild;
}

G_DEFINE_TYPE(TolvaneCandidateArea, tolvane_candidate_area, GTK_TYPE_DRAWING_AREA)

void tolvane_candidate_area_init(TolvaneCandidateArea* self) {
  self->content = new ContentSource();
}

void Finalize(GObject* object) {
  delete reinterpret_cast<TolvaneCandidateArea*>(object)->content;
  // The parent's finalize comes last, as the instance must not be touched after chaining up.
  G_OBJECT_CLASS(tolvane_candidate_area_parent_class)->finalize(object);
}

void tolvane_candidate_area_class_init(TolvaneCandidateAreaClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass),
                                       tolvane_candidate_area_accessible_get_type());
}

}  // namespace

GtkWidget* TLNewCandidateArea(std::function<CandidateContentView*()> content) {
  auto* area =
      static_cast<TolvaneCandidateArea*>(g_object_new(tolvane_candidate_area_get_type(), nullptr));
  *area->content = std::move(content);
  return GTK_WIDGET(area);
}

}  // namespace tolvane::frontend
