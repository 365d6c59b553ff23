#pragma once

// The engines' one UTF-8 codec: the UTF-16 to UTF-8 encoder, and the decoder of well-formed
// UTF-8 (RFC 3629: no overlong form, no surrogate code point, nothing above U+10FFFF, no stray
// or missing continuation byte), strict, lenient byte by byte, or replacing ill-formed subparts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform {

// UTF-8 bytes of `text`, led by EF BB BF when asked. A surrogate pair becomes one four-byte
// sequence; any lone surrogate unit becomes U+FFFD. Never fails.
std::vector<std::uint8_t> EncodeUtf8Text(std::u16string_view text, bool withByteOrderMark);

// EncodeUtf8Text without byte-order mark, as a byte string (messages, names, JSON).
std::string Utf8String(std::u16string_view text);

// The UTF-8 bytes of one code point up to U+10FFFF; a surrogate becomes U+FFFD.
std::string Utf8CodePoint(std::uint32_t point);

// Why bytes are not well-formed UTF-8: a byte that begins no sequence, a sequence cut short by
// the end, a byte in it that is no continuation byte, or an overlong form, a surrogate or a
// value above U+10FFFF.
enum class Utf8Fault { kNone, kBadLead, kTruncated, kBadContinuation, kBadScalar };

// The UTF-16 text of the bytes, or nothing when they are not well-formed UTF-8. A leading
// EF BB BF is ordinary text (U+FEFF).
std::optional<std::u16string> DecodeStrictUtf8(std::span<const std::byte> bytes);
std::optional<std::u16string> DecodeStrictUtf8(std::string_view bytes);
// The same, saying in `fault` why the first bad sequence is bad (kNone on success).
std::optional<std::u16string> DecodeStrictUtf8(std::span<const std::byte> bytes, Utf8Fault& fault);

// The code points of the bytes, or nothing when they are not well-formed UTF-8.
std::optional<std::u32string> DecodeStrictUtf8CodePoints(std::string_view bytes);

// The code points of the bytes read leniently: a byte that does not begin a well-formed
// sequence becomes U+FFFD, and reading goes on at the byte after it. Never fails.
std::u32string DecodeLenientUtf8CodePoints(std::string_view bytes);

// The length in UTF-16 units of well-formed UTF-8: each byte that begins a sequence counts
// once, a four-byte sequence twice. Malformed bytes give a length, but not a meaningful one.
std::size_t Utf16LengthOfUtf8(std::string_view bytes);

// Appends the UTF-16 of the bytes to `out`, each maximal ill-formed subpart (the longest start
// of a sequence that could still have become well-formed, or else one byte) as one U+FFFD,
// reading on at the byte that broke it. Never fails.
void AppendUtf8ReplacingSubparts(std::span<const std::byte> bytes, std::u16string& out);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

}  // namespace tolvane::platform
