#pragma once

// The wizard's window: a gtkmm window around a fixed 550 × 380 page that shows the model's
// current page and answers its hooks with sheets, panels and the desktop. All drawing decisions
// are the model's.
// Added to an application, it shows the application's menu bar above the page.

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "maintenance/wizard/installer.h"

namespace tolvane::maintenance::wizard {

class WizardWindow : public Gtk::ApplicationWindow {
 public:
  // The window owns the model it makes from `options` and `runner`.
  WizardWindow(Installer::Options options, std::unique_ptr<ToolRunner> runner);
  ~WizardWindow() override;

  Installer& installer() { return *installer_; }
  // Rebuilds the rows from the model.
  void drawPage();
  // Writes the window's current look as PNG (atomically); false when it cannot.
  bool writePng(const std::string& path);

 protected:
  bool on_delete_event(GdkEventAny* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  Installer::Hooks hooks();
  void showDetails(const std::string& detail);
  void confirmPurge();
  void stillRunning();
  void chooseDirectory(const std::string& start);
  void choosePackage();
  Gtk::Widget* makeRow(const PageRow& row, Gtk::RadioButton::Group& group, Gtk::Widget*& focus);
  Gtk::Widget* makeChoice(const PageRow& row, Gtk::RadioButton::Group& group, Gtk::Widget*& focus);
  void showButtons(const PageLayout& layout);

  Gtk::Box stack_{Gtk::ORIENTATION_VERTICAL, 10};
  Gtk::Button next_, back_, cancel_;
  std::vector<std::unique_ptr<Gtk::Widget>> rows_;
  std::unique_ptr<Installer> installer_;
  bool drawing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tolvane::maintenance::wizard
