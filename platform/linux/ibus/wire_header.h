#pragma once

// The header of a D-Bus message read in place from its bytes, and the messages of every key made
// without GLib: a key's answer, the composition it leaves, the text it writes. GLib builds a
// variant for each field and each argument of each, and IBus an object for each text and attribute.
// Anything this reader does not take (big-endian, file descriptors, a field of a type it does not
// know) is left to GLib's parser.

#include <glib.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tolvane::platform::linux_ibus {

inline constexpr char kEngineInterface[] = "org.freedesktop.IBus.Engine";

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

// The arguments of a little-endian SetSurroundingText body as IBus serializes it: a text with no
// attachments and no attributes, then the cursor and the anchor; or none. The text is checked as
// UTF-8 and ends with a nul in the message's bytes.
struct SurroundingArguments {
  const char* text = nullptr;
  std::uint32_t cursor = 0;
  std::uint32_t anchor = 0;
};
std::optional<SurroundingArguments> ReadSurroundingText(const WireHeader& header);

// The method return of `call` with one boolean, or with nothing, numbered `serial`, as GLib
// makes it: no answer expected, addressed to the caller.
std::vector<guchar> BooleanReply(const WireHeader& call, std::uint32_t serial, bool value);
std::vector<guchar> EmptyReply(const WireHeader& call, std::uint32_t serial);

// An engine's signals from `path`, as IBus serializes its texts: the composition `text` (UTF-8)
// underlined whole when not empty, its caret at `caret` code points, shown or not, cleared when
// the focus leaves; and the written `text`. Numbered 0: `SetSerial` numbers them when sent.
std::vector<guchar> PreeditSignal(std::string_view path, std::string_view text, std::uint32_t caret,
                                  bool visible);
std::vector<guchar> CommitSignal(std::string_view path, std::string_view text);
void SetSerial(std::vector<guchar>& message, std::uint32_t serial);

}  // namespace tolvane::platform::linux_ibus
