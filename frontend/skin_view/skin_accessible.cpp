/*
 * Implements a GObject type that shows one described item through ATK's object, action and
 * component interfaces. TLNewSkinAccessible makes the instance and moves the description into it;
 * the callbacks read it back through DescriptionOf. The frame and press handlers run at each query
 * or action, so their answers are those of the moment, while role and name are set once at
 * creation.
 */
#include "frontend/skin_view/skin_accessible.h"

#include <atk/atk.h>

#include <cmath>
#include <new>

namespace tolvane::frontend {
namespace {

// `parent` must stay the first member, as GObject treats a pointer to the instance as a pointer to
// its base. The description is a pointer because GObject allocates the instance without running
// C++ constructors.
struct TolvaneSkinAccessible {
  AtkObject parent;
  SkinAccessibleDescription* description;
};

struct TolvaneSkinAccessibleClass {
  AtkObjectClass parent;
};

constexpr char kPress[] = "press";

SkinAccessibleDescription& DescriptionOf(gpointer object) {
  return *reinterpret_cast<TolvaneSkinAccessible*>(object)->description;
}

AtkStateSet* RefStateSet(AtkObject* object);

gint ActionCount(AtkAction* action) {
  return DescriptionOf(action).button ? 1 : 0;
}

// Gives FALSE for an index other than 0, for static text, for a disabled button and for one
// without a handler; otherwise the handler's own answer.
gboolean DoAction(AtkAction* action, gint index) {
  SkinAccessibleDescription& description = DescriptionOf(action);
  if (index != 0 || !description.button || !description.enabled || !description.press) {
    return FALSE;
  }
  return description.press() ? TRUE : FALSE;
}

const gchar* ActionName(AtkAction* action, gint index) {
  return index == 0 && DescriptionOf(action).button ? kPress : nullptr;
}

void InitAction(AtkActionIface* iface) {
  iface->get_n_actions = ActionCount;
  iface->do_action = DoAction;
  iface->get_name = ActionName;
}

// An item without a frame handler gets the empty rectangle, which RefStateSet takes as not
// showing.
PointRect FrameOf(gpointer object) {
  SkinAccessibleDescription& description = DescriptionOf(object);
  return description.frame ? description.frame() : PointRect{};
}

void Extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType) {
  const PointRect frame = FrameOf(component);
  *x = static_cast<gint>(std::lround(frame.x));
  *y = static_cast<gint>(std::lround(frame.y));
  *width = static_cast<gint>(std::lround(frame.width));
  *height = static_cast<gint>(std::lround(frame.height));
}

void InitComponent(AtkComponentIface* iface) {
  iface->get_extents = Extents;
}

void Finalize(GObject* object);

// The macro expects init and class_init functions named after the type, and supplies the
// parent-class pointer that Finalize and RefStateSet call through.
G_DEFINE_TYPE_WITH_CODE(TolvaneSkinAccessible, tolvane_skin_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, InitAction)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, InitComponent))

void tolvane_skin_accessible_init(TolvaneSkinAccessible* self) {
  self->description = new SkinAccessibleDescription();
}

void Finalize(GObject* object) {
  delete reinterpret_cast<TolvaneSkinAccessible*>(object)->description;
  // The parent's finalize must still run, to release what AtkObject itself holds.
  G_OBJECT_CLASS(tolvane_skin_accessible_parent_class)->finalize(object);
}

AtkStateSet* RefStateSet(AtkObject* object) {
  // The parent's set is extended, not replaced, and its reference passes to the caller.
  AtkStateSet* set = ATK_OBJECT_CLASS(tolvane_skin_accessible_parent_class)->ref_state_set(object);
  SkinAccessibleDescription& description = DescriptionOf(object);
  if (description.enabled) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  const PointRect frame = FrameOf(object);
  if (frame.width > 0 && frame.height > 0) {
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
  }
  return set;
}

void tolvane_skin_accessible_class_init(TolvaneSkinAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  ATK_OBJECT_CLASS(klass)->ref_state_set = RefStateSet;
}

}  // namespace

AtkObject* TLNewSkinAccessible(SkinAccessibleDescription description, AtkObject* parent) {
  auto* object = static_cast<TolvaneSkinAccessible*>(
      g_object_new(tolvane_skin_accessible_get_type(), nullptr));
  AtkObject* atk = ATK_OBJECT(object);
  // Role and name are taken first, because the move below takes the text out of the local
  // description.
  atk_object_set_role(atk, description.button ? ATK_ROLE_PUSH_BUTTON : ATK_ROLE_STATIC);
  atk_object_set_name(atk, description.name.c_str());
  *object->description = std::move(description);
  if (parent != nullptr) {
    atk_object_set_parent(atk, parent);
  }
  return atk;
}

}  // namespace tolvane::frontend
