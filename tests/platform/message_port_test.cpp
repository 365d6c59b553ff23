/*
 * Ports are opened on a private message bus and asked from a worker thread, while the main thread
 * runs the loop that answers. The tests follow a request to the handler and its reply back, then
 * the ways it can fail: a refused request, a missing port, a busy main loop and no bus at all. The
 * name tests need no bus, as they check just the mapping between port names and bus names.
 */
#include "platform/message_port.h"

#include <gtest/gtest.h>

#include <future>

#include "platform/linux/port_name.h"
#include "platform/main_loop.h"
#include "platform_fixture.h"

namespace tolvane::platform {
namespace {

using namespace std::chrono_literals;
using testing::PrivateBus;

// A byte that a bus name cannot hold becomes "_" and two hex digits. An element may not start with
// a digit, so "4242" turns into "_34" for the first 4, followed by "242". The underscore is
// escaped too, as "_5F", which keeps the way back unambiguous. Other text is escaped by its UTF-8
// bytes: 栖 is E6 A0 96.
TEST(PortNameTest, NamesBecomeValidBusNamesAndComeBack) {
  struct Case {
    const char* port;
    const char* bus;  // null: not a valid port name
  } cases[] = {
      {"org.tolvane.inputmethod.settings.4242", "org.tolvane.inputmethod.settings._34242"},
      {"org.tolvane.a_b.c-d", "org.tolvane.a_5Fb.c-d"},
      {"org.tolvane.栖", "org.tolvane._E6_A0_96"},
      {"org..tolvane", nullptr},
      {"org.tolvane.", nullptr},
      {".org", nullptr},
      {"single", nullptr},
  };
  for (const Case& c : cases) {
    const auto bus = linux_glib::PortBusName(c.port);
    if (c.bus == nullptr) {
      EXPECT_FALSE(bus) << c.port;
      continue;
    }
    ASSERT_TRUE(bus) << c.port;
    EXPECT_EQ(*bus, c.bus);
    EXPECT_EQ(linux_glib::PortNameOfBusName(*bus), c.port);
  }
  // Bus names that no port gives are not ports.
  EXPECT_FALSE(linux_glib::PortNameOfBusName("org.freedesktop.DBus_"));
  // "_41" would decode to "A", but "A" needs no escape, so no port name leads to this bus name.
  EXPECT_FALSE(linux_glib::PortNameOfBusName("org.tolvane._41"));
}

class MessagePortTest : public ::testing::Test {
 protected:
  // The client blocks, so it runs on a worker while the main loop serves the port.
  MessagePortReply Send(const std::string& name, std::int32_t id, std::string data,
                        MessagePortTimeouts timeouts = {}) {
    // The other variables are captured by reference, which holds because the result is fetched
    // before this method returns.
    auto reply = std::async(std::launch::async, [&, data] {
      return SendPortMessage(name, id, data, timeouts, bus_.Address());
    });
    // Running the loop here is what lets the port answer; waiting on the future directly would
    // block the thread that serves it.
    EXPECT_TRUE(
        RunMainLoopUntil([&] { return reply.wait_for(0s) == std::future_status::ready; }, 10s));
    return reply.get();
  }

  PrivateBus bus_;
};

TEST_F(MessagePortTest, RequestsReachTheHandlerAndRepliesComeBack) {
  const std::string config = "/home/栖桐/config.txt";
  std::vector<std::int32_t> seen;
  std::string error;
  auto port = LocalMessagePort::Open(
      "org.tolvane.inputmethod.settings.4242",
      [&](std::int32_t id, std::string_view data) -> std::optional<std::string> {
        seen.push_back(id);
        if (data != config)
          return std::nullopt;
        // A single zero byte is a full reply of length 1, and would be lost if the reply were
        // handled as a C string.
        if (id == 2)
          return std::string(1, '\0');
        return std::string("1");
      },
      &error, bus_.Address());
  ASSERT_TRUE(port) << error;
  EXPECT_EQ(port->Name(), "org.tolvane.inputmethod.settings.4242");

  // The handler refuses data other than the config path, and the caller sees that as kNoReply with
  // empty data. The row of 200000 bytes is refused as well; it is there to show that a long
  // message arrives.
  struct Case {
    std::int32_t id;
    std::string data;
    MessagePortStatus status;
    std::string reply;
  } cases[] = {
      {1, config, MessagePortStatus::kSuccess, "1"},
      {2, config, MessagePortStatus::kSuccess, std::string(1, '\0')},
      {3, "/other/config.txt", MessagePortStatus::kNoReply, ""},
      {1, std::string(200000, 'x'), MessagePortStatus::kNoReply, ""},
  };
  for (const Case& c : cases) {
    const auto reply = Send(port->Name(), c.id, c.data);
    EXPECT_EQ(reply.status, c.status) << c.id;
    EXPECT_EQ(reply.data, c.reply) << c.id;
  }
  // Four entries prove that the refused requests did reach the handler, once each and in order.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3, 1}));

  const auto listed = ListMessagePorts("org.tolvane.inputmethod.settings.", bus_.Address());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, port->Name());
  // The port was opened by the test itself, so the listed owner is this process.
  EXPECT_EQ(listed[0].processId, static_cast<int>(::getpid()));
}

TEST_F(MessagePortTest, NamesAreExclusiveAndClosedPortsAreGone) {
  auto handler = [](std::int32_t, std::string_view) -> std::optional<std::string> { return "1"; };
  std::string error;
  auto port = LocalMessagePort::Open("org.tolvane.test.port", handler, &error, bus_.Address());
  ASSERT_TRUE(port) << error;
  // The first port still holds the name, so the second must fail and leave a message in the error
  // text.
  EXPECT_FALSE(LocalMessagePort::Open("org.tolvane.test.port", handler, &error, bus_.Address()));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(LocalMessagePort::Open("org..bad", handler, &error, bus_.Address()));

  EXPECT_EQ(Send("org.tolvane.test.port", 1, "").status, MessagePortStatus::kSuccess);
  port.reset();
  // Once closed, a port gives the same status as a name that was never opened.
  EXPECT_EQ(Send("org.tolvane.test.port", 1, "").status, MessagePortStatus::kInvalid);
  EXPECT_EQ(Send("org.tolvane.test.never", 1, "").status, MessagePortStatus::kInvalid);
  EXPECT_TRUE(ListMessagePorts("org.tolvane.test.", bus_.Address()).empty());
}

TEST_F(MessagePortTest, AnUnservedRequestEndsInAReceiveTimeout) {
  std::string error;
  auto port = LocalMessagePort::Open(
      "org.tolvane.test.busy",
      [](std::int32_t, std::string_view) -> std::optional<std::string> { return "1"; }, &error,
      bus_.Address());
  ASSERT_TRUE(port) << error;
  // The main loop does not run while the client waits, so the port cannot answer in time.
  auto reply = std::async(std::launch::async, [&] {
    return SendPortMessage("org.tolvane.test.busy", 1, "", {1000ms, 100ms}, bus_.Address());
  });
  // Waiting here blocks the main thread, and that is what keeps the loop from serving the request.
  EXPECT_EQ(reply.get().status, MessagePortStatus::kReceiveTimeout);
}

TEST(MessagePortWithoutBusTest, FailsWithoutABus) {
  testing::TempDir folder;
  // Nothing listens at this path in a new temporary folder, so connecting itself fails. That is
  // kTransportError, apart from kInvalid, where the bus answers but the port is missing.
  const std::string address = "unix:path=" + (folder.path() / "no-bus").string();
  std::string error;
  auto port = LocalMessagePort::Open(
      "org.tolvane.test.port",
      [](std::int32_t, std::string_view) -> std::optional<std::string> { return "1"; }, &error,
      address);
  EXPECT_FALSE(port);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(SendPortMessage("org.tolvane.test.port", 1, "", {}, address).status,
            MessagePortStatus::kTransportError);
  EXPECT_TRUE(ListMessagePorts("org.tolvane.", address).empty());
}

}  // namespace
}  // namespace tolvane::platform
