/*
 * Maps port names to bus names and back, and bus names to object paths. PortBusName escapes bytes
 * so that the result can be reversed; PortNameOfBusName undoes the escapes and encodes the result
 * again, which leaves one accepted spelling per port.
 */
#include "platform/linux/port_name.h"

#include <cctype>
#include <cstdio>

namespace tolvane::platform::linux_glib {
namespace {

constexpr std::size_t kMaximumBusName = 255;

bool isAsciiAlnum(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

void appendEscaped(std::string& out, char c) {
  // The underscore, two digits and the final NUL fill these four bytes exactly.
  char hex[4];
  std::snprintf(hex, sizeof hex, "_%02X", static_cast<unsigned char>(c));
  out += hex;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  // Lower-case digits are refused, as appendEscaped writes upper case.
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> PortBusName(std::string_view portName) {
  std::string out;
  bool elementStart = true;
  for (char c : portName) {
    if (c == '.') {
      if (elementStart)
        return std::nullopt;
      out += '.';
      elementStart = true;
      continue;
    }
    const bool plain = isAsciiAlnum(c) || c == '-';
    // Only a leading digit is escaped: "org.4242" becomes "org._34242". An underscore is escaped
    // too, so "org.a_b" becomes "org.a_5Fb".
    if (!plain || (elementStart && std::isdigit(static_cast<unsigned char>(c)) != 0)) {
      appendEscaped(out, c);
    } else {
      out += c;
    }
    elementStart = false;
  }
  // elementStart is still set here for an empty name or a trailing dot. The length limit applies
  // to the escaped form.
  if (elementStart || out.find('.') == std::string::npos || out.size() > kMaximumBusName) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> PortNameOfBusName(std::string_view busName) {
  std::string out;
  for (std::size_t i = 0; i < busName.size(); ++i) {
    const char c = busName[i];
    if (c != '_') {
      out += c;
      continue;
    }
    if (i + 2 >= busName.size())
      return std::nullopt;
    const int high = hexValue(busName[i + 1]);
    const int low = hexValue(busName[i + 2]);
    if (high < 0 || low < 0)
      return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Only names that PortBusName would give back map to ports.
  if (PortBusName(out) != std::string(busName))
    return std::nullopt;
  return out;
}

std::string PortObjectPath(std::string_view busName) {
  std::string path = "/org/tolvane/MessagePort/";
  for (char c : busName) {
    if (c == '.') {
      path += '/';
    } else if (c == '-') {
      // Object paths allow no hyphen. PortBusName leaves hyphens plain, so its names hold no "_2D"
      // that this could clash with.
      path += "_2D";
    } else {
      path += c;
    }
  }
  return path;
}

}  // namespace tolvane::platform::linux_glib
