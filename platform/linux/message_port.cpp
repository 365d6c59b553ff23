/*
 * Carries a number and some bytes to a named port over D-Bus and brings the handler's bytes back.
 * On the receiving side, Open exports an object and claims a bus name; methodCall then asks the
 * bus who sent each request, and senderUserKnown refuses it or passes it to State::answer.
 * SendPortMessage is the blocking sender, and it reads the outcome from the same error names that
 * the receiving side answers with. Both sides derive the bus name and object path from the port
 * name, so those mappings must stay in step.
 */
#include "platform/message_port.h"

#include <unistd.h>

#include "platform/dispatch.h"
#include "platform/linux/bus_connection.h"
#include "platform/linux/port_name.h"
#include "platform/system_log.h"

namespace tolvane::platform {
namespace {

using namespace linux_glib;

// Also spelled out in kInterfaceXml: the object is exported under the XML's name and called under
// this one, so they change together.
constexpr const char* kInterface = "org.tolvane.MessagePort";
constexpr const char* kNoReplyError = "org.tolvane.MessagePort.Error.NoReply";
constexpr const char* kClosedError = "org.tolvane.MessagePort.Error.Closed";
constexpr const char* kAccessDeniedError = "org.tolvane.MessagePort.Error.AccessDenied";
constexpr const char* kInterfaceXml =
    "<node><interface name='org.tolvane.MessagePort'><method name='Send'>"
    "<arg type='i' name='message' direction='in'/><arg type='ay' name='data' direction='in'/>"
    "<arg type='ay' name='reply' direction='out'/></method></interface></node>";
constexpr guint32 kRequestNameDoNotQueue = 4;
constexpr guint32 kRequestNamePrimaryOwner = 1;

// Parsed once and kept for the life of the process. The XML declares a single interface, hence
// index 0.
GDBusInterfaceInfo* portInterface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
  return node->interfaces[0];
}

// Copies the bytes into a floating variant, which the g_variant_new call receiving it as "@ay"
// takes over; callers do not unref it.
GVariant* bytesVariant(std::string_view bytes) {
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
}

std::string variantBytes(GVariant* variant) {
  gsize size = 0;
  const void* data = g_variant_get_fixed_array(variant, &size, 1);
  return std::string(static_cast<const char*>(data), size);
}

// A synchronous call to the bus itself.
GVariantPtr callBus(GDBusConnection* connection, const char* method, GVariant* parameters,
                    const char* replyType, int timeoutMs, GErrorPtr& error) {
  // Takes over floating parameters. A reply of a type other than replyType comes back as null with
  // the error set, so callers may unpack a non-null reply without checking its shape.
  return GVariantPtr(g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      parameters, G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr,
      ErrorOut(error)));
}

}  // namespace

// What a port shares with its requests in flight. The LocalMessagePort holds the lasting
// reference; a request holds a weak one and locks it just while being answered.
struct LocalMessagePort::State {
  std::string name;
  // Stays empty until the bus has granted the name, so the destructor never releases a name that
  // belongs to another owner.
  std::string busName;
  Handler handler;
  std::shared_ptr<const BusConnection> bus;
  guint registration = 0;
  bool open = true;
  // Lets methodCall, which gets a raw pointer from GLib, make a weak reference that can outlast
  // the port.
  std::weak_ptr<State> self;

  ~State() {
    GDBusConnection* connection = bus->connection.get();
    if (registration != 0)
      g_dbus_connection_unregister_object(connection, registration);
    if (!busName.empty()) {
      GErrorPtr error;
      callBus(connection, "ReleaseName", g_variant_new("(s)", busName.c_str()), "(u)", 1000, error);
    }
  }

  // Hands one request that passed the user check to the handler and answers it.
  void answer(GDBusMethodInvocation* invocation, std::int32_t messageId, const std::string& data) {
    std::optional<std::string> reply;
    // The callers are GLib's C frames, which an exception must not cross. A throwing handler is
    // answered like one that gave no reply.
    try {
      reply = open ? handler(messageId, data) : std::nullopt;
    } catch (...) {
      LogCaughtException("Tolvane: a message port's handler failed");
      reply.reset();
    }
    if (!reply) {
      // open is read again because the handler may have destroyed its own port: an empty reply
      // then reports kClosedError, not kNoReplyError.
      g_dbus_method_invocation_return_dbus_error(invocation, open ? kNoReplyError : kClosedError,
                                                 "no reply");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ay)", bytesVariant(*reply)));
  }
};

namespace {

// One Send waiting for the bus to name its sender's user. The invocation has to be answered
// exactly once, since each return call uses up its reference.
struct PendingRequest {
  std::weak_ptr<LocalMessagePort::State> port;
  GDBusMethodInvocation* invocation;
  std::int32_t messageId;
  std::string data;
};

// The sender's user, asked of the bus without blocking the main loop.
void senderUserKnown(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back ownership of what methodCall allocated, so the request is freed on each path.
  std::unique_ptr<PendingRequest> request(static_cast<PendingRequest*>(data));
  GErrorPtr error;
  GVariantPtr reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, ErrorOut(error)));
  guint32 uid = 0;
  const bool known = reply != nullptr;
  if (known)
    g_variant_get(reply.get(), "(u)", &uid);
  auto port = request->port.lock();
  // known is tested separately because uid is still 0 after a failed lookup, which would match a
  // process running as root.
  if (!known || uid != ::getuid()) {
    g_dbus_method_invocation_return_dbus_error(request->invocation, kAccessDeniedError,
                                               "the sender is not this user");
  } else if (!port) {
    g_dbus_method_invocation_return_dbus_error(request->invocation, kClosedError, "closed");
  } else {
    // The locked port keeps the state alive until answer returns, even if the handler destroys the
    // port.
    port->answer(request->invocation, request->messageId, request->data);
  }
}

void methodCall(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                const gchar*, GVariant* parameters, GDBusMethodInvocation* invocation,
                gpointer data) {
  // The registration ends before its state goes, and no call is dispatched after that.
  auto* request =
      new PendingRequest{static_cast<LocalMessagePort::State*>(data)->self, invocation, 0, {}};
  GVariantPtr bytes(g_variant_get_child_value(parameters, 1));
  g_variant_get_child(parameters, 0, "i", &request->messageId);
  // A copy, because the request is answered in a later turn of the main loop, after this function
  // has returned.
  request->data = variantBytes(bytes.get());
  // With no answer within 1000 ms the lookup fails, and senderUserKnown refuses the request.
  g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "GetConnectionUnixUser",
                         g_variant_new("(s)", sender), G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, senderUserKnown, request);
}

const GDBusInterfaceVTable portVTable = {methodCall, nullptr, nullptr, {}};

}  // namespace

// Returns null when a step fails, with the reason in *error if one was passed. The state is then
// dropped, and its destructor undoes just the steps that had succeeded.
std::unique_ptr<LocalMessagePort> LocalMessagePort::Open(const std::string& name, Handler handler,
                                                         std::string* error,
                                                         const std::string& busAddress) {
  AssertMainThread("Message ports belong to the main thread");
  auto fail = [error](std::string text) {
    if (error != nullptr)
      *error = std::move(text);
    return nullptr;
  };
  const auto busName = linux_glib::PortBusName(name);
  if (!busName)
    return fail("invalid port name");
  auto state = std::make_shared<State>();
  state->name = name;
  state->handler = std::move(handler);
  state->self = state;
  state->bus = SharedBus(busAddress);
  GDBusConnection* connection = state->bus->connection.get();
  if (connection == nullptr)
    return fail(state->bus->error);

  GErrorPtr gerror;
  // Exported before the name is requested, so a sender that sees the name owned also finds the
  // object there.
  state->registration = g_dbus_connection_register_object(
      connection, PortObjectPath(*busName).c_str(), portInterface(), &portVTable, state.get(),
      nullptr, ErrorOut(gerror));
  if (state->registration == 0)
    return fail(ErrorText(gerror));
  GVariantPtr reply =
      callBus(connection, "RequestName",
              g_variant_new("(su)", busName->c_str(), kRequestNameDoNotQueue), "(u)", 2000, gerror);
  if (!reply)
    return fail(ErrorText(gerror));
  guint32 result = 0;
  g_variant_get(reply.get(), "(u)", &result);
  // Because queueing is declined, a name held elsewhere is refused now instead of being granted
  // later. busName is still empty here, so only the object is withdrawn.
  if (result != kRequestNamePrimaryOwner)
    return fail("the port name is taken");
  state->busName = *busName;
  return std::unique_ptr<LocalMessagePort>(new LocalMessagePort(std::move(state)));
}

LocalMessagePort::LocalMessagePort(std::shared_ptr<State> state) : state_(std::move(state)) {}

// Normally dropping state_ right after this withdraws the object and the name. If a handler is
// running, its caller still holds the state, so open tells answer that the port has closed.
LocalMessagePort::~LocalMessagePort() {
  state_->open = false;
}

const std::string& LocalMessagePort::Name() const {
  return state_->name;
}

namespace {

// Expects a set error. A time-out is raised locally by GIO, while the port's and the bus's
// refusals are told apart by their D-Bus names. Names not listed, kAccessDeniedError among them,
// become kTransportError.
MessagePortStatus statusOfCallError(const GErrorPtr& error) {
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return MessagePortStatus::kReceiveTimeout;
  }
  GCharPtr remote(g_dbus_error_get_remote_error(error.get()));
  const std::string name = remote ? remote.get() : "";
  if (name == kNoReplyError)
    return MessagePortStatus::kNoReply;
  if (name == kClosedError || name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
      name == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
      name == "org.freedesktop.DBus.Error.UnknownObject" ||
      name == "org.freedesktop.DBus.Error.UnknownMethod") {
    return MessagePortStatus::kInvalid;
  }
  return MessagePortStatus::kTransportError;
}

}  // namespace

// Blocks the calling thread through two bus calls with separate limits: with send at 500 ms and
// receive at 2000 ms, they can take about 2.5 s together.
MessagePortReply SendPortMessage(const std::string& name, std::int32_t messageId,
                                 std::string_view data, MessagePortTimeouts timeouts,
                                 const std::string& busAddress) {
  MessagePortReply result;
  const auto busName = linux_glib::PortBusName(name);
  if (!busName) {
    result.status = MessagePortStatus::kInvalid;
    return result;
  }
  auto bus = SharedBus(busAddress);
  GDBusConnection* connection = bus->connection.get();
  if (connection == nullptr || g_dbus_connection_is_closed(connection))
    return result;

  // Reaching the port is bounded by the send time-out, its answer by the receive time-out.
  GErrorPtr error;
  GVariantPtr owner = callBus(connection, "NameHasOwner", g_variant_new("(s)", busName->c_str()),
                              "(b)", static_cast<int>(timeouts.send.count()), error);
  if (!owner) {
    result.status = g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT)
                        ? MessagePortStatus::kSendTimeout
                        : MessagePortStatus::kTransportError;
    return result;
  }
  // A gboolean, not a bool: "(b)" writes a whole gboolean through the pointer.
  gboolean hasOwner = FALSE;
  g_variant_get(owner.get(), "(b)", &hasOwner);
  if (!hasOwner) {
    result.status = MessagePortStatus::kInvalid;
    return result;
  }
  // The owner may vanish after the check above. Auto-start is off, so the bus then reports an
  // error that statusOfCallError maps to kInvalid, the same status as for a missing owner.
  GVariantPtr reply(g_dbus_connection_call_sync(
      connection, busName->c_str(), PortObjectPath(*busName).c_str(), kInterface, "Send",
      g_variant_new("(i@ay)", messageId, bytesVariant(data)), G_VARIANT_TYPE("(ay)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(timeouts.receive.count()), nullptr,
      ErrorOut(error)));
  if (!reply) {
    result.status = statusOfCallError(error);
    return result;
  }
  GVariantPtr bytes(g_variant_get_child_value(reply.get(), 0));
  result.data = variantBytes(bytes.get());
  result.status = MessagePortStatus::kSuccess;
  return result;
}

// An unreachable bus or a failed ListNames gives an empty list, just as when no port matches. An
// empty prefix matches every port.
std::vector<MessagePortPeer> ListMessagePorts(std::string_view prefix,
                                              const std::string& busAddress) {
  std::vector<MessagePortPeer> peers;
  auto bus = SharedBus(busAddress);
  GDBusConnection* connection = bus->connection.get();
  if (connection == nullptr)
    return peers;
  GErrorPtr error;
  GVariantPtr names = callBus(connection, "ListNames", nullptr, "(as)", 2000, error);
  if (!names)
    return peers;
  GVariantIter* iterator = nullptr;
  g_variant_get(names.get(), "(as)", &iterator);
  const gchar* busName = nullptr;
  // "&s" lends a pointer into names, so busName is not freed and is valid only while names lives.
  while (g_variant_iter_next(iterator, "&s", &busName)) {
    // Unique connection names begin with a colon; ports are found by their well-known names.
    if (busName[0] == ':')
      continue;
    const auto portName = linux_glib::PortNameOfBusName(busName);
    if (!portName || !portName->starts_with(prefix))
      continue;
    // The process id stays 0 if its lookup fails, for instance because the owner has just left;
    // the port is listed all the same.
    MessagePortPeer peer{*portName, 0};
    GErrorPtr pidError;
    if (GVariantPtr pid = callBus(connection, "GetConnectionUnixProcessID",
                                  g_variant_new("(s)", busName), "(u)", 2000, pidError)) {
      guint32 value = 0;
      g_variant_get(pid.get(), "(u)", &value);
      peer.processId = static_cast<int>(value);
    }
    peers.push_back(std::move(peer));
  }
  g_variant_iter_free(iterator);
  return peers;
}

}  // namespace tolvane::platform
