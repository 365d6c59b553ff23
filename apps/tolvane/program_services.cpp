/*
 * Joins the front end to the windows, skins and user words by filling tables of callables.
 * InstallDesktopServices hands its tables over at once, SettingsPortServices returns one, and
 * ControllerFactory returns a maker that fills a new table for each controller. The catalog and
 * the user words are reached through globals when a callable runs, not when the table is filled,
 * so those callables test for null first.
 */
#include "apps/tolvane/program_services.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "catalog/schema_catalog/schema_catalog.h"
#include "frontend/controller/input_controller.h"
#include "frontend/menus/catalog_menu_source.h"
#include "frontend/menus/gtk_menu_view.h"
#include "frontend/menus/menu_environment.h"
#include "frontend/menus/skin_sample_window.h"
#include "frontend/panel/candidate_panel.h"
#include "frontend/rime_session/rime_session_factory.h"
#include "frontend/sentence_session/runtime_backend_maker.h"
#include "frontend/skin_view/panel_skin_view_host.h"
#include "frontend/skin_view/skin_view.h"
#include "frontend/urls/desktop_alert.h"
#include "frontend/urls/file_dialogs.h"
#include "frontend/urls/install_receipt.h"
#include "frontend/urls/management_urls.h"
#include "frontend/urls/manual_window.h"
#include "platform/notification_center.h"
#include "platform/screen_parameters.h"
#include "platform/system_beep.h"
#include "settings_window/settings_window.h"
#include "skins/library/skin_library.h"
#include "user_words/live/catalog_user_words.h"
#include "user_words/window/add_word_window.h"

namespace tolvane::app {
namespace {

using namespace std::chrono_literals;

// Half a display frame: the panel follows a typist's keys at once and a burst's only at its end.
constexpr auto kPanelPauseAfterKeys = 8ms;

// The file of a stored skin name, for the skins the library lists.
std::optional<std::filesystem::path> listedSkinFile(const std::string& name) {
  // The library is listed anew on each call, so a stored name whose skin has since left the list
  // gives no file instead of a stale path.
  const std::vector<std::string> listed = skin::TLSkinFiles();
  if (std::find(listed.begin(), listed.end(), name) == listed.end())
    return std::nullopt;
  return skin::TLSkinURL(name);
}

}  // namespace

void InstallDesktopServices() {
  // Both tables are moved into their setters, so every member has to be assigned before the call
  // that takes the table.
  frontend::DesktopServices desktop;
  desktop.showSettings = settings_window::TLShowSettings;
  desktop.showSkinResources = settings_window::TLShowSkinResources;
  desktop.showAddWordForSchema = user_words::TLShowAddWordForSchema;
  frontend::TLSetDesktopServices(std::move(desktop));
  frontend::MenuServices menus;
  menus.showDesktopFolder = [](const std::string& action) {
    frontend::TLShowDesktopFolder(action);
  };
  menus.showManual = frontend::TLShowManual;
  menus.chooseSaveFile = frontend::TLChooseSaveFile;
  menus.chooseFolder = frontend::TLChooseFolder;
  menus.revealFile = frontend::TLRevealFile;
  menus.openFolder = frontend::TLShowFolder;
  menus.alert = frontend::TLShowDesktopAlert;
  menus.beep = platform::SystemBeep;
  menus.copyPng = frontend::TLCopyPngToClipboard;
  menus.popUpMenu = frontend::TLPopUpMenu;
  menus.showSettings = settings_window::TLShowSettings;
  menus.showSkinResources = settings_window::TLShowSkinResources;
  menus.showAddWordWithText =
      [](const std::string& schema, const std::optional<std::u16string>& word,
         const std::u16string& recent) { user_words::TLShowAddWordWithText(schema, word, recent); };
  // The sample beside the skin menu draws skins still: its views have no window host to animate
  // in.
  frontend::TLConfigureDesktopSkinPreview(frontend::TolvaneSkinViewFactory({}));
  // The menu source receives a callable, not a path, so the data root can be looked up at the time
  // it is needed.
  frontend::TLConfigureMenus(
      std::make_shared<frontend::CatalogMenuSource>([] { return frontend::TLActiveDataRoot(); }),
      std::move(menus));
  // Relays the platform's screen change as a notification, so code that cares about displays can
  // observe kDisplayChangedNotification without being known here.
  platform::ObserveScreenParameters([] {
    platform::NotificationCenter::Default().Post({.name = frontend::kDisplayChangedNotification});
  });
}

frontend::SettingsPortServices SettingsPortServices() {
  frontend::SettingsPortServices services;
  services.showSettings = settings_window::TLShowSettings;
  services.checkpointSettings = settings_window::TLCheckpointSettings;
  services.performRequest = [](const frontend::DesktopRequest& request) {
    frontend::TLPerformDesktopRequest(request);
  };
  // The null test comes first, so without a catalog the answer is false and nothing is
  // dereferenced.
  services.canPublishInputOptions = [] {
    return catalog::TLCatalog && catalog::TLCatalog->canPublishInputOptions();
  };
  return services;
}

platform::InputControllerFactory ControllerFactory() {
  // Runs once, when the factory is requested, and so before any controller is made. The body of
  // the returned lambda runs again for each controller.
  frontend::TLInstallSentenceBackendFactoryMaker(frontend::TLRuntimeSentenceBackendMaker());
  return []() -> std::unique_ptr<platform::InputController> {
    frontend::ControllerServices services;
    // Each controller gets a panel of its own, never one shared with another input context.
    auto panel = std::make_shared<frontend::TolvaneCandidatePanel>();
    // The callable holds a raw pointer, so it must not run after the panel is destroyed. Capturing
    // the shared_ptr instead would let the factory itself keep the panel alive. Moving the
    // shared_ptr into the controller below does not change the panel's address, so the pointer
    // stays valid.
    services.panel.skinViewFactory = frontend::TolvaneSkinViewFactory(
        [window = panel.get()] { return frontend::PanelSkinViewHost(*window); });
    services.panel.skinFile = listedSkinFile;
    services.panel.prepareSkin = skin::TLPrepareLibrarySkinAsync;
    services.makeRimeSession = frontend::TLMakeRimeSession;
    services.panel.pauseAfterKeys = kPanelPauseAfterKeys;
    // Without user words the call returns false and leaves error untouched, so a caller cannot
    // count on a message with every failure.
    services.adjustWord = [](const std::u16string& word, const std::u16string& code,
                             const std::u16string& operation, const std::string& schema,
                             bool commonOnly, platform::Error* error) {
      return user_words::TLUserWords &&
             user_words::TLUserWords->adjustWord(word, code, operation, schema, commonOnly, error);
    };
    return std::make_unique<frontend::TolvaneInputController>(std::move(panel),
                                                              std::move(services));
  };
}

}  // namespace tolvane::app
