/*
 * Holds a reader and writer of D-Bus messages, made for IBus engine traffic, to what GLib and IBus
 * do with the same messages. In one direction GLib builds a message, its bytes go through
 * ReadWireHeader, and the argument readers work on the header that gives. In the other, replies
 * and signals built as bytes are parsed by GLib and compared with its own. A header points into
 * the bytes it was read from, so those bytes must outlive it.
 */
#include "platform/linux/ibus/wire_header.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <ibus.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/glib_ptr.h"
#include "platform/linux/ibus/engine_object.h"

namespace tolvane::platform::linux_ibus {
namespace {

using linux_glib::GObjectPtr;

// GLib hands over an allocated buffer; it is copied and released here, so callers hold a plain
// vector.
std::vector<guchar> Blob(GDBusMessage* message) {
  gsize size = 0;
  guchar* blob = g_dbus_message_to_blob(message, &size, G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
  std::vector<guchar> bytes(blob, blob + size);
  g_free(blob);
  return bytes;
}

// GLib gives null for a field that is absent where the header gives empty text. Mapping null to ""
// lets the two be compared, and a std::string can't be made from null.
std::string Text(const char* value) {
  return value != nullptr ? value : "";
}

// A null sender leaves that field out of the message. The serial is set by hand, as no connection
// sends the message and numbers it. The three body values differ, so arguments read in the wrong
// order would show.
GObjectPtr<GDBusMessage> KeyCall(const char* sender, std::uint32_t serial) {
  GObjectPtr<GDBusMessage> call(
      g_dbus_message_new_method_call(nullptr, "/org/freedesktop/IBus/Engine/Tolvane/1",
                                     "org.freedesktop.IBus.Engine", "ProcessKeyEvent"));
  g_dbus_message_set_body(call.get(), g_variant_new("(uuu)", 0x61u, 30u, 0x40000000u));
  if (sender != nullptr)
    g_dbus_message_set_sender(call.get(), sender);
  g_dbus_message_set_serial(call.get(), serial);
  return call;
}

// Each message reads as GLib reads it, whatever its fields and body.
TEST(WireHeaderTest, ReadsTheFieldsGLibWrites) {
  std::vector<GObjectPtr<GDBusMessage>> messages;
  messages.push_back(KeyCall("org.freedesktop.DBus", 7));
  messages.push_back(KeyCall(nullptr, 0x12345678));
  messages.emplace_back(g_dbus_message_new_signal("/a/b", "org.example.Signals", "Changed"));
  // The odd length forces padding inside the body: 4 bytes of length, 23 of text and a nul make
  // 28, the variant's signature brings it to 31, and one byte of padding puts the number at 32.
  g_dbus_message_set_body(messages.back().get(),
                          g_variant_new("(sv)", "text with an odd length", g_variant_new_int32(5)));
  g_dbus_message_set_serial(messages.back().get(), 3);
  // With neither interface nor body, the header must give empty text for the interface and
  // signature and a body of no bytes.
  messages.emplace_back(g_dbus_message_new_method_call("org.example", "/", nullptr, "Ping"));
  g_dbus_message_set_serial(messages.back().get(), 4);
  g_dbus_message_set_flags(messages.back().get(), G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
  for (const auto& message : messages) {
    // Named, not a temporary, because the header's fields and body are read from it through the
    // rest of the loop.
    const std::vector<guchar> bytes = Blob(message.get());
    const auto header = ReadWireHeader(bytes);
    ASSERT_TRUE(header.has_value()) << g_dbus_message_get_member(message.get());
    EXPECT_EQ(header->type, g_dbus_message_get_message_type(message.get()));
    EXPECT_EQ(header->flags, g_dbus_message_get_flags(message.get()));
    EXPECT_EQ(header->serial, g_dbus_message_get_serial(message.get()));
    EXPECT_EQ(header->path, Text(g_dbus_message_get_path(message.get())));
    EXPECT_EQ(header->interface, Text(g_dbus_message_get_interface(message.get())));
    EXPECT_EQ(header->member, Text(g_dbus_message_get_member(message.get())));
    EXPECT_EQ(header->sender, Text(g_dbus_message_get_sender(message.get())));
    EXPECT_EQ(header->signature, Text(g_dbus_message_get_signature(message.get())));
    std::uint32_t bodyLength = 0;  // as the fixed header gives it
    std::memcpy(&bodyLength, bytes.data() + 4, 4);
    EXPECT_EQ(header->body.size(), GUINT32_FROM_LE(bodyLength));
    // The body must run to the message's last byte: the padding after the header fields belongs
    // before it, not in it.
    EXPECT_EQ(header->body.data() + header->body.size(), bytes.data() + bytes.size());
  }
  const std::vector<guchar> keyBytes = Blob(messages.front().get());  // the header reads into it
  const auto key = ReadWireHeader(keyBytes);
  ASSERT_TRUE(key.has_value());
  const auto arguments = ReadThreeUnsigned(*key);
  ASSERT_TRUE(arguments.has_value());
  EXPECT_EQ(*arguments, (std::array<std::uint32_t, 3>{0x61u, 30u, 0x40000000u}));
}

// What the reader does not take goes to GLib; a cut or corrupted message is never read past its
// end.
TEST(WireHeaderTest, LeavesWhatItDoesNotTake) {
  const auto call = KeyCall("org.freedesktop.DBus", 9);
  const std::vector<guchar> whole = Blob(call.get());
  // Tries every length short of the whole, none at all included.
  for (std::size_t size = 0; size < whole.size(); ++size)
    EXPECT_FALSE(ReadWireHeader(std::span(whole.data(), size)).has_value()) << size;
  // Bytes 4 to 7 hold the body's length and 12 to 15 the length of the fields. Flipping two bits
  // always changes a byte: the body's 12 becomes 77, which no longer agrees with the message's
  // size.
  for (std::size_t at = 4; at < 16; ++at) {  // the body's and the fields' lengths
    std::vector<guchar> corrupted = whole;
    corrupted[at] ^= 0x41;
    if (at >= 8 && at < 12)
      continue;  // the serial: any value reads
    EXPECT_FALSE(ReadWireHeader(corrupted).has_value()) << at;
  }
  // Each variant starts from a copy, so it differs from the call in one respect and the call stays
  // as it was.
  GObjectPtr<GDBusMessage> bigEndian(g_dbus_message_copy(call.get(), nullptr));
  g_dbus_message_set_byte_order(bigEndian.get(), G_DBUS_MESSAGE_BYTE_ORDER_BIG_ENDIAN);
  EXPECT_FALSE(ReadWireHeader(Blob(bigEndian.get())).has_value());
  GObjectPtr<GDBusMessage> withFiles(g_dbus_message_copy(call.get(), nullptr));
  g_dbus_message_set_num_unix_fds(withFiles.get(), 1);
  EXPECT_FALSE(ReadWireHeader(Blob(withFiles.get())).has_value());

  // The header of this message reads, since it is well formed. The argument reader is what refuses
  // it, for a body of two numbers and not three.
  GObjectPtr<GDBusMessage> other(g_dbus_message_copy(call.get(), nullptr));
  g_dbus_message_set_body(other.get(), g_variant_new("(uu)", 1u, 2u));
  const std::vector<guchar> otherBytes = Blob(other.get());
  const auto header = ReadWireHeader(otherBytes);
  ASSERT_TRUE(header.has_value());
  EXPECT_FALSE(ReadThreeUnsigned(*header).has_value());
}

// The answers made without GLib read in GLib as the answers GLib makes.
TEST(WireHeaderTest, TheRepliesAreGLibsOwn) {
  // The cast gives both entries of the list one type; a bare nullptr beside the text would leave
  // the list's type undecided.
  for (const char* sender : {"org.freedesktop.DBus", static_cast<const char*>(nullptr)}) {
    for (const std::optional<bool> value :
         {std::optional(true), std::optional(false), std::optional<bool>()}) {
      const auto call = KeyCall(sender, 41);
      const std::vector<guchar> callBytes = Blob(call.get());
      const auto header = ReadWireHeader(callBytes);
      ASSERT_TRUE(header.has_value());
      // 1000 is the reply's own serial; the call's 41 must come back as the serial replied to. No
      // value stands for a reply without a body.
      const std::vector<guchar> bytes =
          value ? BooleanReply(*header, 1000, *value) : EmptyReply(*header, 1000);
      GError* error = nullptr;
      // GLib's parameter isn't const, hence the cast.
      GObjectPtr<GDBusMessage> read(g_dbus_message_new_from_blob(
          const_cast<guchar*>(bytes.data()), bytes.size(), G_DBUS_CAPABILITY_FLAGS_NONE, &error));
      ASSERT_TRUE(read) << error->message;
      // GLib fills in the destination from the call's sender, and leaves it out when the call has
      // none, so both kinds of call are tried.
      GObjectPtr<GDBusMessage> expected(g_dbus_message_new_method_reply(call.get()));
      if (value)
        g_dbus_message_set_body(expected.get(), g_variant_new("(b)", *value));
      EXPECT_EQ(g_dbus_message_get_message_type(read.get()), G_DBUS_MESSAGE_TYPE_METHOD_RETURN);
      EXPECT_EQ(g_dbus_message_get_serial(read.get()), 1000u);
      EXPECT_EQ(g_dbus_message_get_reply_serial(read.get()), 41u);
      EXPECT_EQ(g_dbus_message_get_flags(read.get()), g_dbus_message_get_flags(expected.get()));
      EXPECT_EQ(Text(g_dbus_message_get_destination(read.get())),
                Text(g_dbus_message_get_destination(expected.get())));
      EXPECT_EQ(Text(g_dbus_message_get_signature(read.get())),
                Text(g_dbus_message_get_signature(expected.get())));
      GVariant* body = g_dbus_message_get_body(read.get());
      GVariant* expectedBody = g_dbus_message_get_body(expected.get());
      // Two empty replies both have a null body, which g_variant_equal doesn't accept, so the
      // pointers are compared first.
      EXPECT_TRUE(body == expectedBody || g_variant_equal(body, expectedBody));
      // Equal sizes show that the reply has no field or padding beyond what GLib writes. The
      // expected message's unset serial doesn't matter, as a serial takes four bytes whatever its
      // value.
      EXPECT_EQ(bytes.size(), Blob(expected.get()).size());
    }
  }
}

// A SetSurroundingText call from the daemon with `serialized` (taken when floating) as its text.
std::vector<guchar> SurroundingCall(GVariant* serialized, std::uint32_t cursor,
                                    std::uint32_t anchor) {
  GObjectPtr<GDBusMessage> call(g_dbus_message_new_method_call(
      nullptr, "/org/freedesktop/IBus/Engine/Tolvane/1", kEngineInterface, "SetSurroundingText"));
  g_dbus_message_set_body(call.get(), g_variant_new("(vuu)", serialized, cursor, anchor));
  g_dbus_message_set_sender(call.get(), "org.freedesktop.DBus");
  g_dbus_message_set_serial(call.get(), 5);
  return Blob(call.get());
}

// Takes over a new, floating text: sinking the reference makes it owned here, and the release at
// the end frees it. The caller must not use the text afterwards.
GVariant* Serialized(IBusText* text) {
  g_object_ref_sink(text);
  GVariant* serialized = ibus_serializable_serialize(IBUS_SERIALIZABLE(text));
  g_object_unref(text);
  return serialized;
}

// The text around the cursor reads as IBus serializes it; a text with more to it, or whose bytes
// are not UTF-8, goes to GLib.
TEST(WireHeaderTest, TheTextAroundTheCursorReadsInPlace) {
  // Texts of one, three and four bytes a character, an empty one, and one whose length of 300
  // doesn't fit in a single byte.
  const std::vector<std::string> texts = {"", "前后文", "a\U0001F600b", std::string(300, 'x')};
  for (const std::string& text : texts) {
    const std::vector<guchar> bytes =
        SurroundingCall(Serialized(ibus_text_new_from_string(text.c_str())), 2, 1);
    const auto header = ReadWireHeader(bytes);
    ASSERT_TRUE(header.has_value());
    const auto arguments = ReadSurroundingText(*header);
    ASSERT_TRUE(arguments.has_value()) << text;
    EXPECT_EQ(std::string(arguments->text), text);
    EXPECT_EQ(arguments->cursor, 2u);
    EXPECT_EQ(arguments->anchor, 1u);
  }
  // In each of these the message itself is sound, so its header must read and only the reader of
  // the text may refuse it.
  std::vector<std::vector<guchar>> others;
  IBusText* underlined = ibus_text_new_from_string("前后文");
  ibus_text_append_attribute(underlined, IBUS_ATTR_TYPE_UNDERLINE, IBUS_ATTR_UNDERLINE_SINGLE, 0,
                             3);
  others.push_back(SurroundingCall(Serialized(underlined), 0, 0));
  IBusText* attached = ibus_text_new_from_string("前后文");
  ibus_serializable_set_attachment(IBUS_SERIALIZABLE(attached), "note", g_variant_new_int32(1));
  others.push_back(SurroundingCall(Serialized(attached), 0, 0));
  // A bare string where a serialized IBus text is expected.
  others.push_back(SurroundingCall(g_variant_new_string("前后文"), 0, 0));
  std::vector<guchar> invalid =
      SurroundingCall(Serialized(ibus_text_new_from_string("前后文")), 0, 0);
  // Only the first byte of the text is replaced, by one that never occurs in UTF-8. Every length
  // stays right, so the refusal can come from nothing but the text's content.
  const std::vector<guchar> first = {0xE5, 0x89, 0x8D};  // 前
  const auto at = std::search(invalid.begin(), invalid.end(), first.begin(), first.end());
  ASSERT_NE(at, invalid.end());
  *at = 0xFF;
  others.push_back(invalid);
  for (std::size_t i = 0; i < others.size(); ++i) {
    const auto header = ReadWireHeader(others[i]);
    ASSERT_TRUE(header.has_value()) << i;
    EXPECT_FALSE(ReadSurroundingText(*header).has_value()) << i;
  }
  const std::vector<guchar> whole =
      SurroundingCall(Serialized(ibus_text_new_from_string("前后文")), 0, 0);
  const auto header = ReadWireHeader(whole);
  ASSERT_TRUE(header.has_value());
  // The cut header keeps its signature, which still promises a text and two numbers. The reader
  // must therefore check each step against the bytes left and can't rely on the signature.
  for (std::size_t size = 0; size < header->body.size(); ++size) {
    WireHeader cut = *header;
    cut.body = header->body.first(size);
    EXPECT_FALSE(ReadSurroundingText(cut).has_value()) << size;
  }
  // A key call has three numbers for its body, so its signature alone rules it out.
  const std::vector<guchar> keyBytes = Blob(KeyCall("org.freedesktop.DBus", 3).get());
  const auto key = ReadWireHeader(keyBytes);
  ASSERT_TRUE(key.has_value());
  EXPECT_FALSE(ReadSurroundingText(*key).has_value());
}

// An engine's composition and commit made without GLib read in GLib as the signals that IBus's
// own objects serialize to.
TEST(WireHeaderTest, TheEnginesSignalsAreIBussOwn) {
  constexpr char kPath[] = "/org/freedesktop/IBus/Engine/Tolvane/3";
  std::string member;
  linux_glib::GVariantPtr expected;
  // The engine hands each signal to this function, which keeps the name and body for comparison.
  // The reference is sunk because the body is used after the function returns.
  EngineObject engine(kPath, [&](const char* name, GVariant* body) {
    member = name;
    expected.reset(g_variant_ref_sink(body));
  });
  struct Case {
    std::string text;
    // Counted in characters, not bytes: 3 is the end of the text with the emoji, which takes 6
    // bytes.
    std::uint32_t caret;
    bool visible;
  };
  const std::vector<Case> cases = {{"", 0, false},
                                   {"ni", 2, true},
                                   {"中文", 1, true},
                                   {"a\U0001F600b", 3, true},
                                   {std::string(300, 'x'), 300, true}};
  for (const Case& c : cases) {
    for (const bool commit : {false, true}) {
      std::vector<guchar> bytes =
          commit ? CommitSignal(kPath, c.text) : PreeditSignal(kPath, c.text, c.caret, c.visible);
      // The engine's call must reach the function above before it returns, so that `member` and
      // `expected` belong to this case when they are read below.
      if (commit)
        engine.commitText(c.text);
      else
        engine.updatePreeditText(c.text, c.caret, c.visible);
      // The serial is written into the finished bytes, so a signal can be built before its number
      // is known.
      SetSerial(bytes, 77);
      GError* error = nullptr;
      GObjectPtr<GDBusMessage> read(g_dbus_message_new_from_blob(
          bytes.data(), bytes.size(), G_DBUS_CAPABILITY_FLAGS_NONE, &error));
      // The error is set only when parsing fails, and the message after the check is evaluated
      // only then, so a null error isn't read.
      ASSERT_TRUE(read) << error->message << " " << c.text;
      // Never sent or given a body; it supplies the flags GLib gives a new signal.
      GObjectPtr<GDBusMessage> made(
          g_dbus_message_new_signal(kPath, kEngineInterface, member.c_str()));
      EXPECT_EQ(g_dbus_message_get_message_type(read.get()), G_DBUS_MESSAGE_TYPE_SIGNAL);
      EXPECT_EQ(g_dbus_message_get_serial(read.get()), 77u);
      EXPECT_EQ(g_dbus_message_get_flags(read.get()), g_dbus_message_get_flags(made.get()));
      EXPECT_EQ(Text(g_dbus_message_get_path(read.get())), kPath);
      EXPECT_EQ(Text(g_dbus_message_get_interface(read.get())), kEngineInterface);
      EXPECT_EQ(Text(g_dbus_message_get_member(read.get())), member);
      // The comparison covers type as well as value, so a wrong signature fails here too. Both
      // bodies are printed only on failure.
      EXPECT_TRUE(g_variant_equal(g_dbus_message_get_body(read.get()), expected.get()))
          << c.text << " " << member << ": "
          << linux_glib::GCharPtr(g_variant_print(g_dbus_message_get_body(read.get()), TRUE)).get()
          << " / " << linux_glib::GCharPtr(g_variant_print(expected.get(), TRUE)).get();
    }
  }
}

}  // namespace
}  // namespace tolvane::platform::linux_ibus
