/*
 * Keeps one process-wide record of the focused field on the accessibility bus and uses it to place
 * a caret line. Connecting runs through asynchronous steps (session bus, address, own connection,
 * signal subscription), and until the last has finished the answer is nullopt. A focus event
 * stores the field's sender and path and starts a fetch; the replies gather in pending_ and reach
 * field_ together. line() reads only what is stored, so a fetch it starts serves a later call. A
 * failed step or a closed bus clears the record, and the next line() call connects again.
 */
#include "platform/accessible_caret.h"

#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include <cstdint>
#include <string>

#include "platform/focused_window.h"

namespace tolvane::platform {
namespace {

// An application that has not answered by then is left with today's placement.
constexpr int kAnswerTimeoutMs = 250;

// The state set arrives as 32-bit words, lowest states first: state 35 is bit 3 of word 1 (35 / 32
// = 1, 35 % 32 = 3). A set too short to hold the state's word gives false.
bool hasState(GVariant* states, AtspiStateType state) {
  GVariantIter* words = nullptr;
  g_variant_get(states, "(au)", &words);
  std::uint32_t word = 0;
  bool found = false;
  for (int index = 0; g_variant_iter_next(words, "u", &word); ++index) {
    if (index == state / 32 && (word & (1u << (state % 32))) != 0)
      found = true;
  }
  g_variant_iter_free(words);
  return found;
}

// The focused field of the accessibility bus and what has been fetched of it. Each fetch has
// its own generation; answers of an older one are dropped.
class AccessibleFocus {
 public:
  // The bus callbacks carry this object's bare address, so it has to stay in place while calls or
  // subscriptions are open.
  static AccessibleFocus& get() {
    static AccessibleFocus focus;
    return focus;
  }

  void follow() {
    if (state_ != State::kIdle)
      return;
    // Set before the asynchronous call, so that a second follow() meanwhile does not open a second
    // connection.
    state_ = State::kConnecting;
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, onSession, this);
  }

  std::optional<ScreenRect> line(const ScreenRect& reported, int lineHeight) {
    // Reached after a failure, or when nobody called follow(). This call still ends in nullopt
    // below, since the connection is only being made.
    if (state_ == State::kIdle)
      follow();
    if (state_ != State::kFollowing || sender_.empty())
      return std::nullopt;
    // The caret moved: the field may have moved with it (scrolled), fetched for the next answer.
    if (reported != lastReported_) {
      lastReported_ = reported;
      // The replies come through the main loop after this call has returned, so the code below
      // works with the previous field_.
      fetch();
    }
    if (!field_ || !process_)
      return std::nullopt;
    const std::optional<FocusedWindow> focused = FocusedWindowDetails();
    // The focused field and the keyboard's window come from different sources and may disagree for
    // a moment; matching processes ties them together. A window that names no process compares
    // unequal, because process_ holds a value here.
    if (!focused || focused->process != process_)
      return std::nullopt;
    return WindowTallCaretLine(reported, focused->window, *field_, lineHeight);
  }

 private:
  enum class State { kIdle, kConnecting, kFollowing };

  // An answer to the fetch of `generation`.
  struct Reply {
    // One is allocated for each call in ask() and deleted by that call's callback, on failure too.
    AccessibleFocus* focus;
    unsigned generation;
  };

  void failed() {
    state_ = State::kIdle;  // asked again at the next window-tall caret
    g_clear_object(&bus_);
    sender_.clear();
    path_.clear();
    field_.reset();
    process_.reset();
    // Calls still under way answer later; the new number makes current() drop them.
    ++generation_;
  }

  // The bus ended with the desktop's accessibility: followed again once it is back.
  static void onClosed(GDBusConnection*, gboolean, GError*, gpointer self) {
    static_cast<AccessibleFocus*>(self)->failed();
  }

  static void onSession(GObject*, GAsyncResult* result, gpointer self) {
    auto* focus = static_cast<AccessibleFocus*>(self);
    GDBusConnection* session = g_bus_get_finish(result, nullptr);
    if (session == nullptr)
      return focus->failed();
    // Started with the desktop session; a session without one has no accessibility.
    g_dbus_connection_call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                           nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           kAnswerTimeoutMs, nullptr, onAddress, focus);
    // The pending call keeps its own reference to the connection.
    g_object_unref(session);
  }

  static void onAddress(GObject* session, GAsyncResult* result, gpointer self) {
    auto* focus = static_cast<AccessibleFocus*>(self);
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(session), result, nullptr);
    if (answer == nullptr)
      return focus->failed();
    const gchar* address = nullptr;
    // The address is borrowed from the answer, which is therefore released only after the
    // connection call has taken it.
    g_variant_get(answer, "(&s)", &address);
    g_dbus_connection_new_for_address(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, onConnected, focus);
    g_variant_unref(answer);
  }

  static void onConnected(GObject*, GAsyncResult* result, gpointer self) {
    auto* focus = static_cast<AccessibleFocus*>(self);
    focus->bus_ = g_dbus_connection_new_for_address_finish(result, nullptr);
    if (focus->bus_ == nullptr)
      return focus->failed();
    // The last filter compares the signal's first argument, so other state changes do not arrive
    // here. No sender is named: the focus may move to any application.
    g_dbus_connection_signal_subscribe(focus->bus_, nullptr, "org.a11y.atspi.Event.Object",
                                       "StateChanged", nullptr, "focused", G_DBUS_SIGNAL_FLAGS_NONE,
                                       onStateChanged, focus, nullptr);
    g_signal_connect(focus->bus_, "closed", G_CALLBACK(onClosed), focus);
    focus->state_ = State::kFollowing;
  }

  static void onStateChanged(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*,
                             const gchar*, GVariant* parameters, gpointer self) {
    // The signal's sender chooses its contents, and the read of child 1 below needs an int32
    // there.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(siiva{sv})")))
      return;
    auto* focus = static_cast<AccessibleFocus*>(self);
    gint32 gained = 0;
    g_variant_get_child(parameters, 1, "i", &gained);
    const bool same = focus->sender_ == sender && focus->path_ == path;
    // When focus moves from A to B, A's loss may arrive after B's gain. It must not clear B, so a
    // loss counts only for the recorded field.
    if (gained == 0 && !same)
      return;
    // The process belongs to the sender, so a move within one application keeps it. If the loss
    // arrives first, sender_ is empty at the next gain and the process is asked again.
    if (focus->sender_ != sender)
      focus->process_.reset();
    focus->sender_ = gained != 0 ? sender : "";
    focus->path_ = gained != 0 ? path : "";
    focus->field_.reset();
    // Forgetting the report makes the next line() call fetch again even if the rectangle is
    // unchanged.
    focus->lastReported_.reset();
    // Needed for a loss, where no fetch() follows to outdate the replies still under way.
    ++focus->generation_;
    if (gained != 0)
      focus->fetch();
  }

  // Asks the field's extents and states, and the process of its application once; what was
  // fetched before stays the answer until both are in.
  void fetch() {
    // Replies to an earlier fetch must not mix with this one: with 5 under way and 6 begun, those
    // carrying 5 are dropped. A process reply lost this way is asked for again below, as process_
    // is still empty.
    ++generation_;
    pending_ = {};
    extentsKnown_ = false;
    statesKnown_ = false;
    // Window coordinates, so the extents are relative to the application's window and not to the
    // screen.
    ask(sender_.c_str(), path_.c_str(), "org.a11y.atspi.Component", "GetExtents",
        g_variant_new("(u)", ATSPI_COORD_TYPE_WINDOW), "((iiii))", onExtents);
    ask(sender_.c_str(), path_.c_str(), "org.a11y.atspi.Accessible", "GetState", nullptr, "(au)",
        onStates);
    if (!process_)
      ask("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "GetConnectionUnixProcessID", g_variant_new("(s)", sender_.c_str()), "(u)", onProcess);
  }

  void ask(const char* name, const char* path, const char* interface, const char* method,
           GVariant* arguments, const char* answerType, GAsyncReadyCallback done) {
    // A reply of another type than answerType counts as an error, which the g_variant_get formats
    // in the callbacks rely on. The callback also runs on a timeout, so the Reply is released then
    // as well.
    g_dbus_connection_call(bus_, name, path, interface, method, arguments,
                           G_VARIANT_TYPE(answerType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           kAnswerTimeoutMs, nullptr, done, new Reply{this, generation_});
  }

  // The answer of `result` when it is still current.
  static GVariant* current(GObject* bus, GAsyncResult* result, Reply* reply) {
    // The call is finished before its age is considered, so that a stale answer can be released.
    // Callers get null for an error, a timeout or a stale answer alike, and own what is not null.
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    const bool stale = reply->generation != reply->focus->generation_;
    if (answer != nullptr && stale)
      g_clear_pointer(&answer, g_variant_unref);
    return answer;
  }

  static void onExtents(GObject* bus, GAsyncResult* result, gpointer data) {
    auto* reply = static_cast<Reply*>(data);
    // Without an answer the known flag stays false, so settle() leaves field_ as it was.
    if (GVariant* answer = current(bus, result, reply)) {
      ScreenRect& extents = reply->focus->pending_.extents;
      g_variant_get(answer, "((iiii))", &extents.x, &extents.y, &extents.width, &extents.height);
      reply->focus->extentsKnown_ = true;
      reply->focus->settle();
      g_variant_unref(answer);
    }
    delete reply;
  }

  static void onStates(GObject* bus, GAsyncResult* result, gpointer data) {
    auto* reply = static_cast<Reply*>(data);
    if (GVariant* answer = current(bus, result, reply)) {
      reply->focus->pending_.multiLine = hasState(answer, ATSPI_STATE_MULTI_LINE);
      reply->focus->statesKnown_ = true;
      reply->focus->settle();
      g_variant_unref(answer);
    }
    delete reply;
  }

  static void onProcess(GObject* bus, GAsyncResult* result, gpointer data) {
    auto* reply = static_cast<Reply*>(data);
    if (GVariant* answer = current(bus, result, reply)) {
      guint32 process = 0;
      g_variant_get(answer, "(u)", &process);
      // Not part of settle(): line() checks the process separately from the field.
      reply->focus->process_ = static_cast<pid_t>(process);
      g_variant_unref(answer);
    }
    delete reply;
  }

  // The field is known once both of its answers are in.
  void settle() {
    // The replies may come in either order; whichever is second publishes the pair, so field_
    // never mixes two fetches.
    if (extentsKnown_ && statesKnown_)
      field_ = pending_;
  }

  State state_ = State::kIdle;
  // Owned; set by onConnected() and dropped by failed().
  GDBusConnection* bus_ = nullptr;
  std::string sender_;  // the focused field's application on the bus, empty for none
  std::string path_;
  unsigned generation_ = 0;
  FocusedField pending_;
  bool extentsKnown_ = false;
  bool statesKnown_ = false;
  std::optional<FocusedField> field_;
  std::optional<pid_t> process_;
  // The rectangle of the last line() call that fetched; empty after a focus change.
  std::optional<ScreenRect> lastReported_;
};

}  // namespace

void FollowAccessibleFocus() {
  AccessibleFocus::get().follow();
}

std::optional<ScreenRect> AccessibleCaretLine(const ScreenRect& reported, int lineHeight) {
  return AccessibleFocus::get().line(reported, lineHeight);
}

}  // namespace tolvane::platform
