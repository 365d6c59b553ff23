#pragma once

// The settings window without its widgets: the draft against the catalog's snapshot, the page
// shown, the save pipeline (validate, commit through the catalog, prepare and publish a changed
// schema, follow the running input method's application) and the draft checkpoint. The view
// implements SettingsWindowHost and forwards its controls here. Main thread only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "catalog/schema_catalog/schema_catalog.h"
#include "platform/timer.h"
#include "settings_window/model/settings_draft.h"

namespace tolvane::settings_window {

// How long a changed schema is waited for, and a save's application followed.
inline constexpr std::chrono::seconds kSaveFollowTime{30};
inline constexpr std::chrono::milliseconds kSavePoll{100};

// What the model asks of the window.
class SettingsWindowHost {
 public:
  virtual ~SettingsWindowHost() = default;
  virtual void showStatus(const std::string& text) = 0;
  // Redraws the page at its scroll offset (the row rule may have changed); refreshes the dirty
  // state too.
  virtual void redraw() = 0;
  // The edited mark, the dirty line and the buttons follow dirtyState().
  virtual void dirtyChanged() = 0;
  virtual void closeWindow() = 0;
  virtual void beep() = 0;
  // Ends editing in the window; false when the focused control refuses.
  virtual bool endEditing() = 0;
  virtual bool sheetAttached() const = 0;
  virtual bool visible() const = 0;
};

struct DirtyState {
  bool edited = false;
  std::string line;       // "有未保存的更改" or "所有更改已保存"
  std::string saveTitle;  // "保存" or "重试应用"
  bool saveEnabled = false;
  bool reloadEnabled = false;
};

class SettingsWindowModel {
 public:
  // `catalog` may be null (no settings can then be read or saved); `host` outlives the model.
  SettingsWindowModel(catalog::TolvaneSchemaCatalog* catalog, SettingsWindowHost& host);

  SettingsDraft& draft() { return draft_; }
  const SettingsDraft& draft() const { return draft_; }
  catalog::TolvaneSchemaCatalog* catalog() const { return catalog_; }
  std::size_t section() const { return section_; }
  void setSection(std::size_t section) { section_ = section; }
  bool busy() const { return busy_; }
  bool validRead() const { return validRead_; }
  bool retryApply() const { return retryApply_; }

  DirtyState dirtyState() const;
  // Whether the controls of a row are enabled: not while the read was unclean or a save runs;
  // on every page but the candidate window's, a Rime schema in the draft leaves only "schema".
  bool rowEnabled(std::size_t page, const std::string& key) const;
  bool sentenceModelAvailable() const;

  // Re-reads the settings; a clean read resets the draft to the new snapshot.
  void reloadPreferences();
  // The reload button after the user agreed to lose the changes: discards the checkpoint too.
  void reloadDiscarding();
  // Picks a schema; false (and a status) when a sentence schema cannot run without its model.
  bool pickSchema(const std::string& name);

  // The save button: retries the application when nothing changed since a save that was not
  // confirmed applied, else saves.
  void saveClicked();
  // The save pipeline; `close` closes the window after a successful save.
  void save(bool close);
  // The window is closing: ends any apply observation.
  void windowWillClose();

  // The checkpoint file, nothing without a catalog.
  std::optional<std::filesystem::path> maintenanceDraft() const;
  bool checkpointMaintenance();
  void restoreMaintenanceDraft();
  void discardMaintenanceDraft();

 private:
  void status(const std::string& text) { host_.showStatus(text); }
  void prepareScheme(const std::string& schema, bool close);
  void waitForNativeScheme(const std::string& schema,
                           std::chrono::steady_clock::time_point deadline, bool close);
  void publishScheme(const std::string& schema, bool close);
  void finishSave(bool ok, const std::string& message, bool close);
  void startObservation();
  void observeApplication(std::uint64_t generation, std::chrono::steady_clock::time_point deadline);
  // Runs `work` after `delay` unless the model is gone; one pending poll at a time.
  void later(std::function<void()> work);

  catalog::TolvaneSchemaCatalog* catalog_;
  SettingsWindowHost& host_;
  SettingsDraft draft_;
  std::size_t section_ = 0;
  bool busy_ = false;
  bool validRead_ = false;
  bool retryApply_ = false;
  std::uint64_t applyObservation_ = 0;
  platform::Timer poll_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // held weakly by blocks
};

}  // namespace tolvane::settings_window
