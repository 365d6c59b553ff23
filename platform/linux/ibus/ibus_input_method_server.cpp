// The input-method server over IBus: one engine object, which the daemon moves to whichever
// input context has focus, and one controller per input context, told apart by the context's
// object path (the engine asks for focus ids). While no window has the keyboard (a pop-up menu
// holds it), the daemon lends the engine to a context of its own, with no document behind it.
// The engine protocol is spoken on a connection of our own, read and written on the main loop.

#include <ibus.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/input_method_server.h"
#include "platform/key_codes.h"
#include "platform/key_trace.h"
#include "platform/key_translation.h"
#include "platform/linux/glib_ptr.h"
#include "platform/linux/ibus/bus_connection.h"
#include "platform/linux/ibus/code_point_offsets.h"
#include "platform/linux/ibus/compose_sequence.h"
#include "platform/linux/ibus/engine_object.h"
#include "platform/linux/ibus/engine_service.h"
#include "platform/linux/ibus/ibus_component_file.h"
#include "platform/linux/ibus/ibus_text_client.h"
#include "platform/linux/launch_environment.h"
#include "platform/linux/main_queue.h"
#include "platform/main_loop.h"
#include "platform/service_keeper.h"
#include "platform/system_log.h"
#include "platform/text/utf8.h"

namespace tolvane::platform {
namespace linux_ibus {
namespace {

using linux_glib::GObjectPtr;
using namespace std::chrono_literals;

constexpr char kEnginePathPrefix[] = "/org/freedesktop/IBus/Engine/Tolvane/";
constexpr char kDaemonName[] = "org.freedesktop.IBus";
constexpr char kDaemonPath[] = "/org/freedesktop/IBus";
// As long as the daemon gives a call before it gives up on it.
constexpr auto kCallTimeout = 25s;

// Unfocused contexts kept with their controllers; the daemon never says when one closes.
constexpr std::size_t kMaximumIdleContexts = 32;
// Of the text around the caret, the code points kept on either side: more than any deletion,
// replacement or selected word the controller makes of it.
constexpr std::size_t kSurroundingReach = 1024;
constexpr guint kPurposePassword = 8;
constexpr guint kPurposePin = 9;
// The client name of the daemon's own context, which holds the engine while no document does.
constexpr std::string_view kDaemonClient = "fake";
// The client name of the contexts of the X input-method bridge, which serves X11-only programs.
constexpr std::string_view kBridgeClient = "xim";

// Keys that move the caret. Passed to the application while a composition is shown, they make
// its input module end the composition on its side: GTK resets it, Qt writes the shown code
// itself, a browser confirms it. Held back instead, they leave the code as it was.
bool MovesCaret(const KeyEvent& event) {
  constexpr std::uint16_t kCaretKeys[] = {
      kKeyCodeHome,       kKeyCodePageUp,    kKeyCodeForwardDelete,
      kKeyCodeEnd,        kKeyCodePageDown,  kKeyCodeLeftArrow,
      kKeyCodeRightArrow, kKeyCodeDownArrow, kKeyCodeUpArrow};
  return event.type == KeyEventType::kKeyDown &&
         std::find(std::begin(kCaretKeys), std::end(kCaretKeys), event.keyCode) !=
             std::end(kCaretKeys);
}

// A plain printable key the controller leaves to the application, while nothing is composed.
// Answered "not handled", the application's input module puts the key back at the end of its
// event queue, behind the text of keys typed after it: at full speed a Space passed on after a
// commit would land after the next commit. Right after a write, its character is written in
// order instead; otherwise the key goes back, so that dead keys and Compose work.
bool WritesInOrder(const KeyEvent& event, const IBusTextClient& client) {
  constexpr std::uint32_t kCommandModifiers =
      kModifierControl | kModifierOption | kModifierCommand | kModifierFunction;
  if (event.type != KeyEventType::kKeyDown || (event.modifierFlags & kCommandModifiers) != 0 ||
      event.characters.empty() || !client.markedText().empty() || client.isSecure())
    return false;
  for (const char16_t unit : event.characters)
    if (unit < 0x20 || unit == 0x7F)
      return false;
  return true;
}

// The composition a key leaves is shown once, when its handling ends, however often the
// controller changed it on the way.
class MarkedTextHold {
 public:
  explicit MarkedTextHold(IBusTextClient& client) : client_(client) { client_.holdMarkedText(); }
  ~MarkedTextHold() { client_.releaseMarkedText(); }
  MarkedTextHold(const MarkedTextHold&) = delete;
  MarkedTextHold& operator=(const MarkedTextHold&) = delete;

 private:
  IBusTextClient& client_;
};

struct InputContext {
  std::string path;
  IBusTextClient client;
  KeyTranslator keys;
  std::unique_ptr<InputController> controller;
  // The client's write count when the key-down before the last one was answered: a key whose
  // neighbour wrote text keeps its place among the writes.
  std::uint64_t writesBeforeLastKey = 0;
  std::uint64_t writesAfterLastKey = 0;
  bool bridged = false;  // a program behind the X input-method bridge
  // The key-down the engine sent back itself, whose release follows the same way.
  std::optional<guint> sentBackKey;

  InputContext(std::string contextPath, std::uint64_t identifier)
      : path(std::move(contextPath)), client(identifier) {}
};

// Whether a key the controller leaves to a program behind the X input-method bridge goes back
// through the engine. Waiting for each key's answer, the bridge passes a key left to the program
// on as soon as the answer comes, before the text committed by the key before it, which it sends
// only when its main loop runs again; a key sent back by the engine follows that text. So goes a
// key-down right after a write, and then its release.
bool SentBackInOrder(const KeyEvent& event, guint keycode, bool nearWrite, InputContext& c) {
  if (!c.bridged)
    return false;
  if (event.type == KeyEventType::kKeyDown) {
    c.sentBackKey = nearWrite ? std::optional<guint>(keycode) : std::nullopt;
    return nearWrite;
  }
  if (event.type != KeyEventType::kKeyUp || c.sentBackKey != keycode)
    return false;
  c.sentBackKey.reset();
  return true;
}

class IBusInputMethodServer final : public InputMethodServer, public EngineHandler {
 public:
  IBusInputMethodServer(InputMethodServerConfiguration configuration,
                        InputControllerFactory factory)
      : configuration_(std::move(configuration)), factory_(std::move(factory)) {}
  ~IBusInputMethodServer() override;

  void start();

 private:
  void engineCreated(EngineObject& engine) override;
  bool processKey(EngineObject& engine, guint keyval, guint keycode, guint state) override;
  void focusIn(EngineObject& engine, const std::string& path, const std::string& client) override;
  void focusOut(EngineObject& engine, const std::string& path) override;
  void reset(EngineObject& engine) override;
  void enable(EngineObject& engine) override;
  void cursorLocation(EngineObject& engine, int x, int y, int width, int height) override;
  void capabilitiesChanged(EngineObject& engine) override;
  void surroundingText(EngineObject& engine, const char* text, guint cursor, guint anchor) override;
  void contentTypeChanged(EngineObject& engine) override;
  void propertyActivated(EngineObject& engine, const char* name, guint state) override;
  void engineDestroyed(EngineObject& engine) override;

  // A method call to the bus or the daemon, answered before anything else runs; throws
  // InputMethodServerUnavailable with `refusal` when it fails.
  void callDaemon(const char* destination, const char* path, const char* member, GVariant* body,
                  const std::string& refusal);
  void selectAsCurrent();
  static void onDisconnected();

  void focusOut(const std::string& path);
  InputContext& contextFor(const std::string& path);
  void evictIdleContexts();
  void closeAll();
  // The dead key or Compose sequence `keyval` makes or ends, for a key the controller left;
  // true when the sequence took the key.
  bool composeKey(InputContext& context, guint keyval, guint state);
  void endSequence();
  // Runs `work` on `context` (none: nothing); a failure is logged, never thrown into the
  // daemon's call.
  template <typename Work>
  static void withContext(InputContext* context, Work work);
  // As above, on the focused context.
  template <typename Work>
  void withFocused(Work work) {
    withContext(focused_, std::move(work));
  }
  // The focused context, or while none is, the context that had the focus last.
  InputContext* menuContext();

  InputMethodServerConfiguration configuration_;
  InputControllerFactory factory_;
  std::unique_ptr<BusConnection> bus_;
  std::unique_ptr<EngineService> service_;
  std::map<std::string, std::unique_ptr<InputContext>> contexts_;
  std::list<std::string> idleOrder_;  // unfocused contexts, oldest first
  InputContext* focused_ = nullptr;
  std::string lastFocusedPath_;  // the document a menu shown while none has focus was opened on
  EngineObject* focusedEngine_ = nullptr;
  std::uint64_t nextIdentifier_ = 1;
  // Dead keys and Compose sequences of the keys the controller leaves, as in the desktop's own
  // layouts, whatever the application.
  ComposeSequence compose_;
};

IBusInputMethodServer::~IBusInputMethodServer() {
  closeAll();
  // The contexts are gone: the engines' calls that may still come find nothing to serve.
  service_.reset();
  bus_.reset();
}

void IBusInputMethodServer::start() {
  ibus_init();
  // Also without a daemon now: the next one finds the program.
  if (configuration_.repairRegistration)
    RepairUserComponent(configuration_);
  const gchar* address = ibus_get_address();
  if (address == nullptr)
    throw InputMethodServerUnavailable(
        "Tolvane: no IBus daemon on this session bus; the input-method service cannot start.");
  try {
    bus_ = std::make_unique<BusConnection>(address);
  } catch (const BusConnectionError& error) {
    throw InputMethodServerUnavailable(
        std::string("Tolvane: no IBus daemon on this session bus; the input-method service "
                    "cannot start (") +
        error.what() + ").");
  }
  service_ =
      std::make_unique<EngineService>(*bus_, configuration_.engineName, kEnginePathPrefix, *this);
  bus_->setFastCalls([this](const WireHeader& call) { return service_->answerFast(call); });
  bus_->start([this](GDBusMessage* message) { service_->handle(message); }, onDisconnected);
  callDaemon(kBusName, kBusPath, "RequestName",
             g_variant_new("(su)", configuration_.busName.c_str(), 0u),
             "Tolvane: the IBus daemon did not give the program its name.");
  IBusComponent* component = ProgramComponent(configuration_, configuration_.componentName);
  GVariant* serialized = SerializedObject(component);
  callDaemon(kDaemonName, kDaemonPath, "RegisterComponent", g_variant_new_tuple(&serialized, 1),
             "Tolvane: the IBus daemon refused the input-method component.");
  // Asynchronous: the daemon calls back into this process's factory before it answers.
  if (configuration_.selectAsCurrent)
    selectAsCurrent();
}

void IBusInputMethodServer::callDaemon(const char* destination, const char* path,
                                       const char* member, GVariant* body,
                                       const std::string& refusal) {
  GObjectPtr<GDBusMessage> call(g_dbus_message_new_method_call(
      destination, path, std::string_view(destination) == kBusName ? kBusName : kDaemonName,
      member));
  g_dbus_message_set_body(call.get(), body);
  const auto answer = bus_->call(call.get(), kCallTimeout);
  if (!answer || g_dbus_message_get_message_type(answer.get()) != G_DBUS_MESSAGE_TYPE_METHOD_RETURN)
    throw InputMethodServerUnavailable(refusal);
}

void IBusInputMethodServer::selectAsCurrent() {
  GObjectPtr<GDBusMessage> call(
      g_dbus_message_new_method_call(kDaemonName, kDaemonPath, kDaemonName, "SetGlobalEngine"));
  g_dbus_message_set_body(call.get(), g_variant_new("(s)", configuration_.engineName.c_str()));
  bus_->callAsync(call.get(), [](GDBusMessage* answer) {
    if (answer == nullptr) {
      LogToSystem("Tolvane: the IBus daemon did not select the engine: no answer");
      return;
    }
    linux_glib::GErrorPtr error;
    if (g_dbus_message_to_gerror(answer, linux_glib::ErrorOut(error)))
      LogToSystem("Tolvane: the IBus daemon did not select the engine: " +
                  linux_glib::ErrorText(error));
  });
}

// The daemon is gone (it ended or restarts): a restarted daemon starts its own copy of the
// program, so this one ends rather than hold the user's data beside it.
void IBusInputMethodServer::onDisconnected() {
  LogToSystem("Tolvane: the IBus daemon closed the connection; the input-method service ends");
  QuitMainLoop();
}

void IBusInputMethodServer::engineCreated(EngineObject&) {
  ReportServing(true);
}

template <typename Work>
void IBusInputMethodServer::withContext(InputContext* context, Work work) {
  if (context == nullptr)
    return;
  try {
    work(*context);
  } catch (...) {
    LogCaughtException("Tolvane: input controller failed");
  }
}

InputContext* IBusInputMethodServer::menuContext() {
  if (focused_ != nullptr)
    return focused_;
  const auto found = contexts_.find(lastFocusedPath_);
  return found != contexts_.end() ? found->second.get() : nullptr;
}

InputContext& IBusInputMethodServer::contextFor(const std::string& path) {
  auto found = contexts_.find(path);
  if (found != contexts_.end()) {
    idleOrder_.remove(path);
    return *found->second;
  }
  auto context = std::make_unique<InputContext>(path, nextIdentifier_++);
  context->controller = factory_();
  InputContext& made = *context;
  contexts_.emplace(path, std::move(context));
  return made;
}

void IBusInputMethodServer::focusIn(EngineObject& engine, const std::string& path,
                                    const std::string& client) {
  if (focused_ != nullptr && focused_->path != path)
    focusOut(focused_->path);
  // No document has focus: the last one keeps no keys but still answers its menu.
  if (client == kDaemonClient)
    return;
  InputContext* context = nullptr;
  try {
    context = &contextFor(path);
  } catch (const std::exception& error) {
    LogToSystem(std::string("Tolvane: cannot create an input controller: ") + error.what());
    return;
  }
  // Another document had the focus since this one left it: the application has dropped the
  // code it showed, or written it itself (a browser, Qt). Shown again, it would be typed twice.
  // A focus that only went to a pop-up or came straight back keeps the code.
  const bool returning = lastFocusedPath_ != path;
  focused_ = context;
  context->bridged = client == kBridgeClient;
  focusedEngine_ = &engine;
  lastFocusedPath_ = path;
  // The daemon may tell the engine about the context before its focus id: read it back.
  const guint purpose = engine.purpose();
  context->client.setSecure(purpose == kPurposePassword || purpose == kPurposePin);
  context->client.setSurroundingSupported((engine.capabilities() & IBUS_CAP_SURROUNDING_TEXT) != 0);
  // The controller ends the left code before the client shows what it holds.
  withFocused([returning](InputContext& c) {
    if (c.controller == nullptr)
      return;
    c.controller->activateServer(c.client);
    if (returning)
      c.controller->resetComposition(c.client);
  });
  context->client.attach(&engine);
}

void IBusInputMethodServer::focusOut(const std::string& path) {
  if (focused_ == nullptr || focused_->path != path)
    return;
  endSequence();
  InputContext& context = *focused_;
  // The daemon has already moved the engine away: from here on this client's writes wait.
  context.client.detach();
  context.keys.reset();
  withFocused([](InputContext& c) {
    if (c.controller)
      c.controller->deactivateServer(c.client);
  });
  focused_ = nullptr;
  focusedEngine_ = nullptr;
  idleOrder_.push_back(path);
  evictIdleContexts();
}

void IBusInputMethodServer::evictIdleContexts() {
  while (idleOrder_.size() > kMaximumIdleContexts) {
    const std::string path = idleOrder_.front();
    idleOrder_.pop_front();
    auto found = contexts_.find(path);
    if (found == contexts_.end())
      continue;
    try {
      if (found->second->controller)
        found->second->controller->inputControllerWillClose();
    } catch (const std::exception& error) {
      LogToSystem(std::string("Tolvane: input controller failed to close: ") + error.what());
    }
    contexts_.erase(found);
  }
}

void IBusInputMethodServer::closeAll() {
  if (focused_ != nullptr)
    focusOut(focused_->path);
  for (auto& [path, context] : contexts_) {
    try {
      if (context->controller)
        context->controller->inputControllerWillClose();
    } catch (const std::exception& error) {
      LogToSystem(std::string("Tolvane: input controller failed to close: ") + error.what());
    }
  }
  contexts_.clear();
  idleOrder_.clear();
}

bool IBusInputMethodServer::processKey(EngineObject& engine, guint keyval, guint keycode,
                                       guint state) {
  // What was queued for the main thread before this key is done before it, as between two events
  // of the system's run loop: a key burst must not hold back the updates of work started by
  // earlier keys (the sentence host gives each update one second to be taken).
  linux_glib::RunQueuedMainBlocks();
  InputContext* context = focused_;
  // A password field gets its keys untouched: no composition may be shown there.
  if (context == nullptr || context->controller == nullptr || context->client.isSecure())
    return false;
  DesktopKeyEvent desktop{keyval, keycode, state, (state & IBUS_RELEASE_MASK) != 0,
                          static_cast<char32_t>(ibus_keyval_to_unicode(keyval))};
  KeyTrace trace(desktop);
  const std::optional<KeyEvent> event = context->keys.translate(desktop);
  trace.translated(event);
  if (!event)
    return false;
  bool consumed = false;
  withFocused([&](InputContext& c) {
    const MarkedTextHold hold(c.client);
    consumed = true;  // a controller that throws has consumed the key
    consumed = c.controller->handleEvent(*event, c.client);
    // A client that leaves the code to the desktop's panel (an XIM terminal) keeps it on its
    // own caret moves: there the key goes through.
    const bool showsCode = (engine.capabilities() & IBUS_CAP_PREEDIT_TEXT) != 0;
    if (!consumed && showsCode && MovesCaret(*event) && !c.client.markedText().empty())
      consumed = true;
    if (consumed && event->type == KeyEventType::kKeyDown)
      endSequence();
    else if (!consumed)
      consumed = composeKey(c, keyval, state);
    const bool nearWrite = c.client.writeCount() != c.writesBeforeLastKey;
    if (!consumed && nearWrite && WritesInOrder(*event, c.client)) {
      c.client.insertText(event->characters, {});
      consumed = true;
    }
    if (!consumed && SentBackInOrder(*event, keycode, nearWrite, c)) {
      engine.forwardKeyEvent(keyval, keycode, state);
      consumed = true;
    }
    if (event->type == KeyEventType::kKeyDown) {
      c.writesBeforeLastKey = c.writesAfterLastKey;
      c.writesAfterLastKey = c.client.writeCount();
    }
  });
  trace.answered(consumed);
  return consumed;
}

bool IBusInputMethodServer::composeKey(InputContext& context, guint keyval, guint state) {
  constexpr guint kAccelerators = IBUS_CONTROL_MASK | IBUS_MOD1_MASK;
  const ComposeSequence::Outcome outcome =
      compose_.feed(keyval, (state & IBUS_RELEASE_MASK) != 0, (state & kAccelerators) != 0);
  if (!outcome.consumed)
    return false;
  context.client.showSequence(compose_.pending());
  if (!outcome.commit.empty())
    context.client.insertText(DecodeStrictUtf8(outcome.commit).value_or(u""), {});
  return true;
}

void IBusInputMethodServer::endSequence() {
  compose_.reset();
  if (focused_ != nullptr)
    focused_->client.showSequence({});
}

void IBusInputMethodServer::focusOut(EngineObject&, const std::string& path) {
  focusOut(path);
}

// A reset is the application ending the composition itself: Qt writes the shown code into the
// field it leaves, a browser confirms it, GTK drops it on a click. Text written for it arrives
// after the application has moved on, in another field or another application.
void IBusInputMethodServer::reset(EngineObject&) {
  endSequence();
  withFocused([](InputContext& c) {
    if (c.controller)
      c.controller->resetComposition(c.client);
  });
}

void IBusInputMethodServer::enable(EngineObject& engine) {
  engine.requireSurroundingText();
}

void IBusInputMethodServer::cursorLocation(EngineObject&, int x, int y, int width, int height) {
  withFocused([&](InputContext& c) {
    c.client.setCaretRect(ScreenRect{x, y, width, height});
    if (c.controller)
      c.controller->caretRectChanged(c.client);
  });
}

void IBusInputMethodServer::capabilitiesChanged(EngineObject& engine) {
  withFocused([&](InputContext& c) {
    c.client.setSurroundingSupported((engine.capabilities() & IBUS_CAP_SURROUNDING_TEXT) != 0);
  });
}

void IBusInputMethodServer::surroundingText(EngineObject&, const char* text, guint cursor,
                                            guint anchor) {
  withFocused([&](InputContext& c) {
    c.client.setSurroundingText(SurroundingNear(text, cursor, anchor, kSurroundingReach));
  });
}

void IBusInputMethodServer::contentTypeChanged(EngineObject& engine) {
  withFocused([&](InputContext& c) {
    const guint purpose = engine.purpose();
    const bool secure = purpose == kPurposePassword || purpose == kPurposePin;
    if (secure && !c.client.isSecure() && c.controller) {
      // A field turned secret mid-composition: the code must not be written into it.
      c.controller->resetComposition(c.client);
    }
    c.client.setSecure(secure);
  });
}

// A menu acts on the document it was opened on: a click that arrives while a pop-up holds the
// keyboard goes to the document that had the focus; what it writes waits for that document.
void IBusInputMethodServer::propertyActivated(EngineObject&, const char* name, guint) {
  withContext(menuContext(), [&](InputContext& c) {
    if (c.controller)
      c.controller->menuItemActivated(name, c.client);
  });
}

void IBusInputMethodServer::engineDestroyed(EngineObject& engine) {
  if (focusedEngine_ == &engine && focused_ != nullptr)
    focusOut(focused_->path);
  ReportServing(service_->serving());
}

}  // namespace
}  // namespace linux_ibus

// The session has IBus's GTK module wait for each key's answer (IBUS_ENABLE_SYNC_MODE), which
// keeps the applications' keys in order. Here that wait would block the very loop that answers;
// the programs this one starts are the session's and wait as it does.
void InputMethodServer::PrepareProcess() {
  linux_glib::SetAsideFromEnvironment("IBUS_ENABLE_SYNC_MODE");
}

std::unique_ptr<InputMethodServer> InputMethodServer::Start(
    const InputMethodServerConfiguration& configuration, InputControllerFactory factory) {
  auto server =
      std::make_unique<linux_ibus::IBusInputMethodServer>(configuration, std::move(factory));
  server->start();
  return server;
}

}  // namespace tolvane::platform
