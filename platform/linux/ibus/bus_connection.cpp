#include "platform/linux/ibus/bus_connection.h"

#include <gio/gunixconnection.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tolvane::platform::linux_ibus {
namespace {

using linux_glib::ErrorOut;
using linux_glib::ErrorText;
using linux_glib::GErrorPtr;
using linux_glib::GObjectPtr;
using Clock = std::chrono::steady_clock;

// The fixed part of a message's header, after which GLib can tell the whole message's size.
constexpr std::size_t kHeaderStart = 16;
constexpr std::size_t kReadChunk = 64 * 1024;

std::string Hex(const std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0xF];
  }
  return hex;
}

void SendLine(GSocket* socket, const std::string& line) {
  GErrorPtr error;
  std::size_t sent = 0;
  while (sent < line.size()) {
    const gssize n =
        g_socket_send(socket, line.data() + sent, line.size() - sent, nullptr, ErrorOut(error));
    if (n <= 0)
      throw BusConnectionError("cannot write to the bus: " + ErrorText(error));
    sent += static_cast<std::size_t>(n);
  }
}

// One line of the authentication dialogue, without its CR LF; read byte by byte, since what
// follows the last line is the first message.
std::string ReceiveLine(GSocket* socket) {
  std::string line;
  while (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) {
    char c = 0;
    GErrorPtr error;
    if (g_socket_receive(socket, &c, 1, nullptr, ErrorOut(error)) != 1)
      throw BusConnectionError("the bus closed the connection while authenticating: " +
                               ErrorText(error));
    line += c;
    if (line.size() > 4096)
      throw BusConnectionError("the bus sent an overlong authentication line");
  }
  line.resize(line.size() - 2);
  return line;
}

}  // namespace

BusConnection::BusConnection(const std::string& address) {
  GErrorPtr error;
  stream_.reset(g_dbus_address_get_stream_sync(address.c_str(), nullptr, nullptr, ErrorOut(error)));
  if (!stream_ || !G_IS_SOCKET_CONNECTION(stream_.get()))
    throw BusConnectionError("cannot connect to the bus at " + address + ": " + ErrorText(error));
  authenticate();
  fd_ = g_socket_get_fd(g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream_.get())));
  GObjectPtr<GDBusMessage> hello(
      g_dbus_message_new_method_call(kBusName, kBusPath, kBusName, "Hello"));
  const auto answer = call(hello.get(), std::chrono::seconds(25));
  const gchar* name = nullptr;
  if (!answer || g_dbus_message_get_message_type(answer.get()) != G_DBUS_MESSAGE_TYPE_METHOD_RETURN)
    throw BusConnectionError("the bus did not answer its hello");
  g_variant_get(g_dbus_message_get_body(answer.get()), "(&s)", &name);
  uniqueName_ = name;
}

BusConnection::~BusConnection() {
  closed_ = nullptr;
  close();
}

void BusConnection::authenticate() {
  GSocket* socket = g_socket_connection_get_socket(G_SOCKET_CONNECTION(stream_.get()));
  // The first byte carries this process's credentials, which the bus checks against the user.
  GErrorPtr error;
  if (G_IS_UNIX_CONNECTION(stream_.get())) {
    if (!g_unix_connection_send_credentials(G_UNIX_CONNECTION(stream_.get()), nullptr,
                                            ErrorOut(error)))
      throw BusConnectionError("cannot send credentials to the bus: " + ErrorText(error));
  } else {
    SendLine(socket, std::string(1, '\0'));
  }
  SendLine(socket, "AUTH EXTERNAL " + Hex(std::to_string(getuid())) + "\r\n");
  const std::string answer = ReceiveLine(socket);
  if (answer.rfind("OK ", 0) != 0)
    throw BusConnectionError("the bus refused this user: " + answer);
  SendLine(socket, "BEGIN\r\n");
}

void BusConnection::start(MessageHandler handler, std::function<void()> closed) {
  handler_ = std::move(handler);
  closed_ = std::move(closed);
  if (fd_ >= 0 && readWatch_ == 0)
    watchReads();
  // What arrived while the hello waited is handled now, in order.
  handleDeferred();
  if (fd_ >= 0 && !dispatchBuffered())
    close();
}

bool BusConnection::send(GDBusMessage* message) {
  if (fd_ < 0)
    return false;
  g_dbus_message_set_serial(message, ++serial_);
  gsize size = 0;
  GErrorPtr error;
  guchar* blob =
      g_dbus_message_to_blob(message, &size, G_DBUS_CAPABILITY_FLAGS_NONE, ErrorOut(error));
  if (blob == nullptr) {
    g_warning("cannot write a D-Bus message: %s", ErrorText(error).c_str());
    return false;
  }
  const bool written = write(std::span<const guchar>(blob, size));
  g_free(blob);
  return written;
}

bool BusConnection::write(std::span<const guchar> message) {
  output_.insert(output_.end(), message.begin(), message.end());
  if (corkedAt_ == g_main_depth())
    return true;
  if (flush())
    return true;
  close();
  return false;
}

// Writes what it can without waiting; the rest goes when the socket takes it.
bool BusConnection::flush() {
  while (outputStart_ < output_.size()) {
    const ssize_t n = ::send(fd_, output_.data() + outputStart_, output_.size() - outputStart_,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (writeWatch_ == 0)
        writeWatch_ = g_unix_fd_add(fd_, G_IO_OUT, onWritable, this);
      return true;
    }
    if (n <= 0)
      return false;
    outputStart_ += static_cast<std::size_t>(n);
  }
  output_.clear();
  outputStart_ = 0;
  return true;
}

gboolean BusConnection::onWritable(gint, GIOCondition, gpointer self) {
  auto* connection = static_cast<BusConnection*>(self);
  connection->writeWatch_ = 0;
  if (!connection->flush())
    connection->close();
  return G_SOURCE_REMOVE;
}

// The watch is left unblocked while its callback runs: GLib takes a blocked source's descriptor
// out of the poll set and puts it back at every dispatch, waking its loop once more each time,
// which for one message a key is a loop's turn and three system calls a message.
void BusConnection::watchReads() {
  GSource* source =
      g_unix_fd_source_new(fd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
  g_source_set_can_recurse(source, TRUE);
  g_source_set_callback(source, G_SOURCE_FUNC(onReadable), this, nullptr);
  readWatch_ = g_source_attach(source, nullptr);
  g_source_unref(source);
}

gboolean BusConnection::onReadable(gint, GIOCondition, gpointer self) {
  auto* connection = static_cast<BusConnection*>(self);
  // A main loop run while a message is handled: the descriptor waits for that handling to end,
  // as a blocked source's would.
  if (connection->reading_) {
    connection->readWatch_ = 0;
    connection->rewatch_ = true;
    return G_SOURCE_REMOVE;
  }
  connection->reading_ = true;
  const bool open = connection->readAndDispatch();
  connection->reading_ = false;
  if (!open) {
    connection->readWatch_ = 0;
    connection->rewatch_ = false;
    connection->close();
    return G_SOURCE_REMOVE;
  }
  if (connection->rewatch_) {
    connection->rewatch_ = false;
    if (connection->fd_ >= 0)
      connection->watchReads();
    return G_SOURCE_REMOVE;
  }
  return connection->fd_ >= 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// Reads what waits; false when the peer has closed or the stream broke.
bool BusConnection::readAvailable() {
  if (inputStart_ == input_.size()) {
    input_.clear();
    inputStart_ = 0;
  }
  static thread_local guchar chunk[kReadChunk];
  while (true) {
    const ssize_t n = ::recv(fd_, chunk, kReadChunk, MSG_DONTWAIT);
    if (n > 0) {
      input_.insert(input_.end(), chunk, chunk + n);
      // A short read took all that waited; what comes after wakes the watch again.
      if (static_cast<std::size_t>(n) < kReadChunk)
        return true;
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

bool BusConnection::readAndDispatch() {
  const bool open = readAvailable();
  // What the peer sent before it closed is handed on before the connection closes.
  return dispatchBuffered() && open;
}

bool BusConnection::answeredFast(std::span<const guchar> bytes) {
  if (!fastCalls_ || !handler_ || waitingFor_ != 0 || !deferred_.empty())
    return false;
  const auto header = ReadWireHeader(bytes);
  if (!header || header->type != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
    return false;
  // A key's composition, text and answer go in one write: one wake-up of the daemon, not three.
  corkedAt_ = g_main_depth();
  const bool answered = fastCalls_(*header);
  corkedAt_ = -1;
  if (!flush())
    close();
  return answered;
}

bool BusConnection::dispatchBuffered() {
  while (fd_ >= 0) {
    const std::size_t available = input_.size() - inputStart_;
    if (available < kHeaderStart)
      break;
    guchar* start = input_.data() + inputStart_;
    GErrorPtr error;
    const gssize needed = g_dbus_message_bytes_needed(start, available, ErrorOut(error));
    if (needed < 0)
      return false;
    if (available < static_cast<std::size_t>(needed))
      break;
    // What was read stays in place until every whole message in it is handled.
    inputStart_ += static_cast<std::size_t>(needed);
    const std::span<const guchar> bytes(start, static_cast<std::size_t>(needed));
    if (answeredFast(bytes))
      continue;
    GObjectPtr<GDBusMessage> message(g_dbus_message_new_from_blob(
        start, bytes.size(), G_DBUS_CAPABILITY_FLAGS_NONE, ErrorOut(error)));
    if (!message)
      return false;
    dispatch(std::move(message));
  }
  // Whole messages are gone; what is left is the start of the next one.
  if (inputStart_ > 0) {
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(inputStart_));
    inputStart_ = 0;
  }
  return true;
}

void BusConnection::dispatch(GObjectPtr<GDBusMessage> message) {
  const GDBusMessageType type = g_dbus_message_get_message_type(message.get());
  if (type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN || type == G_DBUS_MESSAGE_TYPE_ERROR) {
    const std::uint32_t serial = g_dbus_message_get_reply_serial(message.get());
    if (serial == waitingFor_ && waitingFor_ != 0) {
      waitedReply_ = std::move(message);
      return;
    }
    const auto found = awaiting_.find(serial);
    if (found == awaiting_.end())
      return;
    ReplyHandler done = std::move(found->second);
    awaiting_.erase(found);
    done(message.get());
    return;
  }
  if (waitingFor_ != 0 || !handler_) {
    deferred_.push_back(std::move(message));
    return;
  }
  handleDeferred();
  if (fd_ >= 0)
    handler_(message.get());
}

void BusConnection::handleDeferred() {
  while (fd_ >= 0 && waitingFor_ == 0 && handler_ && !deferred_.empty()) {
    GObjectPtr<GDBusMessage> message = std::move(deferred_.front());
    deferred_.pop_front();
    handler_(message.get());
  }
}

gboolean BusConnection::onDeferred(gpointer self) {
  auto* connection = static_cast<BusConnection*>(self);
  connection->deferredIdle_ = 0;
  connection->handleDeferred();
  return G_SOURCE_REMOVE;
}

GObjectPtr<GDBusMessage> BusConnection::call(GDBusMessage* message,
                                             std::chrono::milliseconds timeout) {
  if (!send(message))
    return {};
  const std::uint32_t previous = waitingFor_;
  waitingFor_ = g_dbus_message_get_serial(message);
  const auto deadline = Clock::now() + timeout;
  while (fd_ >= 0 && !waitedReply_) {
    // Rounded up: a wait cut short by the rounding would give up before the timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      break;
    pollfd watched{fd_, static_cast<short>(POLLIN | (outputStart_ < output_.size() ? POLLOUT : 0)),
                   0};
    if (::poll(&watched, 1, static_cast<int>(left)) < 0 && errno != EINTR)
      break;
    if ((watched.revents & POLLOUT) != 0 && !flush())
      close();
    if (fd_ >= 0 && (watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !readAndDispatch())
      close();
  }
  waitingFor_ = previous;
  // What arrived meanwhile is handled once the caller is done with the answer.
  if (fd_ >= 0 && waitingFor_ == 0 && handler_ && !deferred_.empty() && deferredIdle_ == 0)
    deferredIdle_ = g_idle_add(onDeferred, this);
  return std::move(waitedReply_);
}

void BusConnection::callAsync(GDBusMessage* message, ReplyHandler done) {
  if (!send(message)) {
    done(nullptr);
    return;
  }
  awaiting_.emplace(g_dbus_message_get_serial(message), std::move(done));
}

void BusConnection::reply(GDBusMessage* to, GVariant* body) {
  if ((g_dbus_message_get_flags(to) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED) != 0) {
    if (body != nullptr)
      g_variant_unref(g_variant_ref_sink(body));
    return;
  }
  GObjectPtr<GDBusMessage> answer(g_dbus_message_new_method_reply(to));
  if (body != nullptr)
    g_dbus_message_set_body(answer.get(), body);
  send(answer.get());
}

void BusConnection::replyError(GDBusMessage* to, const char* errorName, const char* text) {
  if ((g_dbus_message_get_flags(to) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED) != 0)
    return;
  GObjectPtr<GDBusMessage> answer(g_dbus_message_new_method_error_literal(to, errorName, text));
  send(answer.get());
}

void BusConnection::sendMessage(std::vector<guchar> message) {
  if (fd_ < 0)
    return;
  SetSerial(message, ++serial_);
  write(message);
}

void BusConnection::replyBoolean(const WireHeader& to, bool value) {
  if ((to.flags & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED) == 0)
    sendMessage(BooleanReply(to, 0, value));
}

void BusConnection::replyEmpty(const WireHeader& to) {
  if ((to.flags & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED) == 0)
    sendMessage(EmptyReply(to, 0));
}

void BusConnection::emitSignal(const char* path, const char* interface, const char* member,
                               GVariant* body) {
  GObjectPtr<GDBusMessage> signal(g_dbus_message_new_signal(path, interface, member));
  if (body != nullptr)
    g_dbus_message_set_body(signal.get(), body);
  send(signal.get());
}

void BusConnection::close() {
  if (deferredIdle_ != 0)
    g_source_remove(deferredIdle_);
  deferredIdle_ = 0;
  if (fd_ < 0)
    return;
  fd_ = -1;
  if (readWatch_ != 0)
    g_source_remove(readWatch_);
  if (writeWatch_ != 0)
    g_source_remove(writeWatch_);
  readWatch_ = writeWatch_ = 0;
  if (stream_)
    g_io_stream_close(stream_.get(), nullptr, nullptr);
  auto awaiting = std::move(awaiting_);
  for (auto& [serial, done] : awaiting)
    done(nullptr);
  if (closed_) {
    auto closed = std::move(closed_);
    closed();
  }
}

}  // namespace tolvane::platform::linux_ibus
