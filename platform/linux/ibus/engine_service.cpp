/*
 * Answers the daemon's calls on the factory and on the engine objects, turning them into
 * EngineHandler calls. A call can come through answerFast, which takes well-formed key and
 * surrounding-text calls and declines the rest unanswered, or through handle, which checks the
 * sender and then routes by path and interface. Both look engines up in one map, keyed by object
 * path, which owns the objects from createEngine until destroyEngine takes them out. Handlers get
 * references into that map, so a reference must not be kept once engineDestroyed has returned.
 */
#include "platform/linux/ibus/engine_service.h"

#include <cstring>
#include <string_view>
#include <utility>

namespace tolvane::platform::linux_ibus {
namespace {

constexpr char kFactoryPath[] = "/org/freedesktop/IBus/Factory";
constexpr char kFactoryInterface[] = "org.freedesktop.IBus.Factory";
constexpr char kServiceInterface[] = "org.freedesktop.IBus.Service";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
// The daemon's own calls reach its clients under the bus's name; a call another client sends
// through the daemon carries that client's unique name.
constexpr const char* kDaemonSender = kBusName;
constexpr char kFailed[] = "org.freedesktop.DBus.Error.Failed";
constexpr char kUnknownMethod[] = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr char kInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr char kAccessDenied[] = "org.freedesktop.DBus.Error.AccessDenied";

// Accepts null because the header fields of a D-Bus message may be absent, and strcmp must not be
// given a null pointer.
bool Is(const char* text, const char* expected) {
  return text != nullptr && std::strcmp(text, expected) == 0;
}

// Has to come before g_variant_get, which requires a body of exactly the type its format string
// names. A call without arguments has a null body and fails here.
bool Takes(GVariant* body, const char* type) {
  return body != nullptr && g_variant_is_of_type(body, G_VARIANT_TYPE(type));
}

// The text of a serialized IBus text, "" when the variant is not one.
const char* SerializedText(GVariant* serialized) {
  // The fields are the type name, the attachments, the text and the attributes, so the text is
  // child 2. The pointer returned lives only as long as `serialized`.
  if (!g_variant_is_of_type(serialized, G_VARIANT_TYPE("(sa{sv}sv)")))
    return "";
  GVariant* text = g_variant_get_child_value(serialized, 2);
  const char* value = g_variant_get_string(text, nullptr);
  g_variant_unref(text);  // the string stays, held by its container
  return value;
}

}  // namespace

EngineService::EngineService(BusConnection& bus, std::string engineName, std::string pathPrefix,
                             EngineHandler& handler)
    : bus_(bus),
      engineName_(std::move(engineName)),
      pathPrefix_(std::move(pathPrefix)),
      handler_(handler) {}

EngineService::~EngineService() = default;

void EngineService::handle(GDBusMessage* message) {
  // Signals and replies get no answer; only a method call expects one.
  if (g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
    return;
  const char* path = g_dbus_message_get_path(message);
  const char* interface = g_dbus_message_get_interface(message);
  const char* member = g_dbus_message_get_member(message);
  GVariant* body = g_dbus_message_get_body(message);
  // Checked before path and member are looked at, so a foreign sender gets the same refusal
  // whether or not the object exists.
  if (!Is(g_dbus_message_get_sender(message), kDaemonSender)) {
    bus_.replyError(message, kAccessDenied, "Only the IBus daemon may call this engine.");
    return;
  }
  if (Is(path, kFactoryPath) && Is(interface, kFactoryInterface) && Is(member, "CreateEngine")) {
    createEngine(message, body);
    return;
  }
  // A null path skips the lookup, since the map would compare it as a C string.
  const auto found = path != nullptr ? engines_.find(path) : engines_.end();
  if (found == engines_.end() || member == nullptr) {
    bus_.replyError(message, kUnknownMethod, "No such object or method.");
    return;
  }
  // A call that names no interface matches none of these branches and ends in the last error.
  if (Is(interface, kEngineInterface))
    callEngine(*found->second, message, member, body);
  else if (Is(interface, kPropertiesInterface))
    engineProperty(*found->second, message, member, body);
  else if (Is(interface, kServiceInterface) && Is(member, "Destroy"))
    destroyEngine(message, found->first);
  else
    bus_.replyError(message, kUnknownMethod, "No such method.");
}

// False must mean that nothing was answered and no handler ran, because the same call then goes to
// handle. Returning false after either would process a key twice.
bool EngineService::answerFast(const WireHeader& call) {
  if (call.interface != kEngineInterface || call.sender != kDaemonSender)
    return false;
  const auto found = engines_.find(call.path);
  if (found == engines_.end())
    return false;
  if (call.member == "ProcessKeyEvent") {
    // A key call with other argument types is left to callEngine, which answers it with an error.
    const auto arguments = ReadThreeUnsigned(call);
    if (!arguments)
      return false;
    const auto [keyval, keycode, state] = *arguments;
    // The handler runs while the argument is evaluated, so whatever it sends for this key is
    // handed to the bus before the answer.
    bus_.replyBoolean(call, handler_.processKey(*found->second, keyval, keycode, state));
    return true;
  }
  if (call.member == "SetSurroundingText") {
    const auto arguments = ReadSurroundingText(call);
    if (!arguments)
      return false;
    handler_.surroundingText(*found->second, arguments->text, arguments->cursor, arguments->anchor);
    bus_.replyEmpty(call);
    return true;
  }
  return false;
}

void EngineService::createEngine(GDBusMessage* call, GVariant* body) {
  const char* name = nullptr;
  if (Takes(body, "(s)"))
    g_variant_get(body, "(&s)", &name);
  // `name` is still null when the body is not a single string, so a malformed request gets the
  // same error as an unknown engine.
  if (name == nullptr || engineName_ != name) {
    bus_.replyError(call, kFailed, "No such engine.");
    return;
  }
  // The serial only counts up and is not given back when an engine goes: with engines 1 and 2 made
  // and 1 destroyed, the next path ends in 3. A late call for the old path therefore cannot reach
  // a new engine.
  std::string path = pathPrefix_ + std::to_string(++serial_);
  // The sinks capture the service itself, which is sound because the service owns the engine.
  // `path` is captured by copy, as the local ends with this function.
  auto engine = std::make_unique<EngineObject>(
      path,
      [this, path](const char* member, GVariant* signalBody) {
        bus_.emitSignal(path.c_str(), kEngineInterface, member, signalBody);
      },
      [this](std::vector<guchar> message) { bus_.sendMessage(std::move(message)); });
  // Taken before the pointer is moved into the map. The object stays where it is on the heap, so
  // the reference holds.
  EngineObject& made = *engine;
  // Entered before the path is answered, so that the daemon's first call on it finds the engine.
  engines_.emplace(path, std::move(engine));
  bus_.reply(call, g_variant_new("(o)", path.c_str()));
  handler_.engineCreated(made);
}

// Sends exactly one reply on every branch. A known member with the right argument types is carried
// out, a known member with wrong types gets an error, and any other name gets an empty success.
// SetCapabilities with a string, for instance, fails the first tests and ends in "Wrong
// arguments."
void EngineService::callEngine(EngineObject& engine, GDBusMessage* call, const char* member,
                               GVariant* body) {
  const std::string_view name = member;
  if (name == "ProcessKeyEvent" && Takes(body, "(uuu)")) {
    guint keyval = 0, keycode = 0, state = 0;
    g_variant_get(body, "(uuu)", &keyval, &keycode, &state);
    const bool handled = handler_.processKey(engine, keyval, keycode, state);
    bus_.reply(call, g_variant_new("(b)", handled ? TRUE : FALSE));
    return;
  }
  // As for a key, the answer follows what the call made the engine send.
  if (name == "SetCursorLocation" && Takes(body, "(iiii)")) {
    gint x = 0, y = 0, w = 0, h = 0;
    g_variant_get(body, "(iiii)", &x, &y, &w, &h);
    handler_.cursorLocation(engine, x, y, w, h);
    bus_.reply(call, nullptr);
  } else if (name == "SetSurroundingText" && Takes(body, "(vuu)")) {
    GVariant* serialized = nullptr;
    guint cursor = 0, anchor = 0;
    // Unpacks the inner value with a reference of its own. The text handed to the handler points
    // into it, so it is released only after the handler has returned.
    g_variant_get(body, "(vuu)", &serialized, &cursor, &anchor);
    handler_.surroundingText(engine, SerializedText(serialized), cursor, anchor);
    bus_.reply(call, nullptr);
    g_variant_unref(serialized);
  } else if (name == "SetCapabilities" && Takes(body, "(u)")) {
    guint capabilities = 0;
    g_variant_get(body, "(u)", &capabilities);
    // Stored first, because the handler is given only the engine and reads the new value back from
    // it.
    engine.setCapabilities(capabilities);
    handler_.capabilitiesChanged(engine);
    bus_.reply(call, nullptr);
  } else if (name == "FocusInId" && Takes(body, "(ss)")) {
    const char* context = nullptr;
    const char* client = nullptr;
    g_variant_get(body, "(&s&s)", &context, &client);
    handler_.focusIn(engine, context, client);
    bus_.reply(call, nullptr);
  } else if (name == "FocusOutId" && Takes(body, "(s)")) {
    const char* context = nullptr;
    g_variant_get(body, "(&s)", &context);
    handler_.focusOut(engine, context);
    bus_.reply(call, nullptr);
  } else if (name == "PropertyActivate" && Takes(body, "(su)")) {
    const char* property = nullptr;
    guint state = 0;
    // The "&" borrows the string from the body: it is valid during this call, and a handler that
    // needs it longer must copy it.
    g_variant_get(body, "(&su)", &property, &state);
    handler_.propertyActivated(engine, property, state);
    bus_.reply(call, nullptr);
  } else if (name == "Reset") {
    // Reset and Enable are taken whatever their body holds; arguments, if there are any, are
    // ignored.
    handler_.reset(engine);
    bus_.reply(call, nullptr);
  } else if (name == "Enable") {
    handler_.enable(engine);
    bus_.reply(call, nullptr);
  } else if (name == "ProcessKeyEvent" || name == "SetCursorLocation" ||
             name == "SetSurroundingText" || name == "SetCapabilities" || name == "FocusInId" ||
             name == "FocusOutId" || name == "PropertyActivate") {
    bus_.replyError(call, kInvalidArgs, "Wrong arguments.");
  } else {
    // Focus without an id, paging, candidate clicks, handwriting, the panel's extensions: this
    // engine keeps its own candidate window and learns of focus by id.
    bus_.reply(call, nullptr);
  }
}

// Serves FocusId for reading and ContentType for writing. A request that no branch answers falls
// through to the error at the end.
void EngineService::engineProperty(EngineObject& engine, GDBusMessage* call, const char* member,
                                   GVariant* body) {
  const std::string_view name = member;
  const char* interface = nullptr;
  const char* property = nullptr;
  if (name == "Get" && Takes(body, "(ss)")) {
    g_variant_get(body, "(&s&s)", &interface, &property);
    // True asks the daemon for focus calls that carry a context id. callEngine acts on FocusInId
    // and FocusOutId alone, so without this the handler would learn of no focus change.
    if (Is(interface, kEngineInterface) && Is(property, "FocusId")) {
      bus_.reply(call, g_variant_new("(v)", g_variant_new_boolean(TRUE)));
      return;
    }
  } else if (name == "GetAll" && Takes(body, "(s)")) {
    g_variant_get(body, "(&s)", &interface);
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE("a{sv}"));
    if (Is(interface, kEngineInterface))
      g_variant_builder_add(&all, "{sv}", "FocusId", g_variant_new_boolean(TRUE));
    // An unknown interface yields an empty dictionary rather than an error. Building the reply
    // also uses up the builder, so it needs no clearing.
    bus_.reply(call, g_variant_new("(a{sv})", &all));
    return;
  } else if (name == "Set" && Takes(body, "(ssv)")) {
    GVariant* value = nullptr;
    g_variant_get(body, "(&s&sv)", &interface, &property, &value);
    // The type of the value is part of the test because the outer "v" admits anything, while the
    // read below needs exactly two unsigned numbers.
    const bool contentType = Is(interface, kEngineInterface) && Is(property, "ContentType") &&
                             g_variant_is_of_type(value, G_VARIANT_TYPE("(uu)"));
    guint purpose = 0, hints = 0;
    if (contentType)
      g_variant_get(value, "(uu)", &purpose, &hints);
    // Released before the outcomes part, so that the error path drops the reference as well.
    g_variant_unref(value);
    if (contentType) {
      bus_.reply(call, nullptr);
      // The handler hears of real changes only. A new engine starts at purpose 0 and hints 0, so a
      // first Set of (0, 0) is answered but not reported.
      if (!engine.sameContentType(purpose, hints)) {
        engine.setContentType(purpose, hints);
        handler_.contentTypeChanged(engine);
      }
      return;
    }
  }
  bus_.replyError(call, kInvalidArgs, "No such property.");
}

void EngineService::destroyEngine(GDBusMessage* call, const std::string& path) {
  // Answered before the handler runs, so the daemon's reply does not wait for the focus and
  // controller work that may follow.
  bus_.reply(call, nullptr);
  const auto found = engines_.find(path);
  if (found == engines_.end())
    return;
  // Out of the map before the handler is told, so that serving() already leaves this engine out:
  // when the last one goes, it returns false inside engineDestroyed. The local pointer keeps the
  // object alive until that call is over.
  std::unique_ptr<EngineObject> engine = std::move(found->second);
  // `path` may be the key stored in this very entry, as it is when handle passes it, so it must
  // not be read after the erase.
  engines_.erase(found);
  handler_.engineDestroyed(*engine);
}

}  // namespace tolvane::platform::linux_ibus
