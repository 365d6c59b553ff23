#include "frontend/session/timer_reminder.h"

#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>

#include <memory>

#include "core/table/output/manual_timer.h"
#include "platform/dispatch.h"

namespace tolvane::frontend {
namespace {

// The process's one reminder timer. Its callback runs on a thread of the timer's own and only
// posts the alert to the main queue.
core::ManualTimer& processTimer() {
  static core::ManualTimer timer([] { platform::AsyncMain([] { TLShowTimerReminder(); }); });
  return timer;
}

}  // namespace

bool TLScheduleTimerCommand(std::u16string_view command) {
  return processTimer().ScheduleCommand(command);
}

void TLShowTimerReminder() {
  if (gdk_display_get_default() == nullptr) {
    return;
  }
  Gtk::Main::init_gtkmm_internals();
  // Shown, never run: a nested dialog loop would hold up the replies to key events. The
  // dialog deletes itself when answered.
  auto* dialog = new Gtk::MessageDialog(kTimerReminderTitle, false, Gtk::MESSAGE_INFO,
                                        Gtk::BUTTONS_NONE, true);
  dialog->add_button("好", Gtk::RESPONSE_OK);
  dialog->set_secondary_text(kTimerReminderText);
  dialog->set_title(kTimerReminderTitle);
  dialog->set_keep_above(true);
  dialog->signal_response().connect([dialog](int) {
    dialog->hide();
    platform::AsyncMain([dialog] { delete dialog; });
  });
  dialog->show();
  dialog->present();
}

}  // namespace tolvane::frontend
