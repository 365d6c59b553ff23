/*
 * Copies a GTK key event into the front end's desktop form and returns what the caller's
 * translator makes of it.
 */
#include "settings_window/view/desktop_key.h"

namespace tolvane::settings_window {

std::optional<platform::KeyEvent> TranslateDesktopKey(platform::KeyTranslator& translator,
                                                      const GdkEventKey& event) {
  constexpr std::uint32_t kX11KeycodeOffset = 8;
  platform::DesktopKeyEvent desktop;
  desktop.keysym = event.keyval;
  // X11 keycodes sit 8 above the kernel's: 38 becomes 30. Anything below 8 gives 0 instead of
  // wrapping round as unsigned.
  desktop.keycode =
      event.hardware_keycode >= kX11KeycodeOffset ? event.hardware_keycode - kX11KeycodeOffset : 0;
  desktop.state = event.state;
  desktop.release = event.type == GDK_KEY_RELEASE;
  desktop.unicode = gdk_keyval_to_unicode(event.keyval);
  return translator.translate(desktop);
}

}  // namespace tolvane::settings_window
