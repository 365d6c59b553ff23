#pragma once

// One engine object that the IBus daemon had our factory make: what the daemon told it of the
// input context it serves, and the signals by which the engine writes into that context.

#include <ibus.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/ibus/wire_header.h"

namespace tolvane::platform::linux_ibus {

// An IBus object (a text, a property list, a component) in its serialized form, wrapped in a
// variant as the protocol passes it; a floating `object` is consumed.
GVariant* SerializedObject(gpointer object);

class EngineObject {
 public:
  // Sends one signal of the engine interface; `body` may be floating.
  using SignalSink = std::function<void(const char* member, GVariant* body)>;
  // Sends one whole message, made without GLib; none: every signal goes through `SignalSink`.
  using MessageSink = std::function<void(std::vector<guchar> message)>;

  EngineObject(std::string path, SignalSink sink, MessageSink messages = nullptr)
      : path_(std::move(path)), sink_(std::move(sink)), messages_(std::move(messages)) {}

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

  // The signals. Texts are UTF-8; a composition is shown underlined, its caret in code points. A
  // property list passed in may be floating; it is consumed.
  void commitText(const std::string& text);
  void updatePreeditText(const std::string& text, guint caret, bool visible);
  void forwardKeyEvent(guint keyval, guint keycode, guint state);
  void deleteSurroundingText(int offset, guint count);
  // Tells the input context that this engine reads the text around the caret, and asks for it.
  void requireSurroundingText();
  void registerProperties(IBusPropList* properties);

 private:
  std::string path_;
  SignalSink sink_;
  MessageSink messages_;
  guint capabilities_ = 0;
  guint purpose_ = 0;
  guint hints_ = 0;
};

}  // namespace tolvane::platform::linux_ibus
