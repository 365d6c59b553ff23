/*
 * Sends and receives named notices between programs as D-Bus signals with three strings: name,
 * object and user info as JSON. Each center has a bus connection of its own, and its first
 * AddObserver subscribes to the signal. Incoming notices reach State::receive in the main context,
 * which checks them and calls the matching observers. Post emits a signal and flushes it; the
 * posting center's own observers do not hear it.
 */
#include "platform/distributed_notification_center.h"

#include <atomic>
#include <vector>

#include "platform/dispatch.h"
#include "platform/linux/bus_connection.h"
#include "platform/linux/observer_registry.h"

namespace tolvane::platform {
namespace {

using namespace linux_glib;

constexpr const char* kPath = "/org/tolvane/DistributedNotification";
constexpr const char* kInterface = "org.tolvane.DistributedNotification";
constexpr const char* kMember = "Notice";

// One observer and its filter. The name must match exactly, while an empty object accepts notices
// about any object.
struct Entry {
  std::string name;
  std::string object;
  DistributedNotificationCenter::Observer observer;
  std::atomic<bool> registered{true};
};

}  // namespace

struct DistributedNotificationCenter::State {
  std::shared_ptr<const BusConnection> bus;
  std::string ownName;  // this connection's unique name: notices from it are our own
  ObserverRegistry<Entry> observers;
  guint subscription = 0;

  // The body of the destructor runs before the members go, so the bus connection is still there to
  // unsubscribe from.
  ~State() {
    if (subscription != 0)
      g_dbus_connection_signal_unsubscribe(bus->connection.get(), subscription);
  }

  void receive(const gchar* sender, GVariant* parameters) {
    if (sender != nullptr && ownName == sender)
      return;
    // Any program on the bus can emit this signal with other arguments, and g_variant_get requires
    // that the format fits the type.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)")))
      return;
    const gchar* name = nullptr;
    const gchar* object = nullptr;
    const gchar* userInfo = nullptr;
    // The & forms lend pointers into parameters instead of copying, so they hold only as long as
    // parameters does.
    g_variant_get(parameters, "(&s&s&s)", &name, &object, &userInfo);
    // With exceptions turned off, text that is not JSON gives a discarded value, which the object
    // test below also rejects.
    DistributedNotification notice{name, object, nlohmann::json::parse(userInfo, nullptr, false)};
    // A notice whose user info is not a JSON object is not one of ours.
    if (!notice.userInfo.is_object())
      return;
    const auto matching = observers.Matching([&](const Entry& entry) {
      return entry.name == notice.name && (entry.object.empty() || entry.object == notice.object);
    });
    for (const auto& entry : matching) {
      // The flag is read right before each call, so an entry that an earlier observer in this loop
      // has unregistered is skipped.
      if (entry->registered)
        entry->observer(notice);
    }
  }

  // The signal callback runs in the main context, since subscription happens on the main thread.
  void subscribe() {
    // One subscription serves all observers, so later calls return here. Without a connection
    // there is nothing to subscribe to, and observers are still added but hear nothing.
    if (subscription != 0 || !bus->connection)
      return;
    subscription = g_dbus_connection_signal_subscribe(
        bus->connection.get(), nullptr, kInterface, kMember, kPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
           GVariant* parameters, gpointer data) {
          // Unsubscribing comes before the state goes, and stops every later callback.
          static_cast<State*>(data)->receive(sender, parameters);
        },
        this, nullptr);
    // The bus answers in order, so once it has answered it also has our match rule.
    GErrorPtr error;
    // The reply itself is not used, only the fact that it came. A failure or the timeout of 1000
    // ms is ignored, so the first AddObserver can block for up to about a second.
    GVariantPtr(g_dbus_connection_call_sync(
        bus->connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "GetId", nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
        1000, nullptr, ErrorOut(error)));
  }
};

DistributedNotificationCenter& DistributedNotificationCenter::Default() {
  static auto* center = new DistributedNotificationCenter(std::string());
  return *center;
}

DistributedNotificationCenter::DistributedNotificationCenter(const std::string& busAddress)
    : state_(std::make_shared<State>()) {
  // A connection of its own, not the shared one, gives this center a unique name that no other
  // center has. Two centers in one process therefore hear each other.
  state_->bus = ConnectBus(busAddress);
  if (state_->bus->connection) {
    state_->ownName = g_dbus_connection_get_unique_name(state_->bus->connection.get());
  }
}

DistributedNotificationCenter::~DistributedNotificationCenter() = default;

bool DistributedNotificationCenter::IsAvailable() const {
  return state_->bus->connection && !g_dbus_connection_is_closed(state_->bus->connection.get());
}

const std::string& DistributedNotificationCenter::UnavailableReason() const {
  // The function returns a reference, so this text has to outlive the call.
  static const std::string closed = "the session bus connection is closed";
  if (!state_->bus->connection)
    return state_->bus->error;
  return IsAvailable() ? state_->bus->error : closed;
}

ObserverToken DistributedNotificationCenter::AddObserver(std::string name, std::string object,
                                                         Observer observer) {
  AssertMainThread("Distributed notification observers belong to the main thread");
  // Subscribing first loses no notice: callbacks run in the main context, and this function holds
  // the main thread until the observer is in place.
  state_->subscribe();
  auto entry = std::make_shared<Entry>();
  entry->name = std::move(name);
  entry->object = std::move(object);
  entry->observer = std::move(observer);
  return state_->observers.Add(std::move(entry));
}

bool DistributedNotificationCenter::Post(const DistributedNotification& notification) {
  if (!IsAvailable())
    return false;
  // User info may be null or an object; an array or a plain value is refused, since receive would
  // drop it.
  if (!notification.userInfo.is_null() && !notification.userInfo.is_object())
    return false;
  // Bus texts must be UTF-8.
  if (!g_utf8_validate(notification.name.data(), static_cast<gssize>(notification.name.size()),
                       nullptr) ||
      !g_utf8_validate(notification.object.data(), static_cast<gssize>(notification.object.size()),
                       nullptr)) {
    // Checking by length also refuses a zero byte inside the text, at which c_str() below would
    // cut it short.
    return false;
  }
  GDBusConnection* connection = state_->bus->connection.get();
  // No user info travels as an empty one.
  const std::string userInfo =
      notification.userInfo.is_null()
          ? std::string("{}")
          : notification.userInfo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  GErrorPtr error;
  // Success means the signal was handed over for sending, not that anyone observes it. The new
  // variant has a floating reference, which the call takes over.
  if (!g_dbus_connection_emit_signal(connection, nullptr, kPath, kInterface, kMember,
                                     g_variant_new("(sss)", notification.name.c_str(),
                                                   notification.object.c_str(), userInfo.c_str()),
                                     ErrorOut(error))) {
    return false;
  }
  // A program that posts and then ends must not lose the notice in its send queue.
  return g_dbus_connection_flush_sync(connection, nullptr, ErrorOut(error)) != FALSE;
}

}  // namespace tolvane::platform
