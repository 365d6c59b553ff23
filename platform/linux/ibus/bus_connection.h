#pragma once

// A D-Bus client connection read and written on the main loop. GDBus reads and writes every
// connection on a worker thread of its own and hands each message across; for an input method,
// whose every key is a call and an answer, those hand-overs cost more than the key itself. The
// messages are GDBus's own, made and parsed by GLib; only the socket is ours.

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/glib_ptr.h"
#include "platform/linux/ibus/wire_header.h"

namespace tolvane::platform::linux_ibus {

// The bus itself, which also signs the calls the IBus daemon makes itself.
inline constexpr char kBusName[] = "org.freedesktop.DBus";
inline constexpr char kBusPath[] = "/org/freedesktop/DBus";

class BusConnectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BusConnection {
 public:
  // Each message that is not the answer to one of our calls: method calls and signals.
  using MessageHandler = std::function<void(GDBusMessage* message)>;
  using ReplyHandler = std::function<void(GDBusMessage* reply)>;
  // Offered each method call first, read in place: true when it answered the call itself. The
  // call's views into what was read hold while it runs, as it makes no blocking call.
  using FastCallHandler = std::function<bool(const WireHeader& call)>;

  // Connects to the bus at `address`, authenticates as this process's user and says hello;
  // throws BusConnectionError when any of that fails.
  explicit BusConnection(const std::string& address);
  ~BusConnection();
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;

  // Starts reading on the main loop. `closed` runs once when the peer goes or the stream breaks.
  void start(MessageHandler handler, std::function<void()> closed);
  void setFastCalls(FastCallHandler fastCalls) { fastCalls_ = std::move(fastCalls); }
  const std::string& uniqueName() const { return uniqueName_; }
  bool open() const { return fd_ >= 0; }

  // Sends `message`, numbering it; false once the connection is closed.
  bool send(GDBusMessage* message);
  // Sends a method call and runs the main loop's other work only after its answer or `timeout`
  // (an empty pointer then); what arrives meanwhile is handled after it.
  linux_glib::GObjectPtr<GDBusMessage> call(GDBusMessage* message,
                                            std::chrono::milliseconds timeout);
  // Sends a method call; `done` gets its answer (a reply or an error), or none if the
  // connection closes first.
  void callAsync(GDBusMessage* message, ReplyHandler done);
  // Answers the method call `to` with `body` (floating references are taken), or an error.
  void reply(GDBusMessage* to, GVariant* body);
  void replyError(GDBusMessage* to, const char* errorName, const char* text);
  // Sends a whole message made without GLib, numbering it.
  void sendMessage(std::vector<guchar> message);
  // Answers a call taken by the fast handler with one boolean, or with nothing.
  void replyBoolean(const WireHeader& to, bool value);
  void replyEmpty(const WireHeader& to);
  // Broadcasts a signal from `path`.
  void emitSignal(const char* path, const char* interface, const char* member, GVariant* body);

 private:
  static gboolean onReadable(gint fd, GIOCondition condition, gpointer self);
  void watchReads();
  static gboolean onWritable(gint fd, GIOCondition condition, gpointer self);
  static gboolean onDeferred(gpointer self);
  void authenticate();
  bool readAvailable();
  // Reads and hands on what waits; false when the connection is to close.
  bool readAndDispatch();
  // Parses and hands on every whole message read; false on a malformed one.
  bool dispatchBuffered();
  void dispatch(linux_glib::GObjectPtr<GDBusMessage> message);
  // Hands on the messages held back, oldest first, unless a blocking call waits again.
  void handleDeferred();
  // True when the fast handler answered the message `bytes`.
  bool answeredFast(std::span<const guchar> bytes);
  // Queues a whole numbered message and writes what the socket takes; false once closed.
  bool write(std::span<const guchar> message);
  bool flush();
  void close();

  linux_glib::GObjectPtr<GIOStream> stream_;
  int fd_ = -1;
  std::string uniqueName_;
  std::uint32_t serial_ = 0;
  std::vector<guchar> input_;
  std::size_t inputStart_ = 0;
  std::vector<guchar> output_;
  std::size_t outputStart_ = 0;
  guint readWatch_ = 0;
  bool reading_ = false;  // in the read watch's callback
  // The main loop depth at which the fast handler runs, its messages kept to go out in one write
  // once it is done; -1 while it does not.
  int corkedAt_ = -1;
  bool rewatch_ = false;  // the watch was taken down by a main loop run inside it
  guint writeWatch_ = 0;
  MessageHandler handler_;
  FastCallHandler fastCalls_;
  std::function<void()> closed_;
  std::map<std::uint32_t, ReplyHandler> awaiting_;
  // Messages read while a blocking call waited, handled once it returns.
  std::deque<linux_glib::GObjectPtr<GDBusMessage>> deferred_;
  guint deferredIdle_ = 0;
  std::uint32_t waitingFor_ = 0;
  linux_glib::GObjectPtr<GDBusMessage> waitedReply_;
};

}  // namespace tolvane::platform::linux_ibus
