/*
 * Carries a save through asynchronous steps: save() validates and commits the draft,
 * prepareScheme() readies a changed schema, publishScheme() commits its name, and finishSave()
 * ends the run. busy_ stays true from the first commit until finishSave(), which holds off a
 * second save and a reload. After a successful save that leaves the window open,
 * observeApplication() polls the catalog until the settings are applied, a problem appears or the
 * deadline passes; the last two set retryApply_. Commit and preparation callbacks hold alive_
 * weakly, while polls run from the single timer poll_.
 */
#include "settings_window/model/settings_window_model.h"

#include "rime/rime_schema_catalog.h"
#include "settings_window/model/settings_checkpoint.h"
#include "settings_window/model/settings_pages.h"

namespace tolvane::settings_window {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSaving[] = "正在保存设置…";
constexpr char kSaved[] = "设置已保存";

}  // namespace

SettingsWindowModel::SettingsWindowModel(catalog::TolvaneSchemaCatalog* catalog,
                                         SettingsWindowHost& host)
    : catalog_(catalog), host_(host) {}

DirtyState SettingsWindowModel::dirtyState() const {
  const bool changed = !draft_.changes().empty();
  DirtyState state;
  state.edited = changed;
  state.line = changed ? "有未保存的更改" : "所有更改已保存";
  // The retry is offered only while the draft has no changes; with edits pending the button saves,
  // and that save clears retryApply_ itself.
  state.saveTitle = !changed && retryApply_ ? "重试应用" : "保存";
  if ((!changed && !retryApply_) || busy_)
    state.saveEnabled = false;
  else
    state.saveEnabled = validRead_ || retryApply_;
  state.reloadEnabled = !busy_;
  return state;
}

bool SettingsWindowModel::rowEnabled(std::size_t page, const std::string& key) const {
  if (!validRead_ || busy_)
    return false;
  // "schema" stays enabled under a Rime schema because it is the row through which the user can
  // leave that schema again.
  if (page == 3 || key == "schema" || !catalog_)
    return true;
  const Settings& schema = draft_.value("schema");
  return !(schema.is_string() && catalog_->isRime(schema.get<std::string>()));
}

bool SettingsWindowModel::sentenceModelAvailable() const {
  return catalog_ && catalog_->sentenceModelAvailable();
}

void SettingsWindowModel::reloadPreferences() {
  std::optional<std::string> diagnostic;
  if (catalog_) {
    catalog_->reloadPreferences();
    diagnostic = catalog_->settingsReadDiagnostic();
  }
  // A read with a diagnostic keeps the current baseline and the user's edits. The exception is a
  // draft that has no baseline yet, which takes the snapshot anyway so that there is something to
  // show.
  if (!diagnostic || !draft_.hasBaseline())
    draft_.reset(catalog_ ? catalog_->settingsSnapshot() : Settings::object());
  // A null catalog yields no diagnostic, so it is tested here as well; save() and rowEnabled()
  // then refuse.
  validRead_ = !diagnostic && catalog_;
  status(diagnostic.value_or("已读取配置"));
  host_.redraw();
}

void SettingsWindowModel::reloadDiscarding() {
  // A reload during a save would reset the draft whose baseline the pending steps still pass to
  // the catalog.
  if (busy_)
    return;
  discardMaintenanceDraft();
  reloadPreferences();
}

bool SettingsWindowModel::pickSchema(const std::string& name) {
  const Settings& automatic = draft_.value("sentenceAutomatic");
  // The refusal needs "sentenceAutomatic" to be boolean true; when it is false or not a boolean, a
  // sentence schema is accepted without the model. A refusal leaves the draft as it was.
  if (catalog_ && catalog_->isSentence(name) && !catalog_->sentenceModelAvailable() &&
      automatic.is_boolean() && automatic.get<bool>()) {
    status("整句模型不可用，已保留原方案。");
    return false;
  }
  draft_.set("schema", name);
  host_.redraw();
  return true;
}

void SettingsWindowModel::saveClicked() {
  if (retryApply_ && draft_.changes().empty()) {
    // Cleared before the new observation starts, which sets it again if the application fails or
    // times out once more.
    retryApply_ = false;
    if (catalog_)
      catalog_->retrySavedSettings();
    host_.dirtyChanged();
    startObservation();
    return;
  }
  save(false);
}

void SettingsWindowModel::save(bool close) {
  // endEditing() stands before draft_.changes() is read, since a control may still alter the draft
  // as its editing ends. It is also asked only after the checks that have no effect on the window.
  if (busy_ || !validRead_ || host_.sheetAttached() || !host_.endEditing() || !catalog_)
    return;
  const Settings changes = draft_.changes();
  if (changes.empty()) {
    if (close)
      host_.closeWindow();
    return;
  }
  if (auto problem = ValidateSettingsChanges(changes)) {
    status(*problem);
    host_.beep();
    return;
  }
  // When the plan names a schema, that schema is committed separately, after it is ready. A failed
  // preparation therefore leaves the other changes saved.
  const CommitPlan plan = PlanCommit(changes, draft_.draft());
  // Ends the observation of an earlier save, whose queued poll would otherwise write its status
  // over this one.
  ++applyObservation_;
  retryApply_ = false;
  // Set before the commit is started, because finishSave() clears it; setting it afterwards could
  // leave the window locked if the callback had already run.
  busy_ = true;
  host_.redraw();
  status(kSaving);
  std::weak_ptr<bool> alive = alive_;
  catalog_->commitChangesAsync(
      plan.changes, draft_.original(),
      [alive, this, schema = plan.schema, close](bool ok, std::optional<platform::Error> error) {
        // `this` may be used only after this test, since the model can be destroyed while the
        // commit runs.
        if (!alive.lock())
          return;
        if (!ok) {
          finishSave(false, error ? error->message : std::string(), false);
        } else if (!schema) {
          finishSave(true, {}, close);
        } else {
          // The first commit is stored, so the baseline moves to the new snapshot and the schema
          // remains as the only edit. If preparation fails, it is still there as an unsaved
          // change.
          draft_.reset(catalog_->settingsSnapshot());
          draft_.set("schema", *schema);
          prepareScheme(*schema, close);
        }
      });
}

// A ready schema is published at once, a Rime schema reports through a callback, and any other is
// polled. Each failure goes to finishSave(), or busy_ would stay set.
void SettingsWindowModel::prepareScheme(const std::string& schema, bool close) {
  if (catalog_->isReady(schema)) {
    publishScheme(schema, close);
    return;
  }
  status("正在准备所选方案…");
  if (catalog_->isRime(schema)) {
    std::weak_ptr<bool> alive = alive_;
    std::string refusal;
    const bool started = rime::TLPrepareRimeSchema(
        schema,
        [alive, this, schema, close](bool ok, const std::string& message) {
          if (!alive.lock())
            return;
          if (ok)
            publishScheme(schema, close);
          else
            finishSave(false, message.empty() ? "方案准备失败，已保留草稿。" : message, false);
        },
        &refusal);
    if (!started)
      finishSave(false, refusal.empty() ? "方案暂不可用，已保留草稿。" : refusal, false);
    return;
  }
  // A preparation already running is joined; only otherwise is a new one requested.
  if (!catalog_->isPreparing(schema) && !catalog_->retryPreparation(schema)) {
    finishSave(false, catalog_->preparationStatus(schema), false);
    return;
  }
  waitForNativeScheme(schema, Clock::now() + kSaveFollowTime, close);
}

void SettingsWindowModel::waitForNativeScheme(const std::string& schema, Clock::time_point deadline,
                                              bool close) {
  if (catalog_->isReady(schema)) {
    publishScheme(schema, close);
  } else if (!catalog_->isPreparing(schema) || Clock::now() >= deadline) {
    // Reached when preparation stops without success or the deadline passes. With 30 s and a poll
    // every 100 ms, that is at most about 300 checks.
    finishSave(false, catalog_->preparationStatus(schema), false);
  } else {
    later([this, schema, deadline, close] { waitForNativeScheme(schema, deadline, close); });
  }
}

void SettingsWindowModel::publishScheme(const std::string& schema, bool close) {
  std::weak_ptr<bool> alive = alive_;
  catalog_->commitChangesAsync(Settings{{"schema", schema}}, draft_.original(),
                               [alive, this, close](bool ok, std::optional<platform::Error> error) {
                                 if (alive.lock())
                                   finishSave(ok, error ? error->message : std::string(), close);
                               });
}

void SettingsWindowModel::finishSave(bool ok, const std::string& message, bool close) {
  busy_ = false;
  if (ok) {
    // The saved edits make the checkpoint obsolete. A failed save skips this and keeps both the
    // checkpoint and the draft.
    discardMaintenanceDraft();
    reloadPreferences();
  } else {
    host_.redraw();
  }
  // Must follow reloadPreferences(), whose own status would otherwise replace this message.
  status(message.empty() ? std::string(kSaved) : message);
  if (ok && !close)
    startObservation();
  else if (ok)
    host_.closeWindow();
}

void SettingsWindowModel::startObservation() {
  // The increment gives this observation a number of its own: if it becomes 6, a poll still
  // carrying 5 returns at once.
  observeApplication(++applyObservation_, Clock::now() + kSaveFollowTime);
}

void SettingsWindowModel::observeApplication(std::uint64_t generation, Clock::time_point deadline) {
  if (generation != applyObservation_ || !catalog_)
    return;
  // A read problem takes precedence over an apply error, and either one ends the polling.
  std::string problem = catalog_->settingsReadDiagnostic().value_or("");
  if (problem.empty())
    problem = catalog_->settingsApplyError().value_or("");
  if (!problem.empty()) {
    retryApply_ = true;
    host_.dirtyChanged();
    status("设置已保存，应用失败：" + problem);
  } else if (catalog_->settingsAwaitingApplication()) {
    if (Clock::now() < deadline) {
      status("设置已保存，正在等待输入法应用…");
      later([this, generation, deadline] { observeApplication(generation, deadline); });
    } else {
      retryApply_ = true;
      host_.dirtyChanged();
      status("设置已保存，尚未确认应用。可重试应用。");
    }
  } else {
    status("设置已保存并应用");
  }
}

void SettingsWindowModel::later(std::function<void()> work) {
  // The timer is owned by the model, so a destroyed model never runs `work`.
  poll_ = platform::Timer::OneShot(kSavePoll, std::move(work));
}

// Only the observation ends here. A save in progress keeps busy_ and runs on to finishSave().
void SettingsWindowModel::windowWillClose() {
  ++applyObservation_;
  retryApply_ = false;
}

std::optional<std::filesystem::path> SettingsWindowModel::maintenanceDraft() const {
  if (!catalog_ || catalog_->nativeSchemaLibrary().empty())
    return std::nullopt;
  return SettingsCheckpointPath(catalog_->nativeSchemaLibrary());
}

// True means nothing would be lost: the draft was written, or there was nothing to keep because
// the window is hidden or unchanged. A running save, an open sheet, no checkpoint path or a failed
// write gives false.
bool SettingsWindowModel::checkpointMaintenance() {
  if (busy_ || host_.sheetAttached())
    return false;
  if (!host_.visible() || draft_.changes().empty())
    return true;
  const auto file = maintenanceDraft();
  return file && WriteSettingsCheckpoint(*file, draft_, section_);
}

// Belongs after reloadPreferences(): without a clean read it does nothing, and a later clean read
// would reset the restored edits.
void SettingsWindowModel::restoreMaintenanceDraft() {
  const auto file = maintenanceDraft();
  if (!validRead_ || !file)
    return;
  const auto restored = RestoreSettingsCheckpoint(*file, draft_);
  if (!restored)
    return;
  if (restored->section)
    section_ = *restored->section;
  host_.redraw();
  status(restored->conflict ? "已恢复草稿。部分设置在维护期间发生变化，请核对后保存。"
                            : "已恢复维护前的草稿，请检查后保存。");
}

void SettingsWindowModel::discardMaintenanceDraft() {
  if (const auto file = maintenanceDraft())
    DiscardSettingsCheckpoint(*file);
}

}  // namespace tolvane::settings_window
