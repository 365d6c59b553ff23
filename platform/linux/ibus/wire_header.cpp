/*
 * Decodes and builds little-endian D-Bus messages directly on their bytes. Reading starts in
 * ReadWireHeader, which turns a whole message into views of the caller's buffer, so the buffer
 * must outlive them; ReadThreeUnsigned or ReadSurroundingText then take the arguments from the
 * body. Writing goes through Writer: the signals build their body first and wrap it with Signal,
 * while the replies append theirs behind ReplyHeader. Alignment counts from the message's first
 * byte, which works for separate bodies because a body starts on a multiple of 8. Input that does
 * not fit gives nullopt, never a partial result.
 */
#include "platform/linux/ibus/wire_header.h"

#include <cstring>

namespace tolvane::platform::linux_ibus {
namespace {

// Four single bytes (byte order, type, flags, protocol version), then the body length at 4, the
// serial at 8 and the fields' length at 12; the fields start at 16.
constexpr std::size_t kFixedHeader = 16;
constexpr std::uint8_t kMethodReturn = 2;
constexpr std::uint8_t kSignal = 4;
constexpr std::uint32_t kUnderline = 1;        // IBUS_ATTR_TYPE_UNDERLINE
constexpr std::uint32_t kUnderlineSingle = 1;  // IBUS_ATTR_UNDERLINE_SINGLE
constexpr std::uint32_t kPreeditClear = 0;     // IBUS_ENGINE_PREEDIT_CLEAR
constexpr std::uint8_t kNoReplyExpected = 1;
enum Field : std::uint8_t {
  kPath = 1,
  kInterface = 2,
  kMember = 3,
  kErrorName = 4,
  kReplySerial = 5,
  kDestination = 6,
  kSender = 7,
  kSignature = 8,
  kUnixFds = 9,
};

// Rounds up to a multiple of `to`: 13 to 8 gives 20 / 8 * 8 = 16, and 16 stays 16.
constexpr std::size_t Aligned(std::size_t offset, std::size_t to) {
  return (offset + to - 1) / to * to;
}

// Reads forward through bytes, every read bounds-checked; `failed` once one was not.
class Reader {
 public:
  Reader(std::span<const guchar> bytes, std::size_t at) : bytes_(bytes), at_(at) {}
  bool failed() const { return failed_; }
  std::size_t at() const { return at_; }

  // A target past the end fails and leaves `at_` where it was, so `at_` never exceeds the size and
  // the subtraction in `text` cannot wrap.
  void align(std::size_t to) {
    const std::size_t next = Aligned(at_, to);
    if (next > bytes_.size())
      failed_ = true;
    else
      at_ = next;
  }
  std::uint8_t byte() {
    if (failed_ || at_ + 1 > bytes_.size()) {
      failed_ = true;
      return 0;
    }
    return bytes_[at_++];
  }
  std::uint32_t u32() {
    align(4);
    if (failed_ || at_ + 4 > bytes_.size()) {
      failed_ = true;
      return 0;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, bytes_.data() + at_, 4);
    at_ += 4;
    return GUINT32_FROM_LE(value);
  }
  // `length` bytes and the nul after them.
  std::string_view text(std::size_t length) {
    // `>=` leaves room for the nul: with 5 bytes left, a length of 4 is the longest that passes.
    if (failed_ || length >= bytes_.size() - at_ || bytes_[at_ + length] != 0) {
      failed_ = true;
      return {};
    }
    const std::string_view value(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length + 1;
    return value;
  }
  std::string_view string() { return text(u32()); }
  std::string_view signature() { return text(byte()); }

 private:
  std::span<const guchar> bytes_;
  std::size_t at_;
  bool failed_ = false;
};

// Writes a little-endian message.
class Writer {
 public:
  std::vector<guchar>& bytes() { return bytes_; }
  void pad(std::size_t to) { bytes_.resize(Aligned(bytes_.size(), to), 0); }
  void byte(std::uint8_t value) { bytes_.push_back(value); }
  void u32(std::uint32_t value) {
    pad(4);
    value = GUINT32_TO_LE(value);
    const auto* raw = reinterpret_cast<const guchar*>(&value);
    bytes_.insert(bytes_.end(), raw, raw + 4);
  }
  // Overwrites four bytes already written, for lengths known only once what they measure is
  // complete.
  void put(std::size_t at, std::uint32_t value) {
    value = GUINT32_TO_LE(value);
    std::memcpy(bytes_.data() + at, &value, 4);
  }
  void text(std::string_view value) {
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    bytes_.push_back(0);
  }
  void string(std::string_view value) {
    u32(static_cast<std::uint32_t>(value.size()));
    text(value);
  }
  void signature(std::string_view value) {
    byte(static_cast<std::uint8_t>(value.size()));
    text(value);
  }
  // An empty a{sv}: its length, then the padding to its entries' alignment.
  void emptyDictionary() {
    u32(0);
    pad(8);
  }
  // A header field's code and the signature of its one-letter type.
  void field(std::uint8_t code, char type) {
    // Fields are structs, so each starts on a multiple of 8. These four bytes leave the writer on
    // a multiple of 4, where a string's length or a u32 follows without padding.
    pad(8);
    byte(code);
    byte(1);
    byte(static_cast<std::uint8_t>(type));
    byte(0);
  }

 private:
  std::vector<guchar> bytes_;
};

// One header field's value into `header`; false when its type is one this reader does not take.
bool ReadField(Reader& in, std::uint8_t code, std::string_view type, WireHeader& header) {
  // A value with a known type but a code not kept here, such as the destination, is still read, so
  // that the reader lands on the next field. A code that comes twice keeps the last value.
  if (type == "s" || type == "o") {
    const std::string_view value = in.text(in.u32());
    if (code == kPath)
      header.path = value;
    else if (code == kInterface)
      header.interface = value;
    else if (code == kMember)
      header.member = value;
    else if (code == kSender)
      header.sender = value;
    return true;
  }
  if (type == "g") {
    const std::string_view value = in.text(in.byte());
    if (code == kSignature)
      header.signature = value;
    return true;
  }
  if (type == "u") {
    in.u32();
    // A reply serial is read past; a count of file descriptors refuses the message.
    return code != kUnixFds;
  }
  return false;
}

// A serialized IBus text: its type's name, no attachments, the text, and its attributes, at
// most one underline over all of it.
void PutText(Writer& out, std::string_view text, bool underlined) {
  out.pad(8);
  out.string("IBusText");
  out.emptyDictionary();
  out.string(text);
  out.signature("(sa{sv}av)");
  out.pad(8);
  out.string("IBusAttrList");
  out.emptyDictionary();
  out.u32(0);  // the attributes' length, set below
  // The length counts from right behind itself, because the array's variants align to 1 and need
  // no padding in front.
  const std::size_t lengthAt = out.bytes().size() - 4;
  const std::size_t start = out.bytes().size();
  if (underlined) {
    out.signature("(sa{sv}uuuu)");
    out.pad(8);
    out.string("IBusAttribute");
    out.emptyDictionary();
    out.u32(kUnderline);
    out.u32(kUnderlineSingle);
    // The underline runs from character 0 to the end, counted in code points and not bytes: "né"
    // is 3 bytes but ends at 2.
    out.u32(0);
    out.u32(
        static_cast<std::uint32_t>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size()))));
  }
  out.put(lengthAt, static_cast<std::uint32_t>(out.bytes().size() - start));
}

// A signal of the engine interface from `path` whose body `body` has `signature`.
std::vector<guchar> Signal(std::string_view path, std::string_view member,
                           std::string_view signature, const std::vector<guchar>& body) {
  Writer out;
  for (const std::uint8_t start : {std::uint8_t{'l'}, kSignal, kNoReplyExpected, std::uint8_t{1}})
    out.byte(start);
  out.u32(static_cast<std::uint32_t>(body.size()));
  out.u32(0);  // the serial
  out.u32(0);  // the fields' length, set below
  out.field(kPath, 'o');
  out.string(path);
  out.field(kInterface, 's');
  out.string(kEngineInterface);
  out.field(kMember, 's');
  out.string(member);
  out.field(kSignature, 'g');
  out.signature(signature);
  // The length stops before the padding to the body. With the path "/a", the first field takes
  // bytes 16 to 26 and adds 11 to it.
  out.put(12, static_cast<std::uint32_t>(out.bytes().size() - kFixedHeader));
  out.pad(8);
  // The body was laid out from offset 0, so its own padding is right only behind the pad to 8
  // above.
  out.bytes().insert(out.bytes().end(), body.begin(), body.end());
  return std::move(out.bytes());
}

// A serialized object's start: its type's name, whatever it is, and no attachments.
bool ReadEmptyObjectStart(Reader& in) {
  in.align(8);
  in.string();
  const std::uint32_t attachments = in.u32();
  in.align(8);  // an array pads to its entries' alignment even when empty
  return !in.failed() && attachments == 0;
}

// A method return's header for `call`, then the padding to its body of `bodyLength` bytes.
Writer ReplyHeader(const WireHeader& call, std::uint32_t serial, std::string_view signature,
                   std::uint32_t bodyLength) {
  Writer out;
  for (const std::uint8_t start :
       {std::uint8_t{'l'}, kMethodReturn, kNoReplyExpected, std::uint8_t{1}})
    out.byte(start);
  out.u32(bodyLength);
  out.u32(serial);
  out.u32(0);  // the fields' length, set below
  out.field(kReplySerial, 'u');
  out.u32(call.serial);
  // Without a sender there is no one to address, and an empty signature means an empty body, so
  // either field is then left out.
  if (!call.sender.empty()) {
    out.field(kDestination, 's');
    out.string(call.sender);
  }
  if (!signature.empty()) {
    out.field(kSignature, 'g');
    out.signature(signature);
  }
  out.put(12, static_cast<std::uint32_t>(out.bytes().size() - kFixedHeader));
  out.pad(8);
  return out;
}

}  // namespace

std::vector<guchar> PreeditSignal(std::string_view path, std::string_view text, std::uint32_t caret,
                                  bool visible) {
  Writer body;
  body.signature("(sa{sv}sv)");
  PutText(body, text, !text.empty());
  body.u32(caret);
  body.u32(visible ? 1 : 0);
  body.u32(kPreeditClear);
  return Signal(path, "UpdatePreeditText", "vubu", body.bytes());
}

std::vector<guchar> CommitSignal(std::string_view path, std::string_view text) {
  Writer body;
  body.signature("(sa{sv}sv)");
  PutText(body, text, false);
  return Signal(path, "CommitText", "v", body.bytes());
}

void SetSerial(std::vector<guchar>& message, std::uint32_t serial) {
  serial = GUINT32_TO_LE(serial);
  // The serial sits at 8 in the fixed header, so a finished message can be numbered without moving
  // anything else.
  std::memcpy(message.data() + 8, &serial, 4);
}

std::optional<WireHeader> ReadWireHeader(std::span<const guchar> bytes) {
  // The size test comes first, since the bytes after it are read unchecked and `bytes.size() -
  // kFixedHeader` below must not wrap.
  if (bytes.size() < kFixedHeader || bytes[0] != 'l' || bytes[3] != 1)
    return std::nullopt;
  WireHeader header;
  header.type = bytes[1];
  header.flags = bytes[2];
  Reader in(bytes, 4);
  const std::uint32_t bodyLength = in.u32();
  header.serial = in.u32();
  const std::uint32_t fieldsLength = in.u32();
  if (fieldsLength > bytes.size() - kFixedHeader)
    return std::nullopt;
  const std::size_t fieldsEnd = kFixedHeader + fieldsLength;
  while (!in.failed() && in.at() < fieldsEnd) {
    in.align(8);
    const std::uint8_t code = in.byte();
    const std::string_view type = in.text(in.byte());
    if (in.failed() || !ReadField(in, code, type, header))
      return std::nullopt;
  }
  const std::size_t bodyStart = Aligned(fieldsEnd, 8);
  // The fields must end exactly where their length says and the body must fill the rest;
  // `bodyStart` is compared with the size before it is subtracted from it.
  if (in.failed() || in.at() != fieldsEnd || bodyStart > bytes.size() ||
      bytes.size() - bodyStart != bodyLength)
    return std::nullopt;
  header.body = bytes.subspan(bodyStart);
  return header;
}

std::optional<std::array<std::uint32_t, 3>> ReadThreeUnsigned(const WireHeader& header) {
  if (header.signature != "uuu" || header.body.size() != 12)
    return std::nullopt;
  std::array<std::uint32_t, 3> values{};
  std::memcpy(values.data(), header.body.data(), 12);
  for (std::uint32_t& value : values)
    value = GUINT32_FROM_LE(value);
  return values;
}

std::optional<SurroundingArguments> ReadSurroundingText(const WireHeader& header) {
  if (header.signature != "vuu")
    return std::nullopt;
  Reader in(header.body, 0);  // the body starts aligned to 8
  // The calls in these conditions move the reader, so their order is the layout's order.
  if (in.signature() != "(sa{sv}sv)" || !ReadEmptyObjectStart(in))
    return std::nullopt;
  const std::string_view text = in.string();
  // With a length given, g_utf8_validate also refuses a nul inside the text, so `text.data()` read
  // as a C string has the whole text.
  if (in.failed() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return std::nullopt;
  if (in.signature() != "(sa{sv}av)" || !ReadEmptyObjectStart(in) || in.u32() != 0)
    return std::nullopt;
  SurroundingArguments arguments;
  arguments.text = text.data();
  arguments.cursor = in.u32();
  arguments.anchor = in.u32();
  // Failed reads give 0, so the two numbers count only once this test has passed; bytes left over
  // are refused as well.
  if (in.failed() || in.at() != header.body.size())
    return std::nullopt;
  return arguments;
}

std::vector<guchar> BooleanReply(const WireHeader& call, std::uint32_t serial, bool value) {
  Writer out = ReplyHeader(call, serial, "b", 4);
  out.u32(value ? 1 : 0);
  return std::move(out.bytes());
}

// With no sender this is 24 bytes: the fixed 16, then the reply serial's field of 8.
std::vector<guchar> EmptyReply(const WireHeader& call, std::uint32_t serial) {
  return std::move(ReplyHeader(call, serial, "", 0).bytes());
}

}  // namespace tolvane::platform::linux_ibus
