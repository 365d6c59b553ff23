/*
 * Decides who gets a key event: a shortcut key still being held, a shortcut action, or the
 * document's session. handleEvent() tries them in that order, and the result tells the caller
 * whether the event was consumed. Pending scheme changes are applied on the way, before either the
 * shortcuts or the session see the event. Actions are carried out by the switcher and the menus,
 * except for the character set, which is saved through the catalog here.
 */
#include "frontend/controller/controller_keys.h"

#include <string>

#include "catalog/schema_catalog/schema_catalog.h"
#include "catalog/settings/catalog_text.h"
#include "catalog/settings/shortcut_rules.h"
#include "frontend/controller/controller_parts.h"
#include "frontend/controller/controller_support.h"
#include "frontend/session/document_session.h"
#include "platform/key_trace.h"
#include "platform/system_beep.h"
#include "platform/system_log.h"

namespace tolvane::frontend {

bool ControllerKeys::handleEvent(const platform::KeyEvent& event, platform::TextClient& client) {
  if (!parts_.document.serves(client))
    return false;
  // Checked before everything else, so the later events of a key whose key-down was a shortcut do
  // not reach the session as stray input.
  if (shortcutKeys_.filter(event) == ShortcutKeyLifecycle::Verdict::kConsume) {
    const platform::KeyTraceStep trace("held back: its key-down was a shortcut", "");
    return true;
  }
  const bool keyDown = event.type == platform::KeyEventType::kKeyDown;
  if (keyDown)
    parts_.switcher.cancelRecentSwitch();
  // Key-downs and modifier changes bring in a queued scheme first, so the event is handled under
  // the new scheme; a key-up leaves the queue alone.
  if (keyDown || event.type == platform::KeyEventType::kFlagsChanged)
    parts_.switcher.applyPendingScheme();
  if (keyDown && performShortcut(event))
    return true;
  return handSessionEvent(event, client);
}

bool ControllerKeys::performShortcut(const platform::KeyEvent& event) {
  auto* catalog = ControllerCatalog();
  if (!catalog)
    return false;
  const bool rime = catalog->isRime(parts_.document.schemeName);
  const catalog::SettingsDocument& shortcuts = catalog->shortcuts();
  for (std::string_view action : catalog::kShortcutActions) {
    // Under a Rime schema only the "recent" shortcut is matched here; keys bound to the other
    // actions go on to the session.
    if (rime && action != "recent")
      continue;
    const auto binding = shortcuts.find(std::string(action));
    if (binding == shortcuts.end() || !TLShortcutMatches(event, *binding))
      continue;
    // Remembers the key, so that filter() in handleEvent() can hold back what follows from it
    // until releaseHeldKeys() or the key's own end.
    shortcutKeys_.hold(event);
    const platform::KeyTraceStep trace("shortcut", action);
    // The session does not see this key, so a modifier gesture it has begun is cancelled here;
    // otherwise the modifier of the shortcut could still count as pressed alone.
    if (parts_.document.session)
      parts_.document.session->cancelModifierGesture();
    // An auto-repeated key-down is consumed without acting again, so holding the language shortcut
    // does not toggle back and forth.
    if (!event.isRepeat)
      performAction(action);
    // The first matching action wins: when two actions share a binding, the one earlier in
    // kShortcutActions is performed.
    return true;
  }
  return false;
}

void ControllerKeys::performAction(std::string_view action) {
  if (action == "addWord")
    parts_.menus.addUserWord();
  else if (action == "language")
    parts_.switcher.toggleLanguage();
  else if (action == "sentence")
    parts_.switcher.toggleScheme();
  else if (action == "recent")
    parts_.switcher.chooseRecentScheme();
  else if (action == "charset")
    toggleCharacterSet();
}

bool ControllerKeys::handSessionEvent(const platform::KeyEvent& event,
                                      platform::TextClient& client) {
  const ControllerDocument& document = parts_.document;
  platform::KeyTraceStep trace("session", document.session ? std::string_view(document.schemeName)
                                                           : std::string_view("none"));
  try {
    // With no session installed the event is declined, though the panel and notices are still
    // brought up to date.
    const bool consumed = document.session && document.session->handleEvent(event, client);
    trace.setOutcome(consumed ? "consumed" : "declined");
    parts_.panel.refreshPanelAfterKey();
    parts_.panel.showNotices();
    return consumed;
  } catch (...) {
    platform::LogCaughtException("Tolvane: the session failed on a key");
    trace.setOutcome("failed");
    platform::SystemBeep();
    // A failed key counts as consumed, since the session may have acted on part of it before
    // throwing.
    return true;
  }
}

void ControllerKeys::toggleCharacterSet() {
  auto* catalog = ControllerCatalog();
  if (!catalog)
    return platform::SystemBeep();
  const char* key = CharacterSetKey(parts_.document.session);
  const std::string current = TextMember(catalog->settingsSnapshot(), key);
  // Any saved value other than the common set's name flips to the common set, so an unknown value
  // is replaced on the first toggle.
  const std::string next =
      current == kCommonCharactersName ? kAllCharactersName : kCommonCharactersName;
  platform::Error error;
  if (!catalog->commitChanges(nlohmann::json{{key, next}}, &error))
    platform::SystemBeep();
}

}  // namespace tolvane::frontend
