#pragma once

// Port names such as "org.tolvane.inputmethod.settings.4242" as D-Bus bus names and object
// paths. Bus-name elements may not start with a digit and allow only letters, digits, "_" and
// "-", so other bytes (and a leading digit) are written "_" plus two hexadecimal digits.

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::platform::linux_glib {

// Nothing when the name has an empty element or the bus name would be too long.
std::optional<std::string> PortBusName(std::string_view portName);
// The port name of a bus name made by PortBusName; nothing for any other bus name.
std::optional<std::string> PortNameOfBusName(std::string_view busName);
// The object path that serves the port with this bus name.
std::string PortObjectPath(std::string_view busName);

}  // namespace tolvane::platform::linux_glib
