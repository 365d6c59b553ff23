#include "platform/linux/ibus/engine_service.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <ibus.h>

#include <string>
#include <vector>

#include "platform/linux/glib_ptr.h"
#include "tests/platform/gdbus_peer.h"

namespace tolvane::platform::linux_ibus {
namespace {

using linux_glib::GObjectPtr;
using testing::Describe;
using testing::GDBusPeer;

constexpr char kEngineName[] = "tolvane";
constexpr char kPrefix[] = "/org/tolvane/Engine/";
constexpr char kDaemon[] = "org.freedesktop.DBus";
constexpr char kOtherClient[] = ":1.9";
constexpr char kFactoryPath[] = "/org/freedesktop/IBus/Factory";
constexpr char kFactory[] = "org.freedesktop.IBus.Factory";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kService[] = "org.freedesktop.IBus.Service";
constexpr char kAccessDenied[] = "error org.freedesktop.DBus.Error.AccessDenied";
constexpr char kInvalidArgs[] = "error org.freedesktop.DBus.Error.InvalidArgs";
constexpr char kUnknownMethod[] = "error org.freedesktop.DBus.Error.UnknownMethod";

// Each call the service makes, as a line; the key "a" commits a text and is handled.
class RecordingHandler : public EngineHandler {
 public:
  std::vector<std::string> heard;

  void engineCreated(EngineObject& engine) override { heard.push_back("created " + engine.path()); }
  bool processKey(EngineObject& engine, guint keyval, guint keycode, guint state) override {
    heard.push_back("key " + std::to_string(keyval) + " " + std::to_string(keycode) + " " +
                    std::to_string(state));
    if (keyval != 'a')
      return false;
    engine.commitText("啊");
    return true;
  }
  void focusIn(EngineObject&, const std::string& context, const std::string& client) override {
    heard.push_back("focus in " + context + " " + client);
  }
  void focusOut(EngineObject&, const std::string& context) override {
    heard.push_back("focus out " + context);
  }
  void reset(EngineObject&) override { heard.push_back("reset"); }
  void enable(EngineObject&) override { heard.push_back("enable"); }
  void cursorLocation(EngineObject&, int x, int y, int width, int height) override {
    heard.push_back("cursor " + std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string(width) + " " + std::to_string(height));
  }
  void capabilitiesChanged(EngineObject& engine) override {
    heard.push_back("capabilities " + std::to_string(engine.capabilities()));
  }
  void surroundingText(EngineObject&, const char* text, guint cursor, guint anchor) override {
    heard.push_back(std::string("surrounding ") + text + " " + std::to_string(cursor) + " " +
                    std::to_string(anchor));
  }
  void contentTypeChanged(EngineObject& engine) override {
    heard.push_back("content type " + std::to_string(engine.purpose()));
  }
  void propertyActivated(EngineObject&, const char* name, guint state) override {
    heard.push_back(std::string("property ") + name + " " + std::to_string(state));
  }
  void engineDestroyed(EngineObject& engine) override {
    heard.push_back("destroyed " + engine.path());
  }
};

// A signal or answer as the peer saw it; a committed text by its text.
std::string Seen(GDBusMessage* message) {
  if (g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_SIGNAL ||
      std::string(g_dbus_message_get_member(message)) != "CommitText")
    return Describe(message);
  GVariant* serialized = nullptr;
  g_variant_get_child(g_dbus_message_get_body(message), 0, "v", &serialized);
  g_type_ensure(IBUS_TYPE_TEXT);  // reading finds the type by its name
  GObjectPtr<IBusText> text(IBUS_TEXT(ibus_serializable_deserialize(serialized)));
  g_variant_unref(serialized);
  return std::string("CommitText ") + ibus_text_get_text(text.get());
}

GVariant* SerializedText(const char* text) {
  GObjectPtr<IBusText> object(IBUS_TEXT(g_object_ref_sink(ibus_text_new_from_string(text))));
  return ibus_serializable_serialize(IBUS_SERIALIZABLE(object.get()));
}

// The service on our connection to a peer that stands for the IBus daemon; with the calls it
// reads in place taken so, or all read by GLib.
class EngineServiceTest : public ::testing::TestWithParam<bool> {
 protected:
  EngineServiceTest() : bus_(peer_.address()), service_(bus_, kEngineName, kPrefix, handler_) {
    if (GetParam())
      bus_.setFastCalls([this](const WireHeader& call) { return service_.answerFast(call); });
    bus_.start([this](GDBusMessage* message) { service_.handle(message); }, [] {});
  }

  // The answer to a call from `sender`; a floating `body` is taken.
  GObjectPtr<GDBusMessage> call(const char* sender, const std::string& path, const char* interface,
                                const char* member, GVariant* body) {
    GObjectPtr<GDBusMessage> message(
        g_dbus_message_new_method_call(nullptr, path.c_str(), interface, member));
    if (body != nullptr)
      g_dbus_message_set_body(message.get(), body);
    g_dbus_message_set_sender(message.get(), sender);
    return peer_.call(message.get());
  }

  std::string engineCall(const char* member, GVariant* body, const char* sender = kDaemon) {
    return Describe(call(sender, path_, kEngineInterface, member, body).get());
  }

  // Has the factory make an engine; its path, "" when it made none.
  std::string createEngine() {
    const auto answer =
        call(kDaemon, kFactoryPath, kFactory, "CreateEngine", g_variant_new("(s)", kEngineName));
    const char* path = nullptr;
    if (answer &&
        g_variant_is_of_type(g_dbus_message_get_body(answer.get()), G_VARIANT_TYPE("(o)")))
      g_variant_get(g_dbus_message_get_body(answer.get()), "(&o)", &path);
    path_ = path != nullptr ? path : "";
    handler_.heard.clear();
    peer_.takeMessages();
    return path_;
  }

  GDBusPeer peer_;
  RecordingHandler handler_;
  BusConnection bus_;
  EngineService service_;
  std::string path_;
};

TEST_P(EngineServiceTest, TheFactoryMakesOurEngineForTheDaemonAlone) {
  struct Case {
    const char* sender;
    const char* engine;
    std::string answer;  // "path" for a path under the prefix
  };
  const std::vector<Case> cases = {
      {kDaemon, "other", "error org.freedesktop.DBus.Error.Failed"},
      {kOtherClient, kEngineName, kAccessDenied},
      {kDaemon, kEngineName, "path"},
  };
  for (const Case& c : cases) {
    handler_.heard.clear();
    const auto answer =
        call(c.sender, kFactoryPath, kFactory, "CreateEngine", g_variant_new("(s)", c.engine));
    if (c.answer != "path") {
      EXPECT_EQ(Describe(answer.get()), c.answer) << c.sender << " " << c.engine;
      EXPECT_TRUE(handler_.heard.empty()) << c.sender << " " << c.engine;
      EXPECT_FALSE(service_.serving());
      continue;
    }
    ASSERT_EQ(g_dbus_message_get_message_type(answer.get()), G_DBUS_MESSAGE_TYPE_METHOD_RETURN);
    const char* path = nullptr;
    g_variant_get(g_dbus_message_get_body(answer.get()), "(&o)", &path);
    EXPECT_EQ(std::string(path).rfind(kPrefix, 0), 0u) << path;
    EXPECT_EQ(handler_.heard, std::vector<std::string>{std::string("created ") + path});
    EXPECT_TRUE(service_.serving());
  }
}

TEST_P(EngineServiceTest, AKeysAnswerFollowsTheTextTheHandlerCommitted) {
  ASSERT_NE(createEngine(), "");
  struct Case {
    guint keyval;
    std::vector<std::string> seen;
  };
  const std::vector<Case> cases = {
      {'a', {"CommitText 啊", "return (true,)"}},
      {'b', {"return (false,)"}},
  };
  for (const Case& c : cases) {
    handler_.heard.clear();
    engineCall("ProcessKeyEvent", g_variant_new("(uuu)", c.keyval, 30u, 4u));
    std::vector<std::string> seen;
    for (const auto& message : peer_.takeMessages())
      seen.push_back(Seen(message.get()));
    EXPECT_EQ(seen, c.seen) << c.keyval;
    EXPECT_EQ(handler_.heard,
              std::vector<std::string>{"key " + std::to_string(c.keyval) + " 30 4"});
  }
}

TEST_P(EngineServiceTest, TheEnginesCallsReachTheHandlerWithTheirValues) {
  ASSERT_NE(createEngine(), "");
  struct Case {
    const char* member;
    GVariant* (*body)();
    std::vector<std::string> heard;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"FocusInId",
       [] { return g_variant_new("(ss)", "/ctx/7", "gedit"); },
       {"focus in /ctx/7 gedit"},
       "return ()"},
      {"FocusOutId",
       [] { return g_variant_new("(s)", "/ctx/7"); },
       {"focus out /ctx/7"},
       "return ()"},
      {"SetSurroundingText",
       [] { return g_variant_new("(vuu)", SerializedText("前后文"), 2u, 1u); },
       {"surrounding 前后文 2 1"},
       "return ()"},
      {"SetCursorLocation",
       [] { return g_variant_new("(iiii)", 10, -20, 3, 18); },
       {"cursor 10 -20 3 18"},
       "return ()"},
      {"SetCapabilities",
       [] { return g_variant_new("(u)", 41u); },
       {"capabilities 41"},
       "return ()"},
      {"PropertyActivate",
       [] { return g_variant_new("(su)", "mode", 1u); },
       {"property mode 1"},
       "return ()"},
      {"Reset", [] { return static_cast<GVariant*>(nullptr); }, {"reset"}, "return ()"},
      {"Enable", [] { return static_cast<GVariant*>(nullptr); }, {"enable"}, "return ()"},
      {"FocusInId", [] { return g_variant_new("(s)", "/ctx/7"); }, {}, kInvalidArgs},
      {"ProcessKeyEvent", [] { return g_variant_new("(uu)", 97u, 30u); }, {}, kInvalidArgs},
      // Focus without an id is answered and left.
      {"FocusIn", [] { return static_cast<GVariant*>(nullptr); }, {}, "return ()"},
  };
  for (const Case& c : cases) {
    handler_.heard.clear();
    EXPECT_EQ(engineCall(c.member, c.body()), c.answer) << c.member;
    EXPECT_EQ(handler_.heard, c.heard) << c.member;
  }
}

TEST_P(EngineServiceTest, ThePropertiesTellOfFocusIdsAndTakeTheContentTypeOnceEach) {
  ASSERT_NE(createEngine(), "");
  struct Case {
    const char* member;
    GVariant* (*body)();
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"Get", [] { return g_variant_new("(ss)", kEngineInterface, "FocusId"); },
       "return (<true>,)"},
      {"GetAll", [] { return g_variant_new("(s)", kEngineInterface); },
       "return ({'FocusId': <true>},)"},
      {"Get", [] { return g_variant_new("(ss)", kEngineInterface, "Nothing"); }, kInvalidArgs},
      {"Set",
       [] {
         return g_variant_new("(ssv)", kEngineInterface, "ContentType", g_variant_new("s", "text"));
       },
       kInvalidArgs},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Describe(call(kDaemon, path_, kProperties, c.member, c.body()).get()), c.answer)
        << c.member;

  // Told twice of one content type, the handler hears of it once; of other hints, again.
  for (const guint hints : {0u, 0u, 8u}) {
    const auto answer = call(
        kDaemon, path_, kProperties, "Set",
        g_variant_new("(ssv)", kEngineInterface, "ContentType", g_variant_new("(uu)", 5u, hints)));
    EXPECT_EQ(Describe(answer.get()), "return ()") << hints;
  }
  EXPECT_EQ(handler_.heard, (std::vector<std::string>{"content type 5", "content type 5"}));
}

TEST_P(EngineServiceTest, AnotherClientsCallsToTheEngineAreRefused) {
  ASSERT_NE(createEngine(), "");
  EXPECT_EQ(engineCall("ProcessKeyEvent", g_variant_new("(uuu)", 97u, 30u, 0u), kOtherClient),
            kAccessDenied);
  EXPECT_EQ(Describe(call(kOtherClient, path_, kService, "Destroy", nullptr).get()), kAccessDenied);
  EXPECT_TRUE(handler_.heard.empty());
  EXPECT_TRUE(service_.serving());
  EXPECT_EQ(peer_.takeMessages().size(), 2u);  // the two refusals, and no signal
}

TEST_P(EngineServiceTest, DestroyEndsTheEngineAndItsPathServesNoMore) {
  const std::string path = createEngine();
  ASSERT_NE(path, "");
  EXPECT_EQ(Describe(call(kDaemon, path, kService, "Destroy", nullptr).get()), "return ()");
  EXPECT_EQ(handler_.heard, std::vector<std::string>{"destroyed " + path});
  EXPECT_FALSE(service_.serving());
  handler_.heard.clear();
  EXPECT_EQ(engineCall("ProcessKeyEvent", g_variant_new("(uuu)", 97u, 30u, 0u)), kUnknownMethod);
  EXPECT_EQ(Describe(call(kDaemon, path, kService, "Destroy", nullptr).get()), kUnknownMethod);
  EXPECT_TRUE(handler_.heard.empty());
}

INSTANTIATE_TEST_SUITE_P(ReadInPlaceOrByGLib, EngineServiceTest, ::testing::Bool());

}  // namespace
}  // namespace tolvane::platform::linux_ibus
