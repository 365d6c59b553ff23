#include "platform/linux/ibus/ibus_text_client.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/linux/glib_ptr.h"
#include "platform/main_loop.h"

namespace tolvane::platform {
namespace {

using namespace std::chrono_literals;
using linux_glib::GObjectPtr;

constexpr char kEnginePath[] = "/org/tolvane/test/Engine";

// One end of a socket pair as a D-Bus connection, the server's end authenticated with `guid`.
void Connect(int fd, const char* guid, GAsyncReadyCallback done, gpointer data) {
  GObjectPtr<GSocket> socket(g_socket_new_from_fd(fd, nullptr));
  GObjectPtr<GSocketConnection> stream(g_socket_connection_factory_create_connection(socket.get()));
  const auto flags = guid ? G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_SERVER
                          : G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT;
  g_dbus_connection_new(G_IO_STREAM(stream.get()), guid, flags, nullptr, nullptr, done, data);
}

void Connected(GObject*, GAsyncResult* result, gpointer slot) {
  *static_cast<GDBusConnection**>(slot) = g_dbus_connection_new_finish(result, nullptr);
}

// An IBus engine on one end of a private connection, and the signals it sends as the
// application's end sees them: "preedit TEXT" or "hidden", and "commit TEXT".
class EngineSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    gchar* guid = g_dbus_generate_guid();
    GDBusConnection* engineSide = nullptr;
    GDBusConnection* applicationSide = nullptr;
    Connect(fds[0], guid, Connected, &engineSide);
    Connect(fds[1], nullptr, Connected, &applicationSide);
    g_free(guid);
    ASSERT_TRUE(RunMainLoopUntil([&] { return engineSide && applicationSide; }, 10s));
    engineConnection_.reset(engineSide);
    applicationConnection_.reset(applicationSide);
    engine_ = static_cast<IBusEngine*>(
        g_object_ref_sink(g_object_new(IBUS_TYPE_ENGINE, "engine-name", "test", "object-path",
                                       kEnginePath, "connection", engineSide, nullptr)));
    subscription_ = g_dbus_connection_signal_subscribe(
        applicationSide, nullptr, "org.freedesktop.IBus.Engine", nullptr, kEnginePath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, Heard, &heard_, nullptr);
  }

  void TearDown() override {
    if (applicationConnection_)
      g_dbus_connection_signal_unsubscribe(applicationConnection_.get(), subscription_);
    if (engine_) {
      ibus_object_destroy(IBUS_OBJECT(engine_));
      g_object_unref(engine_);
    }
  }

  // The signals heard once a last one, sent after everything before it, has arrived.
  std::vector<std::string> heardUntilSettled() {
    ibus_engine_update_auxiliary_text(engine_, ibus_text_new_from_string("end"), TRUE);
    EXPECT_TRUE(RunMainLoopUntil([&] { return !heard_.empty() && heard_.back() == "end"; }, 10s));
    std::vector<std::string> heard(heard_.begin(), heard_.end() - 1);
    heard_.clear();
    return heard;
  }

  static void Heard(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                    GVariant* parameters, gpointer slot) {
    auto& heard = *static_cast<std::vector<std::string>*>(slot);
    const std::string signal = name;
    GVariant* serialized = nullptr;
    g_variant_get_child(parameters, 0, "v", &serialized);
    GObjectPtr<IBusText> text(IBUS_TEXT(ibus_serializable_deserialize(serialized)));
    g_variant_unref(serialized);
    const std::string content = ibus_text_get_text(text.get());
    if (signal == "UpdateAuxiliaryText")
      heard.push_back(content);
    else if (signal == "CommitText")
      heard.push_back("commit " + content);
    else
      heard.push_back(content.empty() ? "hidden" : "preedit " + content);
  }

  GObjectPtr<GDBusConnection> engineConnection_;
  GObjectPtr<GDBusConnection> applicationConnection_;
  IBusEngine* engine_ = nullptr;
  guint subscription_ = 0;
  std::vector<std::string> heard_;
};

TEST_F(EngineSignals, AKeyShowsTheCompositionItLeavesOnceAndHidesItBeforeItsCommit) {
  linux_ibus::IBusTextClient client(1);
  client.attach(engine_);
  const std::u16string kLoneSurrogate(1, char16_t{0xD800});
  struct Step {
    std::vector<std::u16string> marked;  // set in turn during one key
    std::u16string committed;            // written after them, when not empty
    std::vector<std::string> heard;
  };
  const std::vector<Step> steps = {
      {{u"a", u"ab"}, u"", {"preedit ab"}},
      {{u"ab"}, u"", {}},                             // unchanged: nothing sent
      {{u"abc", u""}, u"X", {"hidden", "commit X"}},  // shown, then cleared before the text
      {{u"d"}, u"Y", {"commit Y"}},                   // never shown: nothing to hide
      {{u"e", u"ef"}, u"", {"preedit ef"}},
      // A lone surrogate reaches the application as U+FFFD, in the composition and the commit.
      {{u"g" + kLoneSurrogate}, u"", {"preedit g\uFFFD"}},
      {{u""}, kLoneSurrogate, {"hidden", "commit \uFFFD"}},
  };
  for (const Step& step : steps) {
    client.holdMarkedText();
    for (const std::u16string& text : step.marked)
      client.setMarkedText(text, {text.size(), 0}, {});
    if (!step.committed.empty())
      client.insertText(step.committed, {});
    client.releaseMarkedText();
    EXPECT_EQ(heardUntilSettled(), step.heard);
  }
}

}  // namespace
}  // namespace tolvane::platform
