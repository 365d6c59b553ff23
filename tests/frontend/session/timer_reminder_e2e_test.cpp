// The reminder alert of upper-case entry's timer commands on a real display: key handling goes
// on while it is open.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>

#include "catalog/settings/input_option_definitions.h"
#include "frontend/session/document_session.h"
#include "frontend/session/timer_reminder.h"
#include "platform/key_codes.h"
#include "platform/main_loop.h"
#include "session_fixture.h"
#include "tests/frontend/notice/display_fixture.h"

namespace tolvane::frontend {
namespace {

constexpr auto kPatience = std::chrono::seconds(20);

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
  const testing::PrivateDisplay display;

  testing::FakeTextClient client;
  auto session = std::make_shared<TolvaneDocumentSession>(testing::MakeSchema({{u"a", {u"工"}}}),
                                                          client, catalog::TLDefaultInputOptions());
  session->activate(client);
  testing::Type(*session, client, u"Ds5");
  ASSERT_EQ(session->raw(), u"Ds5");
  EXPECT_TRUE(session->handleEvent(testing::CodeKey(platform::kKeyCodeSpace), client));
  EXPECT_TRUE(session->raw().empty());
  EXPECT_TRUE(client.committed().empty());  // a timer command types nothing
  EXPECT_FALSE(ReminderShown());            // scheduled, not yet due

  TLShowTimerReminder();  // returns at once; the alert stays open
  ASSERT_TRUE(platform::RunMainLoopUntil(ReminderShown, kPatience));
  testing::Type(*session, client, u"a");
  EXPECT_TRUE(session->handleEvent(testing::CodeKey(platform::kKeyCodeSpace), client));
  EXPECT_EQ(client.committed(), u"工");
  EXPECT_TRUE(ReminderShown());
}

}  // namespace
}  // namespace tolvane::frontend
