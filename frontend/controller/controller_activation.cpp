/*
 * Takes a document through activation, the end of a composition, deactivation and close by calling
 * the controller's other parts in a set order. The first client to activate is bound, and calls
 * naming another client are then ignored. The first session is installed during activation, after
 * the libraries and the catalog were asked to refresh. The parts share their state through
 * parts_.document, whose active flag decides whether later calls are served.
 */
#include "frontend/controller/controller_activation.h"

#include "catalog/schema_catalog/schema_catalog.h"
#include "fonts/library/font_library.h"
#include "frontend/controller/controller_parts.h"
#include "frontend/controller/controller_support.h"
#include "frontend/menus/system_menu.h"
#include "frontend/sentence_session/sentence_session.h"
#include "frontend/session/document_session.h"
#include "platform/system_beep.h"
#include "platform/system_log.h"
#include "skins/library/skin_library_watch.h"

namespace tolvane::frontend {

void ControllerActivation::activate(platform::TextClient& client) {
  ControllerDocument& document = parts_.document;
  // Before the first activation no client is bound, so whichever client comes first passes and is
  // bound in installFirstSession().
  if (document.client && &client != document.client)
    return;
  document.active = true;
  TLSetActiveCandidateController(parts_.menus.menuTargetHandle());
  // Runs before the first installation, so the scheme is looked up in a catalog whose schemas and
  // lexicons have already been refreshed.
  refreshLibraries();
  if (!document.session)
    installFirstSession(client);
  if (document.session)
    document.session->activate(client);
  parts_.switcher.finishRecentSwitch();
  parts_.switcher.applyPendingScheme();
  parts_.panel.refreshPanel();
  parts_.menus.publishInputMenu();
}

void ControllerActivation::refreshLibraries() {
  skin::TLRequestSkinLibraryRefresh();
  fonts::TLRequestFontLibraryRefresh();
  auto* catalog = ControllerCatalog();
  // Without a catalog the skin and font refreshes have still been requested; only the catalog's
  // own steps and its notice are skipped.
  if (!catalog)
    return;
  catalog->refreshNativeSchemas();
  catalog->refreshUserLexicons();
  parts_.installer.retryRimeSelection(*catalog);
  parts_.panel.showNotices(catalog->takeSettingsNotice());
}

void ControllerActivation::installFirstSession(platform::TextClient& client) {
  parts_.document.client = &client;
  if (auto* catalog = ControllerCatalog())
    parts_.installer.installScheme(catalog->selectedName());
  // Covers both a missing catalog and an installScheme() that left no session behind.
  if (!parts_.document.session)
    parts_.installer.installFallbackSession();
}

void ControllerActivation::deactivate(platform::TextClient& client) {
  ControllerDocument& document = parts_.document;
  if (!document.serves(client))
    return;
  // A submenu of the desktop's input menu is our own pop-up, which takes the keyboard while it
  // is shown: the document loses its focus to the menu that serves it, and stays active so
  // that the menu's choices (a schema among them) still act on it.
  if (TLSystemMenuPresenter::shared().presenting())
    return;
  // Cleared before endMenuPreview(), which redraws the panel only while the document is active;
  // the other way round, the panel would be drawn again just before it is deactivated.
  document.active = false;
  TLClearActiveCandidateController(&parts_.menus);
  parts_.panel.endMenuPreview();
  parts_.keys.releaseHeldKeys();
  parts_.panel.presenter().deactivate();
  if (document.session)
    document.session->deactivate(client);
}

void ControllerActivation::endComposition(
    platform::TextClient& client, void (TolvaneDocumentSession::*end)(platform::TextClient&)) {
  const SessionPointer& session = parts_.document.session;
  if (!parts_.document.serves(client) || !session)
    return;
  // An exception from the session stops here instead of reaching the client; it is logged and
  // signalled with a beep, and the panel is refreshed in either case.
  try {
    (session.get()->*end)(client);
  } catch (...) {
    platform::LogCaughtException("Tolvane: the session failed to end its composition");
    platform::SystemBeep();
  }
  parts_.panel.refreshPanel();
}

void ControllerActivation::close() {
  parts_.switcher.startRequest();
  // Expires the weak handles given out by menuTargetHandle(), so a menu that outlives the document
  // can no longer reach it.
  parts_.menus.releaseHandle();
  ControllerDocument& document = parts_.document;
  document.active = false;
  TLClearActiveCandidateController(&parts_.menus);
  parts_.panel.endMenuPreview();
  parts_.panel.presenter().deactivate();
  // A sentence session is closed even when no client is bound; a session of another kind is marked
  // retired, which needs the client.
  if (auto* sentence = AsSentenceSession(document.session))
    sentence->closeDocument();
  else if (document.session && document.client)
    document.session->markRetired(*document.client);
}

}  // namespace tolvane::frontend
