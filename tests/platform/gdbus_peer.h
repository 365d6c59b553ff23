#pragma once

// The other end of a D-Bus client connection in the tests: a GDBus server listening in a
// temporary folder, which answers its client's hello as a bus would. It accepts on a thread and
// main context of its own, so a client may wait for its hello on the main thread; what the
// tests do on the client's connection is theirs, on the main loop.

#include <gio/gio.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/glib_ptr.h"
#include "tests/support/temporary_folder.h"

namespace tolvane::platform::testing {

// A message as the tests compare it: "Member (body)" for a call or signal, "return (body)",
// "error Name"; "none" for no message.
std::string Describe(GDBusMessage* message);

class GDBusPeer {
 public:
  // The unique name the client is given.
  static constexpr char kClientName[] = ":1.42";
  // Whom the server lets in: a client authenticating as its user, or none at all.
  enum class Admits { kExternal, kNobody };

  explicit GDBusPeer(Admits admits = Admits::kExternal);
  ~GDBusPeer();
  GDBusPeer(const GDBusPeer&) = delete;
  GDBusPeer& operator=(const GDBusPeer&) = delete;

  const std::string& address() const { return address_; }
  // The connection of the client that said hello; nullptr before one did.
  GDBusConnection* client() const;

  // The messages the client sent since the last take, in order, once there are `atLeast` (or
  // after 10 s). Method calls stay unanswered for the test to answer, but for "Echo", answered
  // at once with its own body, and the hello.
  std::vector<linux_glib::GObjectPtr<GDBusMessage>> takeMessages(std::size_t atLeast = 0);
  // Sends `message` to the client and waits on the main loop for the answer (nullptr after 10 s).
  linux_glib::GObjectPtr<GDBusMessage> call(GDBusMessage* message);
  // Answers the client's method call `to`; a floating `body` is taken.
  void answer(GDBusMessage* to, GVariant* body);
  // Closes the client's connection once all that was sent on it is written.
  void closeClient();

 private:
  static gboolean AllowMechanism(GDBusAuthObserver*, const gchar* mechanism, gpointer self);
  static gboolean NewConnection(GDBusServer*, GDBusConnection* connection, gpointer self);
  static GDBusMessage* Filter(GDBusConnection* connection, GDBusMessage* message, gboolean incoming,
                              gpointer self);

  test_support::TemporaryFolder folder_;
  std::string address_;
  Admits admits_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  linux_glib::GObjectPtr<GDBusAuthObserver> observer_;
  linux_glib::GObjectPtr<GDBusServer> server_;
  std::thread thread_;
  mutable std::mutex mutex_;  // guards what follows, written on GDBus's threads
  linux_glib::GObjectPtr<GDBusConnection> client_;
  std::vector<linux_glib::GObjectPtr<GDBusMessage>> received_;
};

}  // namespace tolvane::platform::testing
