/*
 * Lets a test describe the surroundings of the menus in plain fields and read back what the menus
 * asked for. FakeMenuCatalog answers from a FakeSchema record per scheme name, FakeController
 * answers for the session and the document and logs requests, and ServiceLog keeps what the
 * desktop was asked to do. A test sets fields first, then builds a menu or runs an action, then
 * compares the logs. MenuTest ties the three together, and its SetUp() has to run before a menu is
 * built.
 */
#pragma once

// Fakes of the controller, the catalog view and the desktop services the menus run against.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "frontend/menus/menu_environment.h"
#include "frontend/menus/menu_target.h"
#include "platform/text_client.h"

namespace tolvane::frontend::testing {

// The defaults describe an ordinary scheme that is ready and has a lexicon, so add("x") alone
// gives a usable one. Tests name just the members that differ, as in {.rime = true, .displayName =
// "..."}. Such initialisers must follow the declaration order, so moving a member can stop them
// from compiling.
struct FakeSchema {
  bool rime = false;
  bool ready = true;
  bool preparing = false;
  bool sentence = false;
  bool lexicon = true;
  std::string displayName = "";  // Rime only
  bool available = true;         // Rime only
  bool canPrepare = false;       // Rime only
};

class FakeMenuCatalog : public MenuCatalog {
 public:
  // The order in which names() lists the schemes. It is kept beside the map because a std::map
  // iterates in key order, and tests address scheme items by index.
  std::vector<std::string> order;
  std::map<std::string, FakeSchema> schemas;
  bool modelAvailable = true;
  bool rimeEngineReady = true;
  std::string selected;
  // Starts as an empty object instead of a null value, so a test that sets no options still hands
  // the menus something with keys to look up.
  catalog::InputOptions options = catalog::InputOptions::object();
  std::string skin;
  bool isVertical = false;
  std::vector<std::string> skins;
  std::vector<std::string> themes = {"默认", "通透", "星夜"};
  bool commitSucceeds = true;
  std::string commitError;
  std::vector<catalog::SettingsDocument> commits;
  bool retrySucceeds = true;
  std::vector<std::string> retries;
  bool redeploySucceeds = true;
  int redeploys = 0;
  // The other Rime maintenance: what ran, whether it succeeds and the refusal it gives.
  std::vector<std::string> maintenance;
  bool maintenanceSucceeds = true;
  std::string maintenanceError;
  std::optional<std::filesystem::path> syncDirectory;
  int skinRefreshes = 0;
  std::vector<std::pair<std::string, std::filesystem::path>> exports;
  std::function<void(std::optional<platform::Error>)> exportCompletion;
  int nativeRefreshes = 0;
  std::vector<std::filesystem::path> imports;
  ImportCompletion importCompletion;

  void add(const std::string& name, FakeSchema schema = {});

  std::vector<std::string> names() const override { return order; }
  bool isRime(const std::string& name) const override;
  bool isReady(const std::string& name) override { return schema(name).ready; }
  bool isPreparing(const std::string& name) const override { return schema(name).preparing; }
  bool usesSentenceEngine(const std::string& name) const override { return schema(name).sentence; }
  bool sentenceModelAvailable() const override { return modelAvailable; }
  bool hasLexicon(const std::string& name) const override { return schema(name).lexicon; }
  // Puts the name into the text, so a tool tip shows which scheme was asked about: "整句" gives
  // "状态:整句".
  std::string preparationStatus(const std::string& name) override { return "状态:" + name; }
  std::string selectedName() const override { return selected; }
  bool retryPreparation(const std::string& name) override;
  void exportTable(const std::string& name, const std::filesystem::path& file,
                   std::function<void(std::optional<platform::Error>)> completion) override;
  void refreshNativeSchemas() override { ++nativeRefreshes; }
  void importNativeSchemaDirectory(const std::filesystem::path& folder,
                                   ImportCompletion completion) override;
  catalog::InputOptions inputOptions() const override { return options; }
  std::string skinName() const override { return skin; }
  bool vertical() const override { return isVertical; }
  // This answer and the two below are constants with no field behind them; a test that needs other
  // values has to add one.
  bool showAnnotations() const override { return true; }
  double fontSize() const override { return 20; }
  std::vector<std::string> fontSequence() const override { return {"LXGW WenKai"}; }
  bool commitChanges(const catalog::SettingsDocument& changes, platform::Error* error) override;
  void refreshRimeSources() override {}
  bool rimeReady() const override { return rimeEngineReady; }
  std::string rimeSchemaDisplayName(const std::string& name) const override;
  // Returns the flag as it is, without looking at rime or rimeEngineReady. Combining the three is
  // left to the menu code, which is what the tests check.
  bool rimeSchemaAvailable(const std::string& name) const override {
    return schema(name).available;
  }
  bool rimeSchemaCanPrepare(const std::string& name) const override {
    return schema(name).canPrepare;
  }
  bool redeployRime(std::string* error, const std::string& name) override;
  // Restart and sync share maintain() and differ by the word passed to it. Redeploying has its own
  // counter and success flag, so a test can let one fail without the other.
  bool restartRime(std::string* error) override { return maintain("restart", error); }
  bool syncRimeUserData(std::string* error) override { return maintain("sync", error); }
  std::optional<std::filesystem::path> rimeUserSyncDirectory() const override {
    return syncDirectory;
  }
  std::string rimeStatus() const override { return "Rime 已就绪"; }
  std::vector<std::string> skinFiles() const override { return skins; }
  std::vector<std::string> builtinThemeNames() const override { return themes; }
  // Gives a path for whatever name is asked, listed in skins or not, and never an empty optional:
  // "dir/b.ssf" becomes /nonexistent/dir/b.ssf. An absolute name would replace the prefix, as
  // operator/ does for paths.
  std::optional<std::filesystem::path> skinURL(const std::string& name) const override {
    return std::filesystem::path("/nonexistent") / name;
  }
  void forceRefreshSkinLibrary() override { ++skinRefreshes; }

 private:
  // Being const, this cannot insert into the map, so a query about a name leaves the set of
  // schemes as it was.
  const FakeSchema& schema(const std::string& name) const;
  bool maintain(const std::string& what, std::string* error);
};

class FakeController : public MenuTarget {
 public:
  // The fake is a plain member of the fixture, so the deleter does nothing: releasing self_ must
  // not delete an object that no one allocated. Handles from menuTargetHandle() still expire,
  // because self_ goes away with the controller. Use the object in place; a copy would carry a
  // handle to the original.
  FakeController() : self_(this, [](MenuTarget*) {}) {}

  std::string scheme;
  // Filled by position, so a member inserted into MenuSessionState would shift these values.
  MenuSessionState session{true, true, false, false, u"", u""};
  bool active = true;
  bool panelVisible = true;
  // Not owned. It is null until a test sets it, and the client must then outlive its use by the
  // menus.
  platform::TextClient* client = nullptr;
  MenuTaskState tasks;
  std::vector<std::string> chosenSchemes;
  int refreshes = 0;
  int recentSwitchCancels = 0;
  int gestureCancels = 0;
  int wheelResets = 0;
  int rimeSwitchPopulations = 0;
  std::vector<std::string> rimeChoices;
  bool acceptPreview = false;
  std::vector<std::optional<std::string>> previews;
  int previewEnds = 0;
  // The sentence learning an undo finds, and the completions of the undos started.
  bool canUndo = false;
  std::vector<std::function<void(const std::string&)>> undoCompletions;
  // The installed session when it is a Rime session (an identity only), and the deletions it
  // was asked for and answers.
  std::shared_ptr<TolvaneDocumentSession> rimeSession = FakeSessionIdentity();
  bool deletionSucceeds = true;
  std::vector<std::pair<std::size_t, std::uint64_t>> deletions;

  // A session pointer that only owns an identity; it is never dereferenced.
  static std::shared_ptr<TolvaneDocumentSession> FakeSessionIdentity() {
    // Shares ownership of the int but points to null. The result therefore tests false and get()
    // is null, although a weak_ptr made from it stays unexpired while an owner lives. Two such
    // sessions differ in ownership alone; comparing their addresses would call them equal.
    return {std::make_shared<int>(0), nullptr};
  }

  std::weak_ptr<MenuTarget> menuTargetHandle() override { return self_; }
  const std::string& schemeName() const override { return scheme; }
  MenuSessionState sessionState() const override { return session; }
  bool documentActive() const override { return active; }
  platform::TextClient* documentClient() const override { return client; }
  bool candidatePanelVisible() const override { return panelVisible; }
  // Hands out the field itself, so flags a test sets in tasks are seen by the menu code, and
  // changes made there show up in the test.
  MenuTaskState& menuTasks() override { return tasks; }
  // Logs the name and leaves scheme alone; a menu built afterwards still sees the old scheme
  // unless the test changes it.
  void chooseScheme(const std::string& name) override { chosenSchemes.push_back(name); }
  void refreshPanel() override { ++refreshes; }
  void cancelRecentSwitch() override { ++recentSwitchCancels; }
  void cancelModifierGesture() override { ++gestureCancels; }
  void resetCandidateWheel() override { ++wheelResets; }
  void populateRimeSwitches(Menu& menu) override;
  void chooseRimeOption(const RimeSwitchChoice& choice) override {
    rimeChoices.push_back(choice.choice);
  }
  bool previewFromMenu(const TLSkinMenuPreview*, const std::optional<std::string>& name, bool,
                       skin::PreparedSkinPointer) override;
  void endMenuPreview() override { ++previewEnds; }
  bool undoLastLearning(std::function<void(const std::string& message)> completion) override;
  bool isInstalledRimeSession(const std::weak_ptr<TolvaneDocumentSession>& session) override;
  // Logged before the answer is given, so a refused deletion appears in the list too.
  bool requestRimeCandidateDeletion(std::size_t index, std::uint64_t revision) override {
    deletions.emplace_back(index, revision);
    return deletionSucceeds;
  }

 private:
  std::shared_ptr<MenuTarget> self_;
};

// What the desktop services were asked to do.
struct ServiceLog {
  int beeps = 0;
  std::vector<std::pair<std::string, std::string>> alerts;
  std::vector<std::string> folders;
  std::vector<std::string> windows;  // "settings", "skin-resources", "manual"
  // An empty optional keeps a request made without any text apart from one made with an empty
  // text.
  std::vector<std::optional<std::u16string>> addWordTexts;
  std::vector<MenuPointer> popUps;
  std::vector<std::function<void()>> popUpClosings;
  std::vector<std::filesystem::path> revealed;
  std::vector<std::filesystem::path> openedFolders;
  std::function<void(std::optional<std::filesystem::path>)> saveCompletion;
  std::string saveName;
  std::vector<std::string> folderMessages;
  std::function<void(std::optional<std::filesystem::path>)> folderCompletion;
  std::vector<PngData> copied;
  bool copySucceeds = true;
};

// Configures the menus with a fresh fake catalog and logging services.
class MenuTest : public ::testing::Test {
 protected:
  // A derived fixture that overrides this must call it first, as ProductMenuTest does.
  void SetUp() override;
  void TearDown() override;

  // Top-level titles of a menu; separators appear as "-".
  static std::vector<std::string> Titles(const Menu& menu);
  // The submenu with that title at the top level; fails the test when missing.
  static const Menu& Submenu(const Menu& menu, const std::string& title);

  // GoogleTest makes a new fixture object for each test, so these three start from their defaults
  // every time. They are destroyed after TearDown() has run.
  std::shared_ptr<FakeMenuCatalog> catalog_ = std::make_shared<FakeMenuCatalog>();
  FakeController controller_;
  ServiceLog log_;
};

}  // namespace tolvane::frontend::testing
