/*
 * Turns what the engine writes into signals for one input context. Commits and compositions go
 * through the message sink as whole messages when one is set; without it they, and in either case
 * the other signals, go through the signal sink as a member name and a body. Each method hands
 * over its signal before it returns and keeps nothing for later.
 */
#include "platform/linux/ibus/engine_object.h"

#include "platform/linux/ibus/wire_header.h"

namespace tolvane::platform::linux_ibus {

GVariant* SerializedObject(gpointer object) {
  // For a floating object this takes over the only reference, so the unref below frees it. For one
  // the caller already owns it adds a reference that the unref drops again.
  g_object_ref_sink(object);
  GVariant* serialized = ibus_serializable_serialize(IBUS_SERIALIZABLE(object));
  g_object_unref(object);
  return g_variant_new_variant(serialized);
}

void EngineObject::commitText(const std::string& text) {
  if (messages_) {
    messages_(CommitSignal(path_, text));
    return;
  }
  // The tuple takes over the floating variant, so `item` needs no release of its own.
  GVariant* item = SerializedObject(ibus_text_new_from_string(text.c_str()));
  sink_("CommitText", g_variant_new_tuple(&item, 1));
}

void EngineObject::updatePreeditText(const std::string& shown, guint caret, bool visible) {
  if (messages_) {
    messages_(PreeditSignal(path_, shown, caret, visible));
    return;
  }
  IBusText* text = ibus_text_new_from_string(shown.c_str());
  if (!shown.empty()) {
    // Attribute ranges count code points, not bytes: "né" takes three bytes but gives a length of
    // 2.
    const auto length = static_cast<guint>(g_utf8_strlen(shown.c_str(), -1));
    ibus_text_append_attribute(text, IBUS_ATTR_TYPE_UNDERLINE, IBUS_ATTR_UNDERLINE_SINGLE, 0,
                               length);
  }
  // The application drops a composition only when the focus leaves it: what becomes of it is
  // the engine's decision alone.
  sink_("UpdatePreeditText",
        g_variant_new("(@vubu)", SerializedObject(text), caret, visible ? TRUE : FALSE,
                      static_cast<guint>(IBUS_ENGINE_PREEDIT_CLEAR)));
}

void EngineObject::forwardKeyEvent(guint keyval, guint keycode, guint state) {
  sink_("ForwardKeyEvent", g_variant_new("(uuu)", keyval, keycode, state));
}

void EngineObject::deleteSurroundingText(int offset, guint count) {
  sink_("DeleteSurroundingText", g_variant_new("(iu)", offset, count));
}

void EngineObject::requireSurroundingText() {
  sink_("RequireSurroundingText", nullptr);
}

void EngineObject::registerProperties(IBusPropList* properties) {
  GVariant* item = SerializedObject(properties);
  sink_("RegisterProperties", g_variant_new_tuple(&item, 1));
}

}  // namespace tolvane::platform::linux_ibus
