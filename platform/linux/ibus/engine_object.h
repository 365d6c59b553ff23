#pragma once

// One engine object that the IBus daemon had our factory make: what the daemon told it of the
// input context it serves, and the signals by which the engine writes into that context.

#include <ibus.h>

#include <functional>
#include <string>

namespace tolvane::platform::linux_ibus {

inline constexpr char kEngineInterface[] = "org.freedesktop.IBus.Engine";

// An IBus object (a text, a property list, a component) in its serialized form, wrapped in a
// variant as the protocol passes it; a floating `object` is consumed.
GVariant* SerializedObject(gpointer object);

class EngineObject {
 public:
  // Sends one signal of the engine interface; `body` may be floating.
  using SignalSink = std::function<void(const char* member, GVariant* body)>;

  EngineObject(std::string path, SignalSink sink)
      : path_(std::move(path)), sink_(std::move(sink)) {}

  const std::string& path() const { return path_; }
  guint capabilities() const { return capabilities_; }
  void setCapabilities(guint capabilities) { capabilities_ = capabilities; }
  guint purpose() const { return purpose_; }
  void setContentType(guint purpose, guint hints) {
    purpose_ = purpose;
    hints_ = hints;
  }
  bool sameContentType(guint purpose, guint hints) const {
    return purpose == purpose_ && hints == hints_;
  }

  // The signals. A text or property list passed in may be floating; it is consumed.
  void commitText(IBusText* text);
  void updatePreeditText(IBusText* text, guint caret, bool visible);
  void forwardKeyEvent(guint keyval, guint keycode, guint state);
  void deleteSurroundingText(int offset, guint count);
  // Tells the input context that this engine reads the text around the caret, and asks for it.
  void requireSurroundingText();
  void registerProperties(IBusPropList* properties);

 private:
  std::string path_;
  SignalSink sink_;
  guint capabilities_ = 0;
  guint purpose_ = 0;
  guint hints_ = 0;
};

}  // namespace tolvane::platform::linux_ibus
