#pragma once

// The header of a D-Bus message read in place from its bytes, and the one answer made without
// GLib: a key's. Two calls and their answers go for every key typed; GLib builds a variant for
// each field and each argument of each. Anything this reader does not take (big-endian, file
// descriptors, a field of a type it does not know) is left to GLib's parser.

#include <glib.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tolvane::platform::linux_ibus {

struct WireHeader {
  std::uint8_t type = 0;   // GDBusMessageType
  std::uint8_t flags = 0;  // GDBusMessageFlags
  std::uint32_t serial = 0;
  std::string_view path;
  std::string_view interface;
  std::string_view member;
  std::string_view sender;
  std::string_view signature;
  std::span<const guchar> body;
};

// The header of the whole message `bytes`, or none when this reader does not take it.
std::optional<WireHeader> ReadWireHeader(std::span<const guchar> bytes);

// The arguments of a little-endian body of three 32-bit unsigned integers, or none.
std::optional<std::array<std::uint32_t, 3>> ReadThreeUnsigned(const WireHeader& header);

// The method return of `call` with one boolean, numbered `serial`, as GLib makes it: no answer
// expected, addressed to the caller.
std::vector<guchar> BooleanReply(const WireHeader& call, std::uint32_t serial, bool value);

}  // namespace tolvane::platform::linux_ibus
