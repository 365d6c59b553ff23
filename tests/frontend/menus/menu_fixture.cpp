/*
 * Supplies the recording fakes behind the menu tests: a catalog in memory, a controller, and menu
 * services that write to a log. Flags set by a test decide whether a call succeeds. Callbacks are
 * stored, not run, so a test chooses when a dialog or a task ends. Refused setting changes leave
 * no record, whereas retries and maintenance are recorded even when refused. SetUp installs the
 * catalog and services for the menu code, and TearDown removes them.
 */
#include "menu_fixture.h"

namespace tolvane::frontend::testing {

// Adding a name again replaces its schema but lists the name twice in the order.
void FakeMenuCatalog::add(const std::string& name, FakeSchema schema) {
  order.push_back(name);
  schemas[name] = std::move(schema);
}

// An unknown name gives a schema that is neither ready nor has a lexicon. It is static so that the
// returned reference stays valid.
const FakeSchema& FakeMenuCatalog::schema(const std::string& name) const {
  static const FakeSchema missing{.ready = false, .lexicon = false};
  const auto it = schemas.find(name);
  return it == schemas.end() ? missing : it->second;
}

bool FakeMenuCatalog::isRime(const std::string& name) const {
  const auto it = schemas.find(name);
  return it != schemas.end() && it->second.rime;
}

bool FakeMenuCatalog::retryPreparation(const std::string& name) {
  retries.push_back(name);
  return retrySucceeds;
}

void FakeMenuCatalog::exportTable(const std::string& name, const std::filesystem::path& file,
                                  std::function<void(std::optional<platform::Error>)> completion) {
  exports.emplace_back(name, file);
  // One completion is kept, so a second export replaces the callback of the first.
  exportCompletion = std::move(completion);
}

void FakeMenuCatalog::importNativeSchemaDirectory(const std::filesystem::path& folder,
                                                  ImportCompletion completion) {
  imports.push_back(folder);
  importCompletion = std::move(completion);
}

bool FakeMenuCatalog::commitChanges(const catalog::SettingsDocument& changes,
                                    platform::Error* error) {
  // A refusal records nothing and fills the error if the caller passed one. Its message may be
  // empty, which tests use to reach the fallback texts.
  if (!commitSucceeds) {
    if (error)
      *error = {"Test", 1, commitError};
    return false;
  }
  commits.push_back(changes);
  return true;
}

std::string FakeMenuCatalog::rimeSchemaDisplayName(const std::string& name) const {
  return schema(name).displayName.empty() ? name : schema(name).displayName;
}

// Refuses without a reason: the caller's error text is emptied, not filled. The second argument
// plays no part.
bool FakeMenuCatalog::redeployRime(std::string* error, const std::string&) {
  ++redeploys;
  if (!redeploySucceeds && error)
    error->clear();
  return redeploySucceeds;
}

bool FakeMenuCatalog::maintain(const std::string& what, std::string* error) {
  maintenance.push_back(what);
  if (!maintenanceSucceeds && error)
    *error = maintenanceError;
  return maintenanceSucceeds;
}

// Adds one fixed switch, whose key lets tests find it in a built menu. The counter tells how often
// the switches were requested.
void FakeController::populateRimeSwitches(Menu& menu) {
  ++rimeSwitchPopulations;
  MenuItem item = ActionItem("简体", MenuAction::kChooseRimeOption, "rime/simplification");
  item.represented = RimeSwitchChoice{"simplification", 3, {}};
  menu.items.push_back(std::move(item));
}

bool FakeController::previewFromMenu(const TLSkinMenuPreview*,
                                     const std::optional<std::string>& name, bool,
                                     skin::PreparedSkinPointer) {
  previews.push_back(name);
  return acceptPreview;
}

bool FakeController::undoLastLearning(std::function<void(const std::string& message)> completion) {
  // A refused request drops its completion, so it is never called.
  if (!session.sentence || !canUndo)
    return false;
  undoCompletions.push_back(std::move(completion));
  return true;
}

bool FakeController::isInstalledRimeSession(const std::weak_ptr<TolvaneDocumentSession>& offered) {
  // Neither pointer ordering before the other means that both share one owner, which can be told
  // without locking. The expiry check comes first, since an empty offer would otherwise match an
  // empty installed session.
  return !offered.expired() && !offered.owner_before(rimeSession) &&
         !rimeSession.owner_before(offered);
}

// The services capture this fixture, so they must not stay installed after it is gone.
void MenuTest::SetUp() {
  MenuServices services;
  services.beep = [this] { ++log_.beeps; };
  services.alert = [this](const std::string& message, const std::string& informative) {
    log_.alerts.emplace_back(message, informative);
  };
  services.showDesktopFolder = [this](const std::string& action) {
    log_.folders.push_back(action);
  };
  services.showSettings = [this] { log_.windows.push_back("settings"); };
  services.showSkinResources = [this] { log_.windows.push_back("skin-resources"); };
  services.showManual = [this] { log_.windows.push_back("manual"); };
  services.showAddWordWithText = [this](
                                     const std::string&, const std::optional<std::u16string>& word,
                                     const std::u16string&) { log_.addWordTexts.push_back(word); };
  // The menu counts as open until a test or TearDown calls the stored closing callback.
  services.popUpMenu = [this](MenuPointer menu, std::function<void()> closed) {
    log_.popUps.push_back(std::move(menu));
    log_.popUpClosings.push_back(std::move(closed));
  };
  services.chooseSaveFile = [this](const std::string& name, const std::string&,
                                   std::function<void(std::optional<std::filesystem::path>)> done) {
    log_.saveName = name;
    log_.saveCompletion = std::move(done);
  };
  // Messages pile up, but only the latest completion is kept.
  services.chooseFolder = [this](const std::string& message,
                                 std::function<void(std::optional<std::filesystem::path>)> done) {
    log_.folderMessages.push_back(message);
    log_.folderCompletion = std::move(done);
  };
  services.revealFile = [this](const std::filesystem::path& file) {
    log_.revealed.push_back(file);
  };
  services.openFolder = [this](const std::filesystem::path& folder) {
    log_.openedFolders.push_back(folder);
    return true;
  };
  services.copyPng = [this](const PngData& png) {
    log_.copied.push_back(png);
    return log_.copySucceeds;
  };
  TLConfigureMenus(catalog_, std::move(services));
}

// Menus still open are closed first, while the controller and services they may use are in place.
// The active controller and the services are cleared afterwards, so nothing refers to this fixture
// any more.
void MenuTest::TearDown() {
  for (const auto& closing : log_.popUpClosings)
    closing();
  TLClearActiveCandidateController(&controller_);
  TLConfigureMenus(nullptr, {});
}

std::vector<std::string> MenuTest::Titles(const Menu& menu) {
  std::vector<std::string> titles;
  for (const MenuItem& item : menu.items)
    titles.push_back(item.separator ? "-" : item.title);
  return titles;
}

// The result points into the given menu, which must outlive it. If the submenu is missing, the
// test is marked as failed but goes on with an empty menu.
const Menu& MenuTest::Submenu(const Menu& menu, const std::string& title) {
  const MenuItem* item = ItemWithTitle(menu, title);
  if (!item || !item->submenu) {
    ADD_FAILURE() << "no submenu " << title;
    static const Menu empty;
    return empty;
  }
  return *item->submenu;
}

}  // namespace tolvane::frontend::testing
