/*
 * Checks the message port through which a running process is asked to open its settings, report
 * its state or perform a URL. Most tests call OpenServiceSettings directly with a message, its
 * data and the serving key; the last sends messages over a private bus. Data without the right key
 * gets no reply. Windows and actions run from the main loop after the reply, so the tests first
 * check that nothing has happened, then run the pending events and check again.
 */
#include "frontend/urls/settings_port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "urls_fixture.h"

namespace tolvane::frontend {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(SettingsPort, RequestKeyIsTheResolvedConfigurationPath) {
  testing::TempDir temp;
  fs::create_directories(temp.path() / "real");
  fs::create_directory_symlink(temp.path() / "real", temp.path() / "link");
  // Links and parent steps are resolved, so different spellings of one configuration give one key.
  // The file config.txt is not created here, so a missing last component has to be accepted.
  EXPECT_EQ(TLSettingsRequestKey(temp.path() / "link/config.txt"),
            (temp.path() / "real/config.txt").string());
  EXPECT_EQ(TLSettingsRequestKey(temp.path() / "real/../real/config.txt"),
            (temp.path() / "real/config.txt").string());
}

TEST(SettingsPort, AnswersOnlyRequestsCarryingItsKey) {
  const std::string key = "/home/u/.local/share/tolvane/config.txt";
  // The idle and saved fields are what the state services answer. An absent reply means that the
  // message is not answered at all, which differs from a reply holding a zero byte.
  struct Case {
    std::int32_t message;
    std::string data;
    bool idle;
    bool saved;
    std::optional<std::string> reply;
    int windowsOpened;
  };
  // Message 1 is answered with the character 1, but messages 2 and 3 with a single byte of value 1
  // or 0, for idle and saved. The zero byte is built by length because a literal would end at it.
  // With the key alone as data, messages 0 and 4 get no reply.
  const std::vector<Case> cases = {
      {1, key, true, true, "1", 1},
      {1, key + "x", true, true, std::nullopt, 0},
      {1, "", true, true, std::nullopt, 0},
      {2, key, true, true, std::string(1, '\x01'), 0},
      {2, key, false, true, std::string(1, '\x00'), 0},
      {3, key, true, true, std::string(1, '\x01'), 0},
      {3, key, true, false, std::string(1, '\x00'), 0},
      {3, "other", true, true, std::nullopt, 0},
      {4, key, true, true, std::nullopt, 0},
      {0, key, true, true, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    int opened = 0;
    SettingsPortServices services{
        [&] { ++opened; }, [&] { return c.idle; }, [&] { return c.saved; }, {}};
    EXPECT_EQ(OpenServiceSettings(c.message, c.data, key, services), c.reply)
        << "message " << c.message << " data " << c.data;
    // The window opens from the main queue, after the reply.
    EXPECT_EQ(opened, 0);
    // Runs events until none is left. The window callback refers to this round's counter, so
    // nothing may stay queued when the round ends.
    while (platform::RunPendingEvents()) {
    }
    EXPECT_EQ(opened, c.windowsOpened) << "message " << c.message;
  }
}

TEST(SettingsPort, AURLAfterTheKeyIsPerformedByTheServingProcess) {
  const std::string key = "/data/config.txt";
  // Joins the key and the URL with one zero byte. The last case leaves that byte out and must be
  // refused, although key and URL are both right.
  const auto message = [&](const std::string& k, const std::string& url) {
    return k + std::string(1, '\0') + url;
  };
  struct Case {
    std::string data;
    std::optional<std::string> reply;
    std::optional<DesktopRequest> performed;
  };
  // A request is accepted only if the key matches and the URL parses as a whole, so manual/extra
  // gets no reply even under the right key.
  const std::vector<Case> cases = {
      {message(key, "tolvane://manual/"), "1", DesktopRequest{"manual", std::nullopt}},
      {message(key, "tolvane://skin-folder/"), "1", DesktopRequest{"skin-folder", std::nullopt}},
      {message("/other/config.txt", "tolvane://manual/"), std::nullopt, std::nullopt},
      {message(key, "tolvane://manual/extra"), std::nullopt, std::nullopt},
      {message(key, "https://example.org/"), std::nullopt, std::nullopt},
      {key + "tolvane://manual/", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<DesktopRequest> performed;
    SettingsPortServices services;
    services.performRequest = [&](const DesktopRequest& request) { performed = request; };
    EXPECT_EQ(OpenServiceSettings(kOpenURLMessage, c.data, key, services), c.reply) << c.data;
    EXPECT_FALSE(performed) << "performed only after the reply";
    while (platform::RunPendingEvents()) {
    }
    EXPECT_EQ(performed, c.performed) << c.data;
  }
  EXPECT_EQ(OpenServiceSettings(kOpenURLMessage, message(key, "tolvane://manual/"), key, {}),
            std::nullopt)
      << "a process that cannot perform requests does not accept them";
}

TEST(SettingsPort, AbsentServicesAnswerBusyForIdleAndSavedForTheDraft) {
  // With no services at all, message 1 is still answered, while the state messages fall back to
  // fixed values: not idle, and saved.
  const SettingsPortServices none;
  EXPECT_EQ(OpenServiceSettings(1, "k", "k", none), "1");
  EXPECT_EQ(OpenServiceSettings(2, "k", "k", none), std::string(1, '\x00'));
  EXPECT_EQ(OpenServiceSettings(3, "k", "k", none), std::string(1, '\x01'));
}

TEST(SettingsPort, ServesItsProcessPortOnTheBus) {
  platform::testing::PrivateBus bus;
  int opened = 0;
  std::string error;
  const std::string key = "/data/config.txt";
  // Only the service that opens the window is given; the other three stay empty.
  const auto port = TLOpenSettingsPort(key, {[&] { ++opened; }, {}, {}, {}}, &error, bus.Address());
  ASSERT_NE(port, nullptr) << error;
  // The process id in the name keeps the ports of processes running at the same time apart.
  EXPECT_EQ(port->Name(), kSettingsPortPrefix + std::to_string(getpid()));

  // The port is served by this thread's main loop, so the request goes out from another one.
  const auto ask = [&](std::int32_t message, std::string data) {
    // The message and data are copied into the task. The rest is captured by reference, which
    // holds because ask does not return before the task has ended.
    auto reply = std::async(std::launch::async, [&, message, data] {
      return platform::SendPortMessage(port->Name(), message, data, {1000ms, 1000ms},
                                       bus.Address());
    });
    // This loop is what answers the request, so it must run while the other thread waits. Calling
    // get first would block the loop until the request ran out of time.
    platform::RunMainLoopUntil([&] { return reply.wait_for(0s) == std::future_status::ready; }, 5s);
    return reply.get();
  };
  const auto answered = ask(kOpenSettingsMessage, key);
  EXPECT_EQ(answered.status, platform::MessagePortStatus::kSuccess);
  EXPECT_EQ(answered.data, "1");
  // The reply comes before the window is opened, so the counter may still be 0 when ask returns.
  EXPECT_TRUE(platform::RunMainLoopUntil([&] { return opened == 1; }, 5s));
  // Over the bus, a refused key shows as a status other than success, and the counter must stay at
  // 1.
  EXPECT_NE(ask(kOpenSettingsMessage, "/other/config.txt").status,
            platform::MessagePortStatus::kSuccess);
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace tolvane::frontend
