/*
 * Brings the controller up to date when settings, lexicons, skins, fonts or the display change.
 * observe() registers one callback per notification and keeps the tokens in observers_, so
 * clearing that list ends the observation. Each callback first checks that the controller still
 * lives and then calls a handler, which updates the session where needed and refreshes the panel.
 * Settings changed from outside are reloaded first and then take the same path as local ones.
 */
#include "frontend/controller/controller_notifications.h"

#include <string>

#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/settings/catalog_text.h"
#include "fonts/library/font_library.h"
#include "frontend/controller/controller_parts.h"
#include "frontend/controller/controller_support.h"
#include "frontend/controller/input_controller.h"
#include "frontend/session/document_session.h"
#include "platform/distributed_notification_center.h"
#include "skins/library/skin_library_watch.h"

namespace tolvane::frontend {

ControllerNotifications::ControllerNotifications(ControllerParts& parts) : parts_(parts) {
  observe();
}

void ControllerNotifications::observe() {
  // The callbacks hold a weak token beside a plain pointer and touch the pointer only when the
  // token still locks. parts_.alive must therefore be set before construction: a weak pointer
  // taken from a null one never locks, and every notification would be dropped.
  std::weak_ptr<bool> alive = parts_.alive;
  ControllerParts* parts = &parts_;
  // Wraps a handler that takes no arguments; the lexicon notification carries data in userInfo and
  // so has a lambda of its own below.
  auto on = [alive, parts](void (ControllerNotifications::*handler)()) {
    return [alive, parts, handler](const platform::Notification&) {
      if (alive.lock())
        (parts->notifications.*handler)();
    };
  };
  auto& center = platform::NotificationCenter::Default();
  observers_.push_back(center.AddObserver(kDisplayChangedNotification, nullptr,
                                          on(&ControllerNotifications::displayChanged)));
  skin::TLObserveSkinLibrary();
  observers_.push_back(center.AddObserver(skin::TLSkinLibraryDidChangeNotification, nullptr,
                                          on(&ControllerNotifications::skinLibraryChanged)));
  fonts::TLObserveFontLibrary();
  observers_.push_back(center.AddObserver(fonts::TLFontLibraryDidChangeNotification, nullptr,
                                          on(&ControllerNotifications::fontLibraryChanged)));
  observers_.push_back(center.AddObserver(catalog::kSettingsChangedNotification, nullptr,
                                          on(&ControllerNotifications::settingsChanged)));
  // A change of Rime's state has the same consequences as a settings change, so both share one
  // handler.
  observers_.push_back(center.AddObserver(kRimeStateChangedNotification, nullptr,
                                          on(&ControllerNotifications::settingsChanged)));
  observers_.push_back(
      center.AddObserver(catalog::kLexiconReloadedNotification, nullptr,
                         [alive, parts](const platform::Notification& notification) {
                           if (alive.lock())
                             parts->notifications.lexiconReloaded(notification.userInfo);
                         }));
  observers_.push_back(platform::DistributedNotificationCenter::Default().AddObserver(
      kExternalSettingsChangedDistributed, "",
      [alive, parts](const platform::DistributedNotification&) {
        if (alive.lock())
          parts->notifications.externalSettingsChanged();
      }));
}

void ControllerNotifications::skinLibraryChanged() {
  // The earlier preparation is dropped before the refresh; otherwise the panel could be drawn
  // again from the library's old content.
  parts_.panel.presenter().resetSkinPreparation();
  parts_.panel.refreshPanel();
}

void ControllerNotifications::displayChanged() {
  // A hidden panel or an inactive document has no position to correct on the new display.
  if (parts_.document.active && parts_.panel.candidatePanelVisible())
    parts_.panel.refreshPanel();
}

void ControllerNotifications::fontLibraryChanged() {
  parts_.panel.refreshPanel();
}

void ControllerNotifications::lexiconReloaded(const nlohmann::json& userInfo) {
  auto* catalog = ControllerCatalog();
  const ControllerDocument& document = parts_.document;
  if (!catalog || !document.session || !userInfo.is_object())
    return;
  const std::string schema = TextMember(userInfo, "schema");
  // The patch concerns only an installed table schema of that name. Reloads of other schemas, Rime
  // schemas and sentence sessions are ignored, as they do not use this replacement path.
  if (schema != document.schemeName || catalog->isRime(document.schemeName) ||
      AsSentenceSession(document.session))
    return;
  // On an error the session keeps the schema it has and only reports the message.
  if (userInfo.contains("error") && userInfo["error"].is_string()) {
    document.session->reportAdjustmentError(userInfo["error"].get<std::string>());
  } else {
    const std::string code = TextMember(userInfo, "code");
    // The session receives the catalog's newly loaded schema together with the code named by the
    // notification, in UTF-16; the installer is told only after the replacement.
    document.session->replaceSchema(catalog->schema(document.schemeName), catalog::U16(code));
    parts_.installer.lexiconPatched();
  }
  parts_.panel.refreshPanel();
}

void ControllerNotifications::settingsChanged() {
  // While a recent-scheme switch is in progress the character set, panel and input menu are all
  // left alone.
  if (parts_.switcher.switchingRecent())
    return;
  characterSetFromOptions();
  parts_.panel.refreshPanel();
  if (parts_.document.active)
    parts_.menus.publishInputMenu();
}

void ControllerNotifications::externalSettingsChanged() {
  // The preferences must be reloaded before settingsChanged(), which reads the character set from
  // the catalog's options; the reverse order would apply the old value.
  parts_.installer.dropRimeSelection();
  if (auto* catalog = ControllerCatalog())
    catalog->reloadPreferences();
  settingsChanged();
}

void ControllerNotifications::characterSetFromOptions() {
  auto* catalog = ControllerCatalog();
  const SessionPointer& session = parts_.document.session;
  if (!session || !catalog)
    return;
  // The option's key depends on the kind of session, so the value is read anew for whichever
  // session is installed.
  session->setCharacterSetName(TextMember(catalog->inputOptions(), CharacterSetKey(session)));
}

}  // namespace tolvane::frontend
