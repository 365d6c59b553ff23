/*
 * Works out a bus address, connects to it through GIO and keeps shared connections by address.
 * ConnectBus returns an object even on failure: then the connection is null and the error text
 * says why. SharedBus puts a cache in front of ConnectBus.
 */
#include "platform/linux/bus_connection.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace tolvane::platform::linux_glib {

std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
      address != nullptr && *address != '\0') {
    return address;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0')
    return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat status {};
  if (::stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
    return {};
  // Characters such as a comma separate parts of a D-Bus address, so the path must be escaped
  // before it goes into one.
  GCharPtr escaped(g_dbus_address_escape_value(socket.c_str()));
  return std::string("unix:path=") + escaped.get();
}

std::shared_ptr<const BusConnection> ConnectBus(const std::string& address) {
  auto bus = std::make_shared<BusConnection>();
  const std::string target = address.empty() ? SessionBusAddress() : address;
  if (target.empty()) {
    bus->error = "no session bus";
    return bus;
  }
  GErrorPtr error;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      target.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, ErrorOut(error));
  if (connection == nullptr) {
    bus->error = ErrorText(error);
    return bus;
  }
  // A bus that goes away must not end the program.
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  bus->connection.reset(connection);
  return bus;
}

std::shared_ptr<const BusConnection> SharedBus(const std::string& address) {
  static std::mutex mutex;
  static auto* buses = new std::map<std::string, std::shared_ptr<const BusConnection>>;
  // The lock is held while connecting, so two threads asking for one address cannot open two
  // connections.
  std::lock_guard lock(mutex);
  auto& bus = (*buses)[address];
  // A failed attempt is stored as a non-null object too, so later calls get the same error without
  // a new attempt.
  if (!bus)
    bus = ConnectBus(address);
  return bus;
}

}  // namespace tolvane::platform::linux_glib
