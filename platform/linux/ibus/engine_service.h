#pragma once

// The IBus engine protocol on our own bus connection: the factory the daemon asks for engine
// objects, and each object's method calls handed to an EngineHandler. Only the daemon itself may
// call: a call forwarded from another client of its bus is refused.

#include <gio/gio.h>

#include <map>
#include <memory>
#include <string>

#include "platform/linux/ibus/bus_connection.h"
#include "platform/linux/ibus/engine_object.h"
#include "platform/linux/ibus/wire_header.h"

namespace tolvane::platform::linux_ibus {

class EngineHandler {
 public:
  virtual ~EngineHandler() = default;
  virtual void engineCreated(EngineObject& engine) = 0;
  // True when the engine handled the key.
  virtual bool processKey(EngineObject& engine, guint keyval, guint keycode, guint state) = 0;
  virtual void focusIn(EngineObject& engine, const std::string& context,
                       const std::string& client) = 0;
  virtual void focusOut(EngineObject& engine, const std::string& context) = 0;
  virtual void reset(EngineObject& engine) = 0;
  virtual void enable(EngineObject& engine) = 0;
  virtual void cursorLocation(EngineObject& engine, int x, int y, int width, int height) = 0;
  virtual void capabilitiesChanged(EngineObject& engine) = 0;
  virtual void surroundingText(EngineObject& engine, const char* text, guint cursor,
                               guint anchor) = 0;
  virtual void contentTypeChanged(EngineObject& engine) = 0;
  virtual void propertyActivated(EngineObject& engine, const char* name, guint state) = 0;
  // The engine object is about to go.
  virtual void engineDestroyed(EngineObject& engine) = 0;
};

class EngineService {
 public:
  // Serves engines named `engineName` at paths under `pathPrefix` on `bus`; `handler` must
  // outlive the service.
  EngineService(BusConnection& bus, std::string engineName, std::string pathPrefix,
                EngineHandler& handler);
  ~EngineService();
  EngineService(const EngineService&) = delete;
  EngineService& operator=(const EngineService&) = delete;

  // A message from the bus: method calls of the factory and the engines; others are left.
  void handle(GDBusMessage* message);
  // A key or the text around the cursor from the daemon, read in place; false when `call` is
  // neither or is not in the form read here, for `handle` to take.
  bool answerFast(const WireHeader& call);
  bool serving() const { return !engines_.empty(); }

 private:
  void createEngine(GDBusMessage* call, GVariant* body);
  void callEngine(EngineObject& engine, GDBusMessage* call, const char* member, GVariant* body);
  void engineProperty(EngineObject& engine, GDBusMessage* call, const char* member, GVariant* body);
  void destroyEngine(GDBusMessage* call, const std::string& path);

  BusConnection& bus_;
  std::string engineName_;
  std::string pathPrefix_;
  EngineHandler& handler_;
  std::map<std::string, std::unique_ptr<EngineObject>, std::less<>> engines_;
  unsigned serial_ = 0;
};

}  // namespace tolvane::platform::linux_ibus
