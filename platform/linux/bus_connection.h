#pragma once

// Connections to a D-Bus message bus, shared by the notification centre and the message ports.

#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/linux/glib_ptr.h"

namespace tolvane::platform::linux_glib {

struct BusConnection {
  GObjectPtr<GDBusConnection> connection;  // null when the bus could not be reached
  std::string error;                       // why, when it could not
};

// The user's session bus address: DBUS_SESSION_BUS_ADDRESS, else the per-user socket in
// XDG_RUNTIME_DIR; empty when neither is there. No bus is ever started on demand.
std::string SessionBusAddress();

// A new connection to the bus at `address` (the session bus when empty).
std::shared_ptr<const BusConnection> ConnectBus(const std::string& address);

// One connection per address for the life of the process (the session bus when empty).
std::shared_ptr<const BusConnection> SharedBus(const std::string& address);

}  // namespace tolvane::platform::linux_glib
