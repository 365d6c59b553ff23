// The second process of the two-process bus test. On the session bus it is given, it serves
// the port "org.tolvane.test.peer.<pid>" (message 1 echoes, message 9 ends the program) and
// answers every "org.tolvane.test.Ping" for its object with "org.tolvane.test.Pong".

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/distributed_notification_center.h"
#include "platform/main_loop.h"
#include "platform/message_port.h"
#include "platform/timer.h"

using namespace tolvane::platform;

int main(int argc, char** argv) {
  if (argc != 2)
    return 64;
  const std::string object = argv[1];
  auto& center = DistributedNotificationCenter::Default();
  if (!center.IsAvailable())
    return 2;
  // Observe before the port opens: whoever sees the port can rely on being heard.
  auto token =
      center.AddObserver("org.tolvane.test.Ping", object, [&](const DistributedNotification& ping) {
        center.Post(
            {"org.tolvane.test.Pong", object, {{"pid", ::getpid()}, {"heard", ping.userInfo}}});
      });
  std::string error;
  auto port = LocalMessagePort::Open(
      "org.tolvane.test.peer." + std::to_string(::getpid()),
      [](std::int32_t id, std::string_view data) -> std::optional<std::string> {
        if (id == 9)
          QuitMainLoop();
        return "echo:" + std::to_string(id) + ":" + std::string(data);
      },
      &error);
  if (!port) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 3;
  }
  // Never outlive a test that failed to end us.
  bool abandoned = false;
  Timer safety = Timer::OneShot(std::chrono::seconds(30), [&] {
    abandoned = true;
    QuitMainLoop();
  });
  RunMainLoop();
  return abandoned ? 4 : 0;
}
