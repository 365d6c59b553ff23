#pragma once

// A data root with a small native table for the settings-window tests, and a window host that
// records what the model asks of it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/schema_catalog/schema_catalog.h"
#include "settings_window/model/settings_window_model.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::settings_window::testing {

class DataRoot {
 public:
  DataRoot();

  const std::filesystem::path& path() const { return folder_.path(); }
  std::filesystem::path config() const { return path() / "config.txt"; }
  std::filesystem::path checkpoint() const { return path() / ".tolvane" / "settings-draft.json"; }
  std::unique_ptr<catalog::TolvaneSchemaCatalog> makeCatalog() const;
  // The settings files' bytes, to show that nothing was written.
  std::string configBytes() const;

 private:
  test_support::TemporaryFolder folder_;
};

struct RecordingHost : SettingsWindowHost {
  std::vector<std::string> statuses;
  int redraws = 0;
  int closes = 0;
  int beeps = 0;
  bool shown = true;
  bool sheet = false;

  void showStatus(const std::string& text) override { statuses.push_back(text); }
  void redraw() override { ++redraws; }
  void dirtyChanged() override {}
  void closeWindow() override { ++closes; }
  void beep() override { ++beeps; }
  bool endEditing() override { return true; }
  bool sheetAttached() const override { return sheet; }
  bool visible() const override { return shown; }
  std::string lastStatus() const { return statuses.empty() ? "" : statuses.back(); }
};

// Runs the main loop until the model's save has ended; false after 10 s.
bool WaitForSave(const SettingsWindowModel& model);

}  // namespace tolvane::settings_window::testing
