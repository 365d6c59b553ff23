/*
 * Plays the far end of a D-Bus connection. An accepted client gets Filter installed and is kept in
 * client_; from then on Filter sees its messages on GDBus's thread, answers Hello and Echo itself
 * and queues the rest in received_ under mutex_. The test's thread drains that queue with
 * takeMessages, or sends its own messages with call and answer, turning the main loop while it
 * waits. The server has to exist before thread_ runs its context, and the destructor joins that
 * thread before it releases either.
 */
#include "tests/platform/gdbus_peer.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/main_loop.h"

namespace tolvane::platform::testing {
namespace {

using namespace std::chrono_literals;
using linux_glib::ErrorOut;
using linux_glib::ErrorText;
using linux_glib::GCharPtr;
using linux_glib::GErrorPtr;
using linux_glib::GObjectPtr;

constexpr auto kWait = 10s;

// GDBus returns null for a header a message lacks, such as the optional interface of a method
// call; that counts as no match.
bool Is(const char* text, const char* expected) {
  return text != nullptr && std::strcmp(text, expected) == 0;
}

void Answer(GDBusConnection* connection, GDBusMessage* to, GVariant* body) {
  GObjectPtr<GDBusMessage> reply(g_dbus_message_new_method_reply(to));
  // Without a body the reply carries no arguments, so an Echo sent with none is answered with
  // none.
  if (body != nullptr)
    g_dbus_message_set_body(reply.get(), body);
  g_dbus_connection_send_message(connection, reply.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                 nullptr);
}

// The answer to one call, kept apart from the caller so that a late one lands safely.
struct Pending {
  GObjectPtr<GDBusMessage> reply;
  bool done = false;
};

void Replied(GObject* connection, GAsyncResult* result, gpointer data) {
  // Takes back the heap-allocated shared_ptr that call() passed as user data. A failed send or a
  // closed connection leaves the reply null but still sets done, so the waiter need not sit out
  // its time.
  std::unique_ptr<std::shared_ptr<Pending>> pending(static_cast<std::shared_ptr<Pending>*>(data));
  (*pending)->reply.reset(g_dbus_connection_send_message_with_reply_finish(
      G_DBUS_CONNECTION(connection), result, nullptr));
  (*pending)->done = true;
}

}  // namespace

std::string Describe(GDBusMessage* message) {
  if (message == nullptr)
    return "none";
  GVariant* body = g_dbus_message_get_body(message);
  // Both branches yield a string from GLib's allocator, which GCharPtr can then free. A message
  // without a body prints like an empty tuple: "return ()".
  const GCharPtr printed(body != nullptr ? g_variant_print(body, FALSE) : g_strdup("()"));
  switch (g_dbus_message_get_message_type(message)) {
    case G_DBUS_MESSAGE_TYPE_METHOD_RETURN:
      return std::string("return ") + printed.get();
    case G_DBUS_MESSAGE_TYPE_ERROR:
      return std::string("error ") + g_dbus_message_get_error_name(message);
    default:
      return std::string(g_dbus_message_get_member(message)) + " " + printed.get();
  }
}

GDBusPeer::GDBusPeer(Admits admits)
    : address_("unix:path=" + (folder_.path() / "bus").string()),
      admits_(admits),
      context_(g_main_context_new()),
      loop_(g_main_loop_new(context_, FALSE)),
      observer_(g_dbus_auth_observer_new()) {
  g_signal_connect(observer_.get(), "allow-mechanism", G_CALLBACK(AllowMechanism), this);
  const GCharPtr guid(g_dbus_generate_guid());
  GErrorPtr error;
  // The server accepts and hands over its connections on the context current as it is made.
  g_main_context_push_thread_default(context_);
  server_.reset(g_dbus_server_new_sync(address_.c_str(), G_DBUS_SERVER_FLAGS_NONE, guid.get(),
                                       observer_.get(), nullptr, ErrorOut(error)));
  if (server_) {
    // Connected before the server starts, so that no client can be accepted without its Filter.
    g_signal_connect(server_.get(), "new-connection", G_CALLBACK(NewConnection), this);
    g_dbus_server_start(server_.get());
  }
  g_main_context_pop_thread_default(context_);
  // A constructor that throws gets no destructor call, so the two raw pointers are released by
  // hand here.
  if (!server_) {
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    throw std::runtime_error("cannot serve D-Bus at " + address_ + ": " + ErrorText(error));
  }
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
}

GDBusPeer::~GDBusPeer() {
  if (GDBusConnection* connection = client();
      connection && !g_dbus_connection_is_closed(connection))
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
  // On the server's own context, where it may be taking its next client; so that a stop asked
  // before the loop runs is not lost either.
  g_main_context_invoke(
      context_,
      [](gpointer self) -> gboolean {
        auto* peer = static_cast<GDBusPeer*>(self);
        g_dbus_server_stop(peer->server_.get());
        g_main_loop_quit(peer->loop_);
        return G_SOURCE_REMOVE;
      },
      this);
  // Once the thread has ended, this one may iterate the context itself.
  thread_.join();
  // What the stopped server left for its context, such as its cancelled accept.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  server_.reset();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

// The pointer is borrowed: client_ holds the reference, and a newer connection replaces it.
GDBusConnection* GDBusPeer::client() const {
  std::lock_guard lock(mutex_);
  return client_.get();
}

// The lock is let go between checks, so that Filter can go on appending. All that is queued is
// taken: with `atLeast` 2 and three messages there, three come back. After the timeout there may
// be fewer, so callers check the size.
std::vector<GObjectPtr<GDBusMessage>> GDBusPeer::takeMessages(std::size_t atLeast) {
  RunMainLoopUntil(
      [&] {
        std::lock_guard lock(mutex_);
        return received_.size() >= atLeast;
      },
      kWait);
  std::lock_guard lock(mutex_);
  return std::exchange(received_, {});
}

GObjectPtr<GDBusMessage> GDBusPeer::call(GDBusMessage* message) {
  auto pending = std::make_shared<Pending>();
  // Needs a connected client. Replied comes through the main context of the calling thread, so
  // Pending needs no lock.
  g_dbus_connection_send_message_with_reply(client(), message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, -1,
                                            nullptr, nullptr, Replied,
                                            new std::shared_ptr<Pending>(pending));
  RunMainLoopUntil([&] { return pending->done; }, kWait);
  return std::move(pending->reply);
}

void GDBusPeer::answer(GDBusMessage* to, GVariant* body) {
  Answer(client(), to, body);
}

void GDBusPeer::closeClient() {
  g_dbus_connection_flush_sync(client(), nullptr, nullptr);
  g_dbus_connection_close_sync(client(), nullptr, nullptr);
}

gboolean GDBusPeer::AllowMechanism(GDBusAuthObserver*, const gchar* mechanism, gpointer self) {
  // With kNobody each mechanism is refused, so authentication fails and NewConnection is not
  // reached.
  return static_cast<GDBusPeer*>(self)->admits_ == Admits::kExternal && Is(mechanism, "EXTERNAL");
}

gboolean GDBusPeer::NewConnection(GDBusServer*, GDBusConnection* connection, gpointer self) {
  auto* peer = static_cast<GDBusPeer*>(self);
  // GDBus holds back a new connection's messages until this handler returns, so the filter sees
  // even the Hello.
  g_dbus_connection_add_filter(connection, Filter, peer, nullptr);
  std::lock_guard lock(peer->mutex_);
  // The server claims no reference for us: without this one the connection would be closed after
  // the signal.
  peer->client_.reset(G_DBUS_CONNECTION(g_object_ref(connection)));
  return TRUE;
}

// Runs on GDBus's own thread, as each message arrives.
GDBusMessage* GDBusPeer::Filter(GDBusConnection* connection, GDBusMessage* message,
                                gboolean incoming, gpointer self) {
  if (!incoming)
    return message;
  auto* peer = static_cast<GDBusPeer*>(self);
  const bool isCall = g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL;
  const char* member = g_dbus_message_get_member(message);
  // Hello must match its interface too, Echo only its member; neither reaches received_.
  if (isCall && Is(g_dbus_message_get_interface(message), "org.freedesktop.DBus") &&
      Is(member, "Hello")) {
    Answer(connection, message, g_variant_new("(s)", kClientName));
  } else if (isCall && Is(member, "Echo")) {
    Answer(connection, message, g_dbus_message_get_body(message));
  } else {
    std::lock_guard lock(peer->mutex_);
    // The queue needs a reference of its own, since the filter owns the one passed in and either
    // hands it on or drops it below.
    peer->received_.emplace_back(G_DBUS_MESSAGE(g_object_ref(message)));
    // Returns and errors must travel on for GDBus to match them to call(). They stay queued as
    // well, so takeMessages also yields the answers to call().
    if (!isCall)
      return message;
  }
  // The call is answered here or by the test, never by GDBus.
  g_object_unref(message);
  return nullptr;
}

}  // namespace tolvane::platform::testing
