#pragma once

// The input-method server: registers the input method with the desktop and creates one
// InputController per input context through the factory it is given. Every call reaches the
// controller on the main thread, from the main loop (platform/main_loop.h).

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/input_menu_properties.h"
#include "platform/key_event.h"
#include "platform/text_client.h"

namespace tolvane::platform {

// What the server asks of the controller of one input context. The client passed in is the
// context's own for the controller's whole life.
class InputController {
 public:
  virtual ~InputController() = default;

  // true when the event is consumed. It must return promptly: the application waits for the
  // answer, so work that needs a modal window is queued rather than run here.
  virtual bool handleEvent(const KeyEvent& event, TextClient& client) = 0;

  // Focus came in or went out. On focus-out only the controller decides what becomes of the
  // composition; the application side drops its copy of the marked text.
  virtual void activateServer(TextClient& client) = 0;
  virtual void deactivateServer(TextClient& client) = 0;

  // The document asks for the composition to be written as text.
  virtual void commitComposition(TextClient& client) = 0;

  // The application ended the composition on its side (a reset: a click, a focus change inside
  // one window, a field turned secret). What it showed it has written itself or dropped, and
  // its focus may already be elsewhere: a write made now can land in another field.
  virtual void resetComposition(TextClient& client) = 0;

  // A new caret rectangle arrived (client.caretRect()).
  virtual void caretRectChanged(TextClient& client) = 0;

  // The input menu item named `key` was chosen.
  virtual void menuItemActivated(std::string_view key, TextClient& client) = 0;

  // The input context closes; the controller is destroyed right after.
  virtual void inputControllerWillClose() = 0;
};

using InputControllerFactory = std::function<std::unique_ptr<InputController>()>;

struct InputMethodServerConfiguration {
  std::string engineName = "org.tolvane.inputmethod.Tolvane.Hans";
  std::string componentName = "org.tolvane.inputmethod.Tolvane.Hans";
  // The name the installed component file gives the program: IBus takes a program it started
  // from that file as the engine's factory only once the program owns this name on its bus.
  std::string busName = "org.tolvane.inputmethod.Tolvane";
  std::string displayName = "栖桐输入法";
  std::string language = "zh_CN";
  std::string executable;  // the program the desktop starts on demand
  std::string icon;        // the engine's icon file, shown by the desktop's indicator
  std::string version = "1.0.0";
  // Make the engine the desktop's current input method once registered (a service started
  // again after it died while current); otherwise the desktop keeps the choice the user made.
  bool selectAsCurrent = false;
  // Repair the user's component description and the desktop's registry cache at the start, so
  // that the desktop can start the program again however its daemon was started.
  bool repairRegistration = false;
};

// No input-method bus to register with. The program exits with 2 on it.
class InputMethodServerUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InputMethodServer {
 public:
  virtual ~InputMethodServer() = default;
  InputMethodServer() = default;
  InputMethodServer(const InputMethodServer&) = delete;
  InputMethodServer& operator=(const InputMethodServer&) = delete;

  // Registers the engine with the desktop's input-method bus. Throws
  // InputMethodServerUnavailable when the bus cannot be reached or refuses the registration.
  static std::unique_ptr<InputMethodServer> Start(
      const InputMethodServerConfiguration& configuration, InputControllerFactory factory);

  // Readies this process to be the server; call before any thread starts. The windows it opens
  // itself are clients of its own engine: their input module must never wait for an answer that
  // only this process's main loop can give.
  static void PrepareProcess();
};

}  // namespace tolvane::platform
