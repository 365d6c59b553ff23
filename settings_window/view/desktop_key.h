#pragma once

// The recorders' key events: a GTK key event through the front end's key translation, so that a
// recorded key is the key the input method later matches.

#include <gdk/gdk.h>

#include <optional>

#include "platform/key_event.h"
#include "platform/key_translation.h"

namespace tolvane::settings_window {

std::optional<platform::KeyEvent> TranslateDesktopKey(platform::KeyTranslator& translator,
                                                      const GdkEventKey& event);

}  // namespace tolvane::settings_window
