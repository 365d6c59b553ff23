/*
 * Runs a BusConnection against a GDBusPeer that plays the other end of the bus, and compares what
 * each side receives. The fixture's handler writes down the messages it is given and answers
 * method calls, so a test sends from one end and reads handled_ or takeMessages at the other.
 * Messages for the handler wait for the main loop, while a blocking call waits by itself; several
 * tests depend on that difference. The tests without the fixture build their own peer, because
 * they need one connection per case or one that fails to open.
 */
#include "platform/linux/ibus/bus_connection.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/linux/glib_ptr.h"
#include "platform/main_loop.h"
#include "tests/platform/gdbus_peer.h"

namespace tolvane::platform::linux_ibus {
namespace {

using namespace std::chrono_literals;
using linux_glib::GObjectPtr;
using testing::Describe;
using testing::GDBusPeer;

constexpr char kPath[] = "/org/tolvane/Test";
constexpr char kInterface[] = "org.tolvane.Test";
constexpr char kFailed[] = "org.tolvane.Test.Error.Failed";

// The destination is null because the call goes straight to the other end of the connection. A
// fresh g_variant_new result may be passed as it is: setting the body sinks its floating
// reference, so the message owns it. A null body makes a call without arguments.
GObjectPtr<GDBusMessage> MethodCall(const char* member, GVariant* body) {
  GObjectPtr<GDBusMessage> call(g_dbus_message_new_method_call(nullptr, kPath, kInterface, member));
  if (body != nullptr)
    g_dbus_message_set_body(call.get(), body);
  return call;
}

// A text longer than several reads of the socket, and than what it holds at once.
std::string LongText() {
  // 307200 letters. 7 and 26 share no factor, so the pattern a, h, o, v, c... runs through 26
  // letters before repeating, and a lost or doubled piece shifts what follows unless its length is
  // a multiple of 26. Letters alone need no escaping when the text is printed in quotes.
  std::string text(300 * 1024, ' ');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char>('a' + i * 7 % 26);
  return text;
}

// Gives an empty string for a missing message, a missing body or a body of another type, so a
// failed call shows up as a failed comparison and not as a crash.
std::string TextOf(GDBusMessage* message) {
  GVariant* body = message != nullptr ? g_dbus_message_get_body(message) : nullptr;
  if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE("(s)")))
    return "";
  const char* text = nullptr;
  // "&s" lends a pointer into the body; the returned std::string copies the text while the message
  // still holds it.
  g_variant_get(body, "(&s)", &text);
  return text;
}

// Our connection to the peer, started: each method call is answered with its own body, or with
// an error for "Fail"; what the handler saw and how often the connection closed are kept.
class BusConnectionTest : public ::testing::Test {
 protected:
  BusConnectionTest() : bus_(peer_.address()) {
    // Started in the constructor's body because the handlers use handled_ and closings_, which are
    // declared after bus_ and exist only once the initializers are done.
    bus_.start(
        [this](GDBusMessage* message) {
          // Noted before the type is checked, so signals are recorded too, although only method
          // calls are answered.
          handled_.push_back(Describe(message));
          if (g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
            return;
          if (std::string(g_dbus_message_get_member(message)) == "Fail")
            bus_.replyError(message, kFailed, "failed");
          else
            bus_.reply(message, g_dbus_message_get_body(message));
        },
        [this] { ++closings_; });
  }

  // The signal names no destination, and its body's floating reference is consumed. Emitting only
  // queues the message: it may not have been written when this returns.
  void emitFromPeer(const char* member, GVariant* body) {
    g_dbus_connection_emit_signal(peer_.client(), nullptr, kPath, kInterface, member, body,
                                  nullptr);
  }

  // Must stay above bus_: members are built in order of declaration, and bus_ needs the peer's
  // address. On destruction the connection then goes before its peer.
  GDBusPeer peer_;
  BusConnection bus_;
  std::vector<std::string> handled_;
  int closings_ = 0;
};

TEST_F(BusConnectionTest, TheHelloGivesTheUniqueName) {
  EXPECT_TRUE(bus_.open());
  EXPECT_EQ(bus_.uniqueName(), GDBusPeer::kClientName);
}

TEST_F(BusConnectionTest, APeersCallReachesTheHandlerAndItsAnswerTheCaller) {
  struct Case {
    const char* member;
    std::string handled;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"Ask", "Ask ('question', 7)", "return ('question', 7)"},
      {"Fail", "Fail ('question', 7)", std::string("error ") + kFailed},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the comparison below also shows that the handler ran just once for
    // this call.
    handled_.clear();
    const auto call = MethodCall(c.member, g_variant_new("(si)", "question", 7));
    EXPECT_EQ(Describe(peer_.call(call.get()).get()), c.answer) << c.member;
    EXPECT_EQ(handled_, std::vector<std::string>{c.handled}) << c.member;
  }
}

TEST_F(BusConnectionTest, SignalsArriveInTheOrderEmittedBothWays) {
  constexpr guint kCount = 50;
  std::vector<std::string> expected;
  // Both directions are interleaved, so each side has to keep the order while it is also sending.
  // A tuple of one prints with a trailing comma: "Tick (0,)" up to "Tick (49,)".
  for (guint i = 0; i < kCount; ++i) {
    expected.push_back("Tick (" + std::to_string(i) + ",)");
    emitFromPeer("Tick", g_variant_new("(u)", i));
    bus_.emitSignal(kPath, kInterface, "Tick", g_variant_new("(u)", i));
  }
  ASSERT_TRUE(RunMainLoopUntil([&] { return handled_.size() >= kCount; }, 10s));
  EXPECT_EQ(handled_, expected);
  std::vector<std::string> heard;
  for (const auto& message : peer_.takeMessages(kCount))
    heard.push_back(Describe(message.get()));
  EXPECT_EQ(heard, expected);
}

TEST_F(BusConnectionTest, AMessageLongerThanOneReadArrivesWholeBothWays) {
  const std::string text = LongText();
  // The peer's call and our answer go through the main loop's watches; a blocking call, and
  // the peer's echo of it, through the call's own waiting.
  const auto call = MethodCall("Ask", g_variant_new("(s)", text.c_str()));
  const auto answer = peer_.call(call.get());
  ASSERT_EQ(handled_.size(), 1u);
  // Compared inside EXPECT_TRUE, so that a mismatch does not print two texts of 300 KB; the sizes
  // compared below tell how much arrived.
  EXPECT_TRUE(handled_[0] == "Ask ('" + text + "',)");
  EXPECT_EQ(TextOf(answer.get()).size(), text.size());
  EXPECT_TRUE(TextOf(answer.get()) == text);

  const auto echo = MethodCall("Echo", g_variant_new("(s)", text.c_str()));
  const auto echoed = bus_.call(echo.get(), 10s);
  EXPECT_EQ(TextOf(echoed.get()).size(), text.size());
  EXPECT_TRUE(TextOf(echoed.get()) == text);
}

TEST(BusConnection, AnAsynchronousCallGetsItsAnswerOrNoneWhenThePeerClosesFirst) {
  struct Case {
    const char* name;
    bool answered;
    bool peerCloses;
    std::vector<std::string> got;
  };
  // In the second case the answer is sent before the close and must still be delivered. In the
  // third the callback has to run all the same, with a reply that Describe shows as "none".
  const std::vector<Case> cases = {
      {"answered", true, false, {"return ('answer',)"}},
      {"answered as the peer closes", true, true, {"return ('answer',)"}},
      {"the peer closes first", false, true, {"none"}},
  };
  for (const Case& c : cases) {
    GDBusPeer peer;
    BusConnection bus(peer.address());
    bus.start([](GDBusMessage*) {}, [] {});
    std::vector<std::string> got;
    const auto call = MethodCall("Wait", nullptr);
    bus.callAsync(call.get(), [&](GDBusMessage* reply) { got.push_back(Describe(reply)); });
    const auto calls = peer.takeMessages(1);
    ASSERT_EQ(calls.size(), 1u) << c.name;
    if (c.answered)
      peer.answer(calls[0].get(), g_variant_new("(s)", "answer"));
    if (c.peerCloses)
      peer.closeClient();
    EXPECT_TRUE(RunMainLoopUntil([&] { return !got.empty(); }, 10s)) << c.name;
    // Gives a second run of the callback the chance to happen; got would then hold two entries and
    // differ from the expected one.
    RunPendingEvents();
    EXPECT_EQ(got, c.got) << c.name;
  }
}

TEST_F(BusConnectionTest, ABlockingCallGivesUpAfterItsTimeoutAndTakesNoLateAnswerForTheNext) {
  const auto held = MethodCall("Wait", nullptr);
  const auto start = std::chrono::steady_clock::now();
  // The peer leaves "Wait" unanswered until told otherwise, so only the timeout can end this call.
  // The connection has to stay open afterwards.
  EXPECT_EQ(bus_.call(held.get(), 200ms), nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_TRUE(bus_.open());

  const auto calls = peer_.takeMessages(1);
  ASSERT_EQ(calls.size(), 1u);
  // The late answer is sent before "Echo" is called, so it reaches the connection first. The next
  // call must tell by the serial that it answers an older call, and go on waiting for "fresh".
  peer_.answer(calls[0].get(), g_variant_new("(s)", "late"));
  const auto echo = MethodCall("Echo", g_variant_new("(s)", "fresh"));
  EXPECT_EQ(Describe(bus_.call(echo.get(), 10s).get()), "return ('fresh',)");
}

TEST_F(BusConnectionTest, WhatArrivesDuringABlockingCallIsHandledAfterIt) {
  emitFromPeer("During", nullptr);
  // Writes the signal out before the call is made, so it comes ahead of the echo and the blocking
  // call has to read past it.
  g_dbus_connection_flush_sync(peer_.client(), nullptr, nullptr);
  const auto echo = MethodCall("Echo", nullptr);
  ASSERT_EQ(Describe(bus_.call(echo.get(), 10s).get()), "return ()");
  // The signal was kept, not handled inside the call: the handler gets it once the main loop runs.
  // "After" then shows that normal delivery goes on behind it.
  EXPECT_TRUE(handled_.empty());
  EXPECT_TRUE(RunMainLoopUntil([&] { return !handled_.empty(); }, 10s));
  emitFromPeer("After", nullptr);
  EXPECT_TRUE(RunMainLoopUntil([&] { return handled_.size() >= 2; }, 10s));
  EXPECT_EQ(handled_, (std::vector<std::string>{"During ()", "After ()"}));
}

TEST_F(BusConnectionTest, ThePeerClosingRunsClosedOnceAfterWhatItSentLast) {
  emitFromPeer("Last", nullptr);
  peer_.closeClient();
  ASSERT_TRUE(RunMainLoopUntil([&] { return closings_ > 0; }, 10s));
  // Lets a second closing notice arrive, if there were one, before the count is checked.
  RunPendingEvents();
  EXPECT_EQ(closings_, 1);
  EXPECT_EQ(handled_, std::vector<std::string>{"Last ()"});
  EXPECT_FALSE(bus_.open());
  const auto call = MethodCall("Wait", nullptr);
  // Sending on a closed connection reports false and must not run the closing handler again.
  EXPECT_FALSE(bus_.send(call.get()));
  EXPECT_EQ(closings_, 1);
}

TEST(BusConnection, AnAddressWhereNoBusLetsUsInThrows) {
  GDBusPeer refusing(GDBusPeer::Admits::kNobody);
  const test_support::TemporaryFolder empty;
  // Two ways to fail: a path in an empty folder, where no socket exists, and a peer that listens
  // but admits nobody. Both must throw from the constructor.
  for (const std::string& address :
       {"unix:path=" + (empty.path() / "bus").string(), refusing.address()})
    EXPECT_THROW(BusConnection{address}, BusConnectionError) << address;
}

}  // namespace
}  // namespace tolvane::platform::linux_ibus
