#pragma once

// Named request ports between processes of one user. A local port is served on the main thread:
// each request carries a message id and bytes, and the handler answers with reply bytes or with
// no reply. Only requests from processes of the same user are handed to the handler. Ports live
// on the user's session bus (see distributed_notification_center.h for the case of no bus).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform {

class LocalMessagePort {
 public:
  // Returns the reply bytes, or nothing for no reply.
  using Handler =
      std::function<std::optional<std::string>(std::int32_t messageId, std::string_view data)>;

  // Opens the port `name` (such as "org.tolvane.inputmethod.settings.4242") on the session bus,
  // or on the bus at `busAddress` when it is not empty. Returns null and sets `error` when there
  // is no bus or the name is taken or invalid. Must be called on the main thread; the handler
  // runs there.
  static std::unique_ptr<LocalMessagePort> Open(const std::string& name, Handler handler,
                                                std::string* error,
                                                const std::string& busAddress = {});

  // Closes the port; must be called on the main thread.
  ~LocalMessagePort();
  LocalMessagePort(const LocalMessagePort&) = delete;
  LocalMessagePort& operator=(const LocalMessagePort&) = delete;

  const std::string& Name() const;

  struct State;

 private:
  explicit LocalMessagePort(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

enum class MessagePortStatus {
  kSuccess,
  kSendTimeout,     // the port could not be reached in the send time-out
  kReceiveTimeout,  // no answer in the receive time-out
  kNoReply,         // the port answered that it has no reply
  kInvalid,         // no such port
  kTransportError,  // no bus, or the bus failed
};

struct MessagePortReply {
  MessagePortStatus status = MessagePortStatus::kTransportError;
  std::string data;
};

struct MessagePortTimeouts {
  std::chrono::milliseconds send{1000};
  std::chrono::milliseconds receive{2000};
};

// Sends one request to the port `name` and waits for its reply; callable from any thread. The
// bus is the session bus, or the one at `busAddress` when it is not empty.
MessagePortReply SendPortMessage(const std::string& name, std::int32_t messageId,
                                 std::string_view data, MessagePortTimeouts timeouts = {},
                                 const std::string& busAddress = {});

struct MessagePortPeer {
  std::string name;
  int processId = 0;  // 0 when the bus does not tell
};

// The open ports whose names start with `prefix`, with the process serving each.
std::vector<MessagePortPeer> ListMessagePorts(std::string_view prefix,
                                              const std::string& busAddress = {});

}  // namespace tolvane::platform
