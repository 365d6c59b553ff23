// TolvaneInstaller: the installer wizard, the per-component maintenance entry, and the preview
// renderer of the first choice page. Wiring only.

#include <gtkmm.h>

#include <chrono>
#include <string>
#include <vector>

#include "apps/installer/installer_entry.h"
#include "maintenance/wizard/wizard_window.h"

namespace {

namespace wizard = tolvane::maintenance::wizard;
using tolvane::installer::BundleRole;

constexpr int kUsage = 64;
constexpr auto kPreviewTimeout = std::chrono::seconds(10);

wizard::Installer::Options options(const BundleRole& role, bool preview) {
  wizard::Installer::Options result;
  result.kind = role.kind;
  result.preview = preview;
  // Without an embedded payload, embeddedSource keeps its default.
  if (role.embedded)
    result.embeddedSource = role.bundle.string();
  return result;
}

std::unique_ptr<wizard::ToolRunner> runner(const BundleRole& role) {
  wizard::ToolCommand command;
  command.program = {tolvane::installer::MaintenanceToolPath(role).string()};
  return wizard::MakeProcessToolRunner(std::move(command));
}

void runPending() {
  while (Glib::MainContext::get_default()->iteration(false)) {
  }
}

int renderPreview(const BundleRole& role, const std::string& file) {
  // gtk_init_check reports a missing display instead of ending the process. No Gtk::Application is
  // created on this path, so the gtkmm wrappers are set up by hand.
  if (!gtk_init_check(nullptr, nullptr))
    return 1;
  Gtk::Main::init_gtkmm_internals();
  Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
  wizard::WizardWindow window(options(role, true), runner(role));
  // The window is laid out only once it is shown and drawn for the first time.
  bool drawn = false;
  // Returning false marks the draw as unhandled, so drawing goes on as usual.
  window.signal_draw().connect([&drawn](const Cairo::RefPtr<Cairo::Context>&) {
    drawn = true;
    return false;
  });
  bool late = false;
  // Fires once, after 10000 ms, because returning false removes the timer. It also wakes the
  // blocking iteration below, which could otherwise wait forever for a draw.
  auto deadline = Glib::signal_timeout().connect(
      [&late] {
        late = true;
        return false;
      },
      static_cast<unsigned>(std::chrono::milliseconds(kPreviewTimeout).count()));
  window.show();
  // Blocks until an event comes: the first draw, or the deadline.
  while (!drawn && !late)
    Glib::MainContext::get_default()->iteration(true);
  deadline.disconnect();
  runPending();
  // The draw handler is still connected during runPending, so a first draw that comes just after
  // the deadline still counts. Without any draw no file is written and the status is 1.
  return drawn && window.writePng(file) ? 0 : 1;
}

int runWizard(const BundleRole& role, bool session) {
  auto application = Gtk::Application::create("org.tolvane.installer", Gio::APPLICATION_NON_UNIQUE);
  std::unique_ptr<wizard::WizardWindow> window;
  // Startup is emitted once, before activate, so the window exists by the time the activate
  // handler dereferences it.
  application->signal_startup().connect([&] {
    window = std::make_unique<wizard::WizardWindow>(options(role, false), runner(role));
    // "退出安装与维护": Control+Q or the window's menu bar, refused while a tool runs like
    // closing the window.
    application->add_action("quit", [&] {
      if (window->installer().mayClose())
        window->hide();
    });
    application->set_accel_for_action("app.quit", "<Primary>q");
    auto commands = Gio::Menu::create();
    commands->append("退出安装与维护", "app.quit");
    auto menubar = Gio::Menu::create();
    menubar->append_submenu("栖桐安装与维护", commands);
    application->set_menubar(menubar);
    // Hiding is what ends the program: once its last window is removed, the application's run
    // returns. The quit action therefore only needs to hide the window.
    window->signal_hide().connect([&] { application->remove_window(*window); });
    window->installer().refresh();
  });
  application->signal_activate().connect([&] {
    application->add_window(*window);
    window->present();
  });
  // run gets no arguments, so GApplication never tries to parse "--maintenance-session".
  const int status = application->run();
  // The window goes first, while the application still exists and before the bundle it runs from
  // is deleted.
  window.reset();
  if (session)
    tolvane::installer::RemoveTemporaryCopy(role);
  return status;
}

int relaunch(const BundleRole& role) {
  try {
    tolvane::installer::RelaunchFromTemporaryCopy(role);
    return 0;
  } catch (const std::exception& failure) {
    // With no display the dialog is skipped, and exit status 1 is the only sign of the failure.
    if (gtk_init_check(nullptr, nullptr)) {
      Gtk::Main::init_gtkmm_internals();
      Gtk::MessageDialog alert("无法启动维护程序", false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_NONE);
      alert.add_button("好", Gtk::RESPONSE_OK);
      alert.set_secondary_text(failure.what());
      alert.run();
    }
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const BundleRole role = tolvane::installer::ReadBundleRole();
  if (arguments.size() == 2 && arguments[0] == "--render-preview")
    return renderPreview(role, arguments[1]);
  // Must be tested before IsMaintenanceEntry. The copy carries the same bundle identifier as the
  // entry, so without this branch coming first it would relaunch itself again and again.
  if (arguments.size() == 1 && arguments[0] == "--maintenance-session")
    return runWizard(role, true);
  if (!arguments.empty())
    return kUsage;
  if (tolvane::installer::IsMaintenanceEntry(role))
    return relaunch(role);
  return runWizard(role, false);
}
