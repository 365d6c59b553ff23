// The reminder alert of upper-case entry's timer commands on a real display: key handling goes
// on while it is open.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "catalog/settings/input_option_definitions.h"
#include "frontend/session/document_session.h"
#include "frontend/session/timer_reminder.h"
#include "platform/main_loop.h"
#include "session_fixture.h"

extern char** environ;

namespace tolvane::frontend {
namespace {

namespace fs = std::filesystem;
constexpr auto kPatience = std::chrono::seconds(20);

// A private X server for this program, stopped with it.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    const int first = 90 + getpid() % 400;
    for (int number = first; !pid_ && number < first + 50; ++number) {
      const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
      const fs::path lock = "/tmp/.X" + std::to_string(number) + "-lock";
      if (fs::exists(socket) || fs::exists(lock)) {
        continue;
      }
      const std::string name = ":" + std::to_string(number);
      const char* argv[] = {"Xvfb",        name.c_str(), "-screen", "0",
                            "1280x800x24", "-nolisten",  "tcp",     nullptr};
      pid_t pid = 0;
      if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        return;
      }
      bool gone = false;
      const bool ready = platform::RunMainLoopUntil(
          [&] { return fs::exists(socket) || (gone = exited(pid)); }, kPatience);
      if (ready && !gone) {
        pid_ = pid;
        name_ = name;
      } else if (!gone) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
  }
  ~PrivateDisplay() {
    if (pid_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  static bool exited(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; }

  pid_t pid_ = 0;
  std::string name_;
};

bool ReminderShown() {
  bool shown = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    const char* title = gtk_window_get_title(window);
    shown |= title && std::string(title) == kTimerReminderTitle &&
             gtk_widget_get_visible(GTK_WIDGET(window));
  }
  g_list_free(windows);
  return shown;
}

TEST(TimerReminderE2E, TheReminderShowsWithoutStoppingInput) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  setenv("DISPLAY", display.name().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

  testing::FakeTextClient client;
  auto session = std::make_shared<TolvaneDocumentSession>(testing::MakeSchema({{u"a", {u"工"}}}),
                                                          client, catalog::TLDefaultInputOptions());
  session->activate(client);
  testing::Type(*session, client, u"Ds5");
  ASSERT_EQ(session->raw(), u"Ds5");
  EXPECT_TRUE(session->handleEvent(testing::CodeKey(49), client));
  EXPECT_TRUE(session->raw().empty());
  EXPECT_TRUE(client.committed().empty());  // a timer command types nothing
  EXPECT_FALSE(ReminderShown());            // scheduled, not yet due

  TLShowTimerReminder();  // returns at once; the alert stays open
  ASSERT_TRUE(platform::RunMainLoopUntil(ReminderShown, kPatience));
  testing::Type(*session, client, u"a");
  EXPECT_TRUE(session->handleEvent(testing::CodeKey(49), client));
  EXPECT_EQ(client.committed(), u"工");
  EXPECT_TRUE(ReminderShown());
}

}  // namespace
}  // namespace tolvane::frontend
